/*
 * Feeds setup::read_number texts paired with the float expected of them, from plain decimals to
 * hex and octal, and checks the ends of the float range apart. The tables share one rule: the
 * readable start of a text counts and the rest is dropped, so "12abc" gives 12 and "abc" gives 0.
 */
#include "setup/number_reader.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string_view>

namespace {

struct ReadCase {
  std::string_view text;
  float expected;
};

TEST(ReadNumber, DecimalForms) {
  const ReadCase cases[] = {
      {"15", 15.0f},
      {"", 0.0f},
      {"abc", 0.0f},
      {"12abc", 12.0f},
      {"+7", 7.0f},
      {"-3", -3.0f},
      {".5", 0.5f},
      {"5.", 5.0f},
      {"0.1", 0.1f},
      {"007", 7.0f},
      {"1.5E3", 1500.0f},
      {"2e+2", 200.0f},
      {"1.5d-1", 0.15f},
      {"25D-1", 2.5f},
      {"1E", 1.0f},
      {"1E-", 1.0f},
      {"--5", 0.0f},
      {"5-3", 5.0f},
      {"1.2.3", 1.2f},
      {"%-1", 0.0f},
      {".", 0.0f},
      {"-", 0.0f},
      {"123456789", 123456789.0f},
      {"0.000000000000000000000000000000000000000000000000001e51", 1.0f},
  };
  for (const ReadCase& c : cases) {
    // Allows four units in the last place, as values such as 0.15 have no exact float.
    EXPECT_FLOAT_EQ(setup::read_number(c.text), c.expected) << '"' << c.text << '"';
  }
}

TEST(ReadNumber, BlanksAreSkippedWhereverTheyStand) {
  const ReadCase cases[] = {
      {"  15", 15.0f},    {"1 5", 15.0f},    {"\t-\t3", -3.0f}, {"3\n4", 34.0f},
      {"1 2 . 5", 12.5f}, {"1 E 2", 100.0f}, {"& H 1F", 31.0f}, {"15   ", 15.0f},
  };
  for (const ReadCase& c : cases) {
    EXPECT_FLOAT_EQ(setup::read_number(c.text), c.expected) << '"' << c.text << '"';
  }
}

TEST(ReadNumber, HexAndOctalAreSigned16BitValues) {
  // The digits wrap at 65536 and are read as signed: &H10001 is 65537 and leaves 1, octal 177777
  // is 65535 and becomes -1.
  const ReadCase cases[] = {
      {"&H1F", 31.0f},    {"&hff", 255.0f}, {"&HFFFF", -1.0f}, {"&H8000", -32768.0f},
      {"&H10001", 1.0f},  {"&O17", 15.0f},  {"&o777", 511.0f}, {"&17", 15.0f},
      {"&177777", -1.0f}, {"&H", 0.0f},     {"&", 0.0f},       {"&8", 0.0f},
      {"&H1G", 1.0f},     {"&O19", 1.0f},
  };
  for (const ReadCase& c : cases) {
    EXPECT_FLOAT_EQ(setup::read_number(c.text), c.expected) << '"' << c.text << '"';
  }
}

TEST(ReadNumber, OutOfRangeSaturatesOrVanishes) {
  EXPECT_EQ(setup::read_number("1e99"), FLT_MAX);
  EXPECT_EQ(setup::read_number("-1E99"), -FLT_MAX);
  EXPECT_EQ(setup::read_number("1e-99"), 0.0f);
  EXPECT_EQ(setup::read_number("1e999999999999999999"), FLT_MAX);
  EXPECT_EQ(setup::read_number(std::string(5000, '9')), FLT_MAX);
  // The digits alone stand for 10^-5001, and the exponent lifts them back to 1; limiting either
  // part before they are combined would lose the value.
  EXPECT_FLOAT_EQ(setup::read_number("." + std::string(5000, '0') + "1e5001"), 1.0f);
}

}  // namespace
