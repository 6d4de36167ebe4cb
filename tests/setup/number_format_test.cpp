/*
 * Pins down three ways of writing a float as text: a one-digit field, a free-form number and the
 * cycle number, which is the free form less its last blank. The cases gather at the points where
 * the form changes, such as rounding up to ten, the seventh digit and the switch to an exponent.
 */
#include "setup/number_format.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

namespace {

struct FormatCase {
  float value;
  const char* expected;
};

TEST(FormatDigitField, OneDigitOrOverflowForm) {
  // Rounding comes before the range check: 9.4 gives 9, while 9.5 becomes 10 and takes the % form.
  // Halves go away from zero, so 2.5 gives 3 and -0.5 gives %-1.
  const FormatCase cases[] = {
      {0, "0"},
      {1, "1"},
      {9, "9"},
      {2.4f, "2"},
      {2.5f, "3"},
      {0.5f, "1"},
      {-0.4f, "0"},
      {9.4f, "9"},
      {9.5f, "%10"},
      {10, "%10"},
      {123, "%123"},
      {-1, "%-1"},
      {-0.5f, "%-1"},
      {-12, "%-12"},
      {1e8f, "%100000000"},
      {1.5e20f, "%150000000000000000000"},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(setup::format_digit_field(c.value), c.expected) << c.value;
  }
}

TEST(FormatFreeNumber, SignPositionSevenDigitsAndTrailingBlank) {
  // Small numbers stay plain while seven decimals hold them: .0123456 fits, .01234567 would need
  // eight and turns into 1.234567E-02.
  const FormatCase cases[] = {
      {0, " 0 "},
      {15, " 15 "},
      {-15, "-15 "},
      {0.5f, " .5 "},
      {-0.5f, "-.5 "},
      {0.25f, " .25 "},
      {2.5f, " 2.5 "},
      {123.456f, " 123.456 "},
      {1.0f / 3, " .3333333 "},
      {2.0f / 3, " .6666667 "},
      {1234567, " 1234567 "},
      {9999999, " 9999999 "},
      {1234567.5f, " 1234568 "},
      {1e7f, " 1E+07 "},
      {-1e7f, "-1E+07 "},
      {12345678, " 1.234568E+07 "},
      {16777216, " 1.677722E+07 "},
      {1.5e20f, " 1.5E+20 "},
      {1e-7f, " .0000001 "},
      {1e-8f, " 1E-08 "},
      {0.01234567f, " 1.234567E-02 "},
      {0.0123456f, " .0123456 "},
      {0.01f, " .01 "},
      {FLT_MAX, " 3.402823E+38 "},
  };
  for (const FormatCase& c : cases) {
    EXPECT_EQ(setup::format_free_number(c.value), c.expected) << c.value;
  }
}

TEST(FormatFreeNumber, NonFiniteValuesStillGiveANumber) {
  // NaN is written as zero, and infinities as the largest float with their sign.
  EXPECT_EQ(setup::format_free_number(NAN), " 0 ");
  EXPECT_EQ(setup::format_free_number(INFINITY), " 3.402823E+38 ");
  EXPECT_EQ(setup::format_free_number(-INFINITY), "-3.402823E+38 ");
  EXPECT_EQ(setup::format_digit_field(NAN), "0");
}

TEST(FormatCycleNumber, IsTheFreeNumberWithoutItsTrailingBlank) {
  for (float v : {30.0f, -5.0f, 0.5f, 1e7f, 0.0f}) {
    std::string free = setup::format_free_number(v);
    EXPECT_EQ(setup::format_cycle_number(v), free.substr(0, free.size() - 1)) << v;
  }
  EXPECT_EQ(setup::format_cycle_number(30), " 30");
}

}  // namespace
