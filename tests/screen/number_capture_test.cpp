// The number at the application's cursor, for every shape of row the capture
// has to handle; only the number field changes, and only when one is found.
#include "screen/number_capture.h"

#include <gtest/gtest.h>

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
    t.pop_up([&](const screen::Window& w) {
      found = screen::capture_number(w, toolkit::kNumberOffset);
    });
    EXPECT_EQ(found, c.found) << c.name;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(t.data().number.data())), c.expected)
        << c.name;
    if (!c.found) {
      EXPECT_EQ(t.data().number, field_before) << c.name << ": the field is left as it was";
    }
    // Only the text and its zero byte are written.
    EXPECT_EQ(t.data().number[c.expected.size() + 1], field_before[c.expected.size() + 1])
        << c.name;
    EXPECT_EQ(t.video(), screen_before) << c.name;
  }
}

// A 40-column text screen: the row under the cursor in its own width, not
// the row at the same place of an 80-column screen.
TEST(NumberCapture, FortyColumnScreens) {
  struct FortyCase {
    const char* name;
    int cursor_row, cursor_column;
    const char* expected;
  };
  const FortyCase cases[] = {
      {"the cursor's row", 5, 7, "555-1234"},
      {"the row ends at column 39", 12, 39, "555-12"},
  };
  for (std::uint8_t mode : {0, 1}) {
    for (const FortyCase& c : cases) {
      Toolkit t;
      t.application = [mode](pc::Machine& m) {
        pc::Registers r = m.registers();
        r.ax = mode;
        m.interrupt(0x10, r);
        const std::uint32_t base = static_cast<std::uint32_t>(m.video_segment()) << 4;
        auto put = [&](int row, int column, std::string_view text) {
          for (char ch : text)
            m.memory().write8(base + 2u * static_cast<std::uint32_t>(row * 40 + column++), ch);
        };
        put(5, 0, "Call 555-1234 today");
        put(10, 0, "Dial 999-0000 now");  // where an 80-column row 5 would lie
        put(12, 34, "555-12");
        put(13, 0, "34");
      };
      t.start();
      t.put_cursor(c.cursor_row, c.cursor_column);
      std::memcpy(t.data().number.data(), "old", 4);
      t.pop_up([&](const screen::Window& w) { screen::capture_number(w, toolkit::kNumberOffset); });
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(t.data().number.data())), c.expected)
          << c.name << ", mode " << int{mode};
      EXPECT_EQ(t.desk.machine().memory().read8(pc::bda::base + pc::bda::video_mode), mode);
    }
  }
}

}  // namespace
