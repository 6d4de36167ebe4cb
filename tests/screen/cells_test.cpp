// Cell primitives: texts cut at the row's end, the cursor, reading and
// inverting cells, and the snow-free pace of single-byte writes.
#include "screen/cells.h"

#include <gtest/gtest.h>

#include "pc/devices/crtc6845.h"
#include "tests/screen/toolkit_fixture.h"

namespace {

using toolkit::Toolkit;

// From column 75 only five of the eight letters fit, in columns 75 to 79. A text starting at
// column 80 is off the row and must write nothing, neither there nor at the start of row 6, the
// next cells in video memory.
TEST(Cells, TextIsCutAtTheLastColumn) {
  Toolkit t;
  t.start();
  t.put_row(6, "next row");
  t.pop_up([&](const screen::Window& w) {
    screen::write_text(w, "ABCDEFGH", 5, 75, 0x1E);
    // The explicit length of 5 carries the zero byte and the letters behind it into the call; a
    // plain literal would already end at the zero.
    screen::write_text(w, std::string_view("xy\0zz", 5), 5, 0, 0x1E);
    screen::write_text(w, "off", 5, 80, 0x1E);
  });
  // Back in the application the cells written stay (no window swapped them).
  EXPECT_EQ(t.desk.row(5).substr(75), "ABCDE");
  EXPECT_EQ(t.desk.cell(5, 79).attribute, 0x1E);
  EXPECT_EQ(t.desk.row(5).substr(0, 3), "xy ") << "the NUL ends a text";
  EXPECT_EQ(t.desk.row(6).substr(0, 8), "next row");
}

TEST(Cells, AttributeZeroWritesCharactersOnly) {
  Toolkit t;
  t.start();
  t.fill_random(3);
  const auto before = t.video();
  t.pop_up([&](const screen::Window& w) { screen::write_text(w, "keep", 9, 10, 0); });
  for (int c = 10; c < 14; ++c)
    EXPECT_EQ(t.desk.cell(9, c).attribute, before[(9 * 80 + c) * 2 + 1]);
  EXPECT_EQ(t.chars(9, 10, 4), "keep");
}

TEST(Cells, CursorMovesOnlyOnTheScreenAndStopsAtTheRowsEnd) {
  Toolkit t;
  t.start();
  t.fill_random(5);
  std::vector<std::pair<int, int>> cursors;
  std::uint8_t attribute_before = 0;
  t.pop_up([&](const screen::Window& w) {
    screen::set_cursor(w, 3, 77);
    attribute_before = t.desk.cell(3, 78).attribute;
    for (char c : {'X', 'Y', 'Z', 'W'}) {
      screen::write_char_at_cursor(w, static_cast<std::uint8_t>(c));
      cursors.push_back(t.desk.cursor());
    }
    screen::set_cursor(w, 25, 0);
    screen::set_cursor(w, 0, 80);
    cursors.push_back(t.desk.cursor());
    EXPECT_EQ(t.data().cursor_position, 0x034F);
    // The hardware cursor follows (80 columns, page 0).
    EXPECT_EQ(t.desk.machine().crtc().cursor_address(), 3 * 80 + 79);
  });
  EXPECT_EQ(cursors,
            (std::vector<std::pair<int, int>>{{3, 78}, {3, 79}, {3, 79}, {3, 79}, {3, 79}}));
  EXPECT_EQ(t.chars(3, 77, 3), "XYW");
  EXPECT_EQ(t.desk.cell(3, 78).attribute, attribute_before);
}

TEST(Cells, ReadCharLeavesTheCell) {
  Toolkit t;
  t.start();
  t.fill_random(9);
  const auto before = t.video();
  std::uint8_t read = 0;
  t.pop_up([&](const screen::Window& w) { read = screen::read_char(w, 17, 42); });
  EXPECT_EQ(read, before[(17 * 80 + 42) * 2]);
  // The whole screen is compared, so a read that disturbed any cell would show.
  EXPECT_EQ(t.video(), before);
}

TEST(Cells, InvertingSwapsTheColoursAndKeepsIntensityAndBlink) {
  const std::pair<std::uint8_t, std::uint8_t> cases[] = {{0x07, 0x70}, {0x70, 0x07}, {0x1E, 0x69},
                                                         {0x9F, 0xF9}, {0x88, 0x88}, {0x4A, 0x2C}};
  for (auto [a, inverted] : cases) EXPECT_EQ(screen::inverted_attribute(a), inverted) << int(a);

  Toolkit t;
  t.start();
  t.fill_random(13);
  const auto before = t.video();
  // Seven cells from 78 run on into the next row.
  t.pop_up([&](const screen::Window& w) { screen::invert_cells(w, 2, 78, 7); });
  const auto after = t.video();
  for (int i = 0; i < 2000; ++i) {
    bool inverted = i >= 2 * 80 + 78 && i < 2 * 80 + 78 + 7;
    EXPECT_EQ(after[2 * i], before[2 * i]);
    EXPECT_EQ(after[2 * i + 1],
              inverted ? screen::inverted_attribute(before[2 * i + 1]) : before[2 * i + 1])
        << i;
  }
}

// The rectangle is top, left, bottom, right with the last row and column included, so column 39
// takes the new attribute and column 40 keeps 0x07. Scrolling up loses "line ten"; scrolling down
// then moves "line eleven" back to row 11.
TEST(Cells, ScrollAndClearTakeTheTextAttribute) {
  Toolkit t;
  t.start();
  t.put_row(10, "line ten");
  t.put_row(11, "line eleven");
  t.data().text_attribute = 0x1F;
  t.pop_up([&](const screen::Window& w) {
    screen::scroll_up(w, {10, 0, 11, 39}, 1);
    EXPECT_EQ(t.desk.row(10).substr(0, 11), "line eleven");
    EXPECT_EQ(t.desk.cell(11, 0).attribute, 0x1F);
    screen::scroll_down(w, {10, 0, 11, 39}, 1);
    EXPECT_EQ(t.desk.row(11).substr(0, 11), "line eleven");
    screen::clear_rectangle(w, {10, 0, 11, 39});
    EXPECT_EQ(t.desk.row(11).substr(0, 11), "           ");
    EXPECT_EQ(t.desk.cell(11, 39).attribute, 0x1F);
    EXPECT_EQ(t.desk.cell(11, 40).attribute, 0x07);
  });
}

// Every single byte waits for a retrace to begin: a run of them takes at
// least one scan line per byte.
TEST(Cells, SingleByteWritesWaitForRetraces) {
  Toolkit t;
  t.start();
  pc::Machine& m = t.desk.machine();
  pc::Nanos with_attribute = 0, characters_only = 0, swap = 0;
  t.pop_up([&](const screen::Window& w) {
    pc::Nanos start = m.cycles();
    screen::write_text(w, "twenty characters!!!", 0, 0, 0x07);
    with_attribute = m.cycles() - start;
    start = m.cycles();
    screen::write_text(w, "twenty characters!!!", 1, 0, 0);
    characters_only = m.cycles() - start;
    std::vector<std::uint8_t> image(4000);
    start = m.cycles();
    screen::swap_rectangle(w, image, {0, 0, 24, 79});
    swap = m.cycles() - start;
    // The first swap left the former screen in the image, so a second one puts it back.
    screen::swap_rectangle(w, image, {0, 0, 24, 79});
  });
  // Twenty characters with attributes are 40 bytes. The first wait may be cut short because a line
  // is already under way, which leaves 39 full line periods as the lower bound. Characters alone
  // are 20 bytes, hence 19 below.
  EXPECT_GE(with_attribute, 39 * pc::Crtc6845::line_period);
  EXPECT_GE(characters_only, 19 * pc::Crtc6845::line_period);
  EXPECT_LT(characters_only, 21 * pc::Crtc6845::line_period);
  EXPECT_LT(swap, pc::Crtc6845::line_period) << "a swap blanks the display instead of waiting";
  EXPECT_TRUE(m.crtc().display_enabled());
}

// The application sets graphics mode 6 through interrupt 0x10. The mode is still 6 when the pop-up
// begins and becomes 2 with its first cell access, here a plain read, so the switch does not need
// a window to be opened.
TEST(Cells, TheFirstSwapOverAGraphicsScreenSwitchesToText) {
  Toolkit t;
  t.application = [](pc::Machine& m) {
    pc::Registers r = m.registers();
    r.ax = 0x0006;
    m.interrupt(0x10, r);
  };
  t.start();
  std::uint8_t mode_before = 0, mode_after = 0;
  t.pop_up([&](const screen::Window& w) {
    // 0x449 is the byte in the BIOS data area that holds the current video mode.
    mode_before = t.desk.machine().memory().read8(0x449);
    screen::read_char(w, 0, 0);
    mode_after = t.desk.machine().memory().read8(0x449);
  });
  EXPECT_EQ(mode_before, 6);
  EXPECT_EQ(mode_after, 2);
  EXPECT_EQ(t.desk.machine().memory().read8(0x449), 6) << "and back afterwards";
}

}  // namespace
