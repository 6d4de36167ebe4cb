// The number at the application's cursor, for every shape of row the capture
// has to handle; only the number field changes, and only when one is found.
#include <gtest/gtest.h>

#include "screen/number_capture.h"
#include "tests/screen/toolkit_fixture.h"

namespace {

using toolkit::Toolkit;

struct Case {
  const char* name;
  std::string row;  // the application's row 7 from column 0 (the rest blank)
  int cursor;       // column
  std::string stored;
  std::string expected;  // the field's text afterwards
  bool found;
};

const std::string kCall = "Call 555-1234 today";
const std::string kParen = "x (212) 555-12 34 y";
const std::string kAtEnd = std::string(72, 'a') + "555-1234";

const Case kCases[] = {
    {"cursor on the 2", kCall, 10, "old", "555-1234", true},
    {"cursor on the blank behind", kCall, 13, "old", "555-1234", true},
    {"cursor on the first digit", kCall, 5, "old", "555-1234", true},
    {"parenthesis", kParen, 2, "old", "(212)555-1234", true},
    {"inner blank", kParen, 7, "old", "(212)555-1234", true},
    {"last group", kParen, 16, "old", "(212)555-1234", true},
    {"cursor behind it", kParen, 17, "old", "(212)555-1234", true},
    {"two blanks, right group", "555  1234", 5, "old", "1234", true},
    {"two blanks, left group", "555  1234", 0, "old", "555", true},
    {"a colon ends the scan", "Tel:555-1234", 4, "old", "555-1234", true},
    {"twenty digits", "12345678901234567890", 19, "old", "123456789012345", true},
    {"from column 0", "5551234 x", 3, "old", "5551234", true},
    {"after a blank in column 0", " 5551234", 6, "old", "5551234", true},
    {"up to column 79", kAtEnd, 79, "old", "555-1234", true},
    {"a letter", "hello world", 6, "555-1234", "555-1234", false},
    {"blanks", "", 40, "555-1234", "555-1234", false},
    {"cursor in column 0 on a letter", "x 12", 0, "555-1234", "555-1234", false},
    {"comma, left", "1,234", 0, "old", "1", true},
    {"comma, right", "1,234", 4, "old", "234", true},
    {"shorter over longer", "dial 123 now", 6, "555-1234", "123", true},
    {"hash and star", "code *72#", 8, "old", "*72#", true},
};

TEST(NumberCapture, EveryCase) {
  for (const Case& c : kCases) {
    Toolkit t;
    t.start();
    t.put_row(7, c.row);
    t.put_row(8, "99");  // the next row is never read
    t.put_cursor(7, c.cursor);
    std::fill(t.data().number.begin(), t.data().number.end(), 'Z');
    std::memcpy(t.data().number.data(), c.stored.c_str(), c.stored.size() + 1);
    const auto field_before = t.data().number;
    const auto screen_before = t.video();
    bool found = !c.found;
    t.pop_up([&](const screen::Window& w) { found = screen::capture_number(w, toolkit::kNumberOffset); });
    EXPECT_EQ(found, c.found) << c.name;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(t.data().number.data())), c.expected) << c.name;
    if (!c.found) {
      EXPECT_EQ(t.data().number, field_before) << c.name << ": the field is left as it was";
    }
    // Only the text and its zero byte are written.
    EXPECT_EQ(t.data().number[c.expected.size() + 1], field_before[c.expected.size() + 1]) << c.name;
    EXPECT_EQ(t.video(), screen_before) << c.name;
  }
}

}  // namespace
