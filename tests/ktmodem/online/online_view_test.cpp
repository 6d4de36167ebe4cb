// The switch of on-line mode between the small window and the full screen:
// which text goes where, where the terminal cursor lands, and that the call
// and the loop go on in the new view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ktmodem/online/online.h"
#include "pc/line/serial_test_lines.h"
#include "tests/ktmodem/online/online_desk.h"

namespace {

using onlinetest::kMillisecond;
using onlinetest::kSecond;
using onlinetest::OnlineDesk;

// A different character in every cell of a screenful.
std::uint8_t pattern(int row, int column) {
  return static_cast<std::uint8_t>(0x21 + (row * 13 + column) % 90);
}

void put(OnlineDesk& k, int row, int column, std::uint8_t c) {
  k.machine().memory().write8(0xB8000 + static_cast<std::uint32_t>((row * 80 + column) * 2), c);
}

// On line from the main screen, in the window or the full screen.
void go_online(OnlineDesk& k, bool full_screen) {
  k.block().entry_screen[0] = full_screen ? 1 : 0;
  k.key("ALT-M");
  k.key("F6", 4 * kSecond);
  ASSERT_EQ(k.data().full_screen, full_screen ? 1 : 0);
}

void set_cursor(OnlineDesk& k, int row, int column) {
  k.online().terminal.term_row = static_cast<std::uint16_t>(row);
  k.online().terminal.term_col = static_cast<std::uint16_t>(column);
}

std::size_t dtr_drops(const pc::ScriptedLine& line) {
  std::size_t n = 0;
  for (const pc::ScriptedLine::Change& c : line.changes())
    if (c.signal == pc::ScriptedLine::Signal::dtr && !c.on) ++n;
  return n;
}

TEST(OnlineView, TheWindowsTextGoesToTheTopLeftOfTheFullScreen) {
  pc::ScriptedLine line;
  OnlineDesk k(&line);
  go_online(k, false);
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 71; ++c) put(k, 3 + r, 1 + c, pattern(r, c));
  set_cursor(k, 4, 33);
  const std::size_t drops = dtr_drops(line);

  modem::switch_online_view(k.machine(), k.ds());

  EXPECT_EQ(k.data().full_screen, 1);
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) {
      const std::uint8_t want = r < 6 && c < 71 ? pattern(r, c) : ' ';
      ASSERT_EQ(k.d.cell(r, c).character, want) << r << "," << c;
    }
  EXPECT_EQ(k.online().terminal.term_row, 4);
  EXPECT_EQ(k.online().terminal.term_col, 33);
  EXPECT_EQ(dtr_drops(line), drops) << "the call is kept";
  EXPECT_EQ(k.data().serial.keep_line_on_close, 0);

  // The loop goes on in the new view.
  line.send("Z");
  k.advance(200 * kMillisecond);
  EXPECT_EQ(k.d.cell(4, 33).character, 'Z');
  EXPECT_EQ(k.d.cursor(), (std::pair<int, int>{4, 34}));
}

struct FullToWindow {
  int row, column;              // terminal cursor in the full screen
  int first_row, first_column;  // first full-screen row and column shown
  int new_row, new_column;      // terminal cursor in the window
};

TEST(OnlineView, TheFullScreenGoesToTheWindowAroundTheCursor) {
  const std::vector<FullToWindow> cases = {
      {3, 20, 0, 0, 3, 20},    // near the top: rows from 0, the cursor stays
      {4, 69, 0, 0, 4, 69},    // the last row and column that keep their place
      {5, 70, 0, 9, 5, 61},    // column 70: the right-hand columns
      {10, 75, 5, 9, 5, 66},   // the six rows up to the cursor's
      {22, 0, 17, 0, 5, 0},    // the bottom row of the terminal
      {24, 79, 19, 9, 5, 70},  // the 25th line, last column
  };
  for (const FullToWindow& t : cases) {
    pc::ScriptedLine line;
    OnlineDesk k(&line);
    go_online(k, true);
    for (int r = 0; r < 25; ++r)
      for (int c = 0; c < 80; ++c) put(k, r, c, pattern(r, c));
    set_cursor(k, t.row, t.column);
    const std::size_t drops = dtr_drops(line);

    modem::switch_online_view(k.machine(), k.ds());

    const std::string name = std::to_string(t.row) + "," + std::to_string(t.column);
    EXPECT_EQ(k.data().full_screen, 0) << name;
    const int copied = t.row - t.first_row + 1;
    for (int r = 0; r < 6; ++r)
      for (int c = 0; c < 71; ++c) {
        const std::uint8_t want = r < copied ? pattern(t.first_row + r, t.first_column + c) : ' ';
        ASSERT_EQ(k.d.cell(3 + r, 1 + c).character, want) << name << " at " << r << "," << c;
      }
    EXPECT_EQ(k.online().terminal.term_row, t.new_row) << name;
    EXPECT_EQ(k.online().terminal.term_col, t.new_column) << name;
    EXPECT_EQ(k.text(2, 0, 3), "\xBA\xC4\xC4") << name << ": the window's frame is up";
    EXPECT_EQ(dtr_drops(line), drops) << name;

    // Text goes on at the cursor (in the last column the line wraps and the
    // window scrolls, so that case is left out here).
    if (t.new_column == 70) continue;
    line.send("Q");
    k.advance(200 * kMillisecond);
    EXPECT_EQ(k.d.cell(3 + t.new_row, 1 + t.new_column).character, 'Q') << name;
  }
}

TEST(OnlineView, ThereAndBackLeavesTheApplicationScreenWhole) {
  pc::ScriptedLine line;
  OnlineDesk k(&line);
  k.d.type("echo underneath\r");
  const std::string application = k.d.screen();
  go_online(k, false);
  modem::switch_online_view(k.machine(), k.ds());
  modem::switch_online_view(k.machine(), k.ds());
  k.advance(200 * kMillisecond);
  EXPECT_EQ(k.data().full_screen, 0);
  k.key("F9");
  EXPECT_EQ(k.d.screen(), application);
}

}  // namespace
