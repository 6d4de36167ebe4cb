/*
 * Checks how ScreenDiffer turns PC video memory and registers into terminal cells and a cursor,
 * and how it reports only what differs from the frame before. The Video helper holds the memory
 * and registers; a test changes them, calls v() for a snapshot and passes that to update. The
 * returned ScreenUpdate holds the changes, while row_text and style_at read back the screen as the
 * differ now has it. A differ remembers its last frame, so the order of updates matters, and the
 * table tests make a new one for each case.
 */
#include "host/user_terminal/screen_differ.h"

#include <gtest/gtest.h>

#include <vector>

#include "pcterm/cp437.h"

namespace host {
namespace {

// The first n cells of a row as the terminal shows them.
std::string cells(const ScreenDiffer& d, int row, int n) {
  std::string text = d.row_text(row);
  std::string_view rest = text;
  std::size_t bytes = 0;
  // Box and block glyphs take several bytes in UTF-8, so the cut is found by decoding n characters
  // and adding up their lengths.
  for (int i = 0; i < n; ++i) bytes += pcterm::decode_utf8(rest.substr(bytes)).length;
  return text.substr(0, bytes);
}

// Adapter memory and CRT controller registers as the BIOS leaves them after a
// mode set, with helpers to write text and pixels.
struct Video {
  std::vector<std::uint8_t> memory = std::vector<std::uint8_t>(0x4000, 0);
  VideoSnapshot snapshot;

  explicit Video(std::uint8_t mode = 3) {
    // Indexed by the mode, which must therefore be 0 to 7.
    constexpr std::uint8_t kModeSelect[8] = {0x2C, 0x28, 0x2D, 0x29, 0x2A, 0x2E, 0x1E, 0x29};
    snapshot.mode = mode;
    snapshot.mode_select = kModeSelect[mode];
    snapshot.colour_select = mode == 6 ? 0x3F : 0x30;
    if (mode == 7) {
      // The monochrome adapter has 4 KB, and its characters are 14 lines high, so the cursor lines
      // lie lower than in the colour modes.
      memory.resize(0x1000);
      snapshot.cursor_start = 0x0B;
      snapshot.cursor_end = 0x0C;
    }
    // Text modes start as spaces in attribute 07h; graphics modes keep the zeros, which are
    // background pixels.
    bool text = mode < 4 || mode == 7;
    for (std::size_t i = 0; text && i < memory.size(); i += 2) {
      memory[i] = ' ';
      memory[i + 1] = 0x07;
    }
  }
  int columns() const { return snapshot.mode < 2 ? 40 : 80; }
  // A cell is two bytes, character then attribute: in 80 columns, row 3, column 10 is at (3 * 80 +
  // 10) * 2 = 500. The offset ignores the start address, so the text lands on page 0.
  void put(int row, int column, std::string_view bytes, std::uint8_t attribute = 0x07) {
    for (char c : bytes) {
      std::size_t offset = static_cast<std::size_t>((row * columns() + column++) * 2);
      memory[offset] = static_cast<std::uint8_t>(c);
      memory[offset + 1] = attribute;
    }
  }
  void cursor(int row, int column) {
    // The cursor address counts cells, not bytes: row 5, column 12 is 412.
    snapshot.cursor_address = static_cast<std::uint16_t>(row * columns() + column);
  }
  // One byte of scan line y in the CGA's interleaved layout.
  void put_line_byte(int y, int byte_column, std::uint8_t value) {
    memory[static_cast<std::size_t>((y & 1) * 0x2000 + (y >> 1) * 80 + byte_column)] = value;
  }
  // Sets the memory in the snapshot anew on each call, so a test may change memory and registers
  // in any order before it.
  const VideoSnapshot& operator()() {
    snapshot.memory = memory;
    return snapshot;
  }
};

TEST(ScreenDiffer, FirstFrameDrawsEverythingThenOnlyChanges) {
  Video v;
  v.put(0, 0, "Hello");
  ScreenDiffer d;
  ScreenUpdate first = d.update(v());
  EXPECT_EQ(first.cells.size(), 80u * 25u);
  ASSERT_TRUE(first.cursor.has_value());
  EXPECT_TRUE(d.update(v()).empty());

  v.put(3, 10, "x", 0x1E);
  v.put(0, 1, "e", 0x70);  // same character, new attribute
  ScreenUpdate changed = d.update(v());
  ASSERT_EQ(changed.cells.size(), 2u);
  // Changes come in screen order, not in the order they were written: row 0 before row 3. The
  // first cell is reported for its attribute alone.
  EXPECT_EQ(changed.cells[0].row, 0);
  EXPECT_EQ(changed.cells[0].column, 1);
  EXPECT_EQ(changed.cells[0].style.bg, 7);
  EXPECT_EQ(changed.cells[1].row, 3);
  EXPECT_EQ(changed.cells[1].column, 10);
  EXPECT_EQ(changed.cells[1].glyph, "x");
  EXPECT_EQ(changed.cells[1].style, (CellStyle{.fg = 14, .bg = 1}));
  EXPECT_FALSE(changed.cursor.has_value());
}

TEST(ScreenDiffer, ForceFullRedrawsEverything) {
  Video v;
  ScreenDiffer d;
  d.update(v());
  // Nothing in v changes, so without this call the second update would be empty.
  d.force_full();
  ScreenUpdate again = d.update(v());
  EXPECT_EQ(again.cells.size(), 80u * 25u);
  EXPECT_TRUE(again.cursor.has_value());
}

TEST(ScreenDiffer, ShowsCodePage437Glyphs) {
  Video v;
  // The length is given because the NUL in the middle would end the string; the differ shows that
  // byte as a blank.
  v.put(1, 0, std::string_view("\xC9\xCD\xBB\x00\x18\x19\x1A\x1B\x01\x7F", 10));
  ScreenDiffer d;
  d.update(v());
  EXPECT_EQ(cells(d, 1, 11), "╔═╗ ↑↓→←☺⌂ ");
}

TEST(ScreenDiffer, ColourAttributes) {
  struct Case {
    std::uint8_t attribute;
    bool blink_enabled;
    CellStyle style;
  };
  const Case cases[] = {
      {0x07, true, {.fg = 7, .bg = 0}},
      {0x1F, true, {.fg = 15, .bg = 1}},
      {0x4E, true, {.fg = 14, .bg = 4}},
      {0x8F, true, {.fg = 15, .bg = 0, .blink = true}},
      {0xCF, true, {.fg = 15, .bg = 4, .blink = true}},
      {0x8F, false, {.fg = 15, .bg = 8}},  // bit 7 is bright background
      {0xF0, false, {.fg = 0, .bg = 15}},
  };
  for (const Case& c : cases) {
    Video v;
    // Bit 20h of the mode select is the only difference between the two values. It decides whether
    // bit 7 of the attribute means blink or adds 8 to the background, as with 8Fh.
    v.snapshot.mode_select = c.blink_enabled ? 0x29 : 0x09;
    v.put(0, 0, "A", c.attribute);
    ScreenDiffer d;
    d.update(v());
    // Cast to int, because a std::uint8_t would print as a character.
    EXPECT_EQ(d.style_at(0, 0), c.style) << std::hex << int(c.attribute);
  }
}

// The attribute is not a pair of colours here. Low bits 001 mean underline and bit 3 means bright,
// so 09h is bright and underlined. The four invisible values must give a blank cell, and 80h and
// 88h do not blink although bit 7 is set.
TEST(ScreenDiffer, MonochromeFollowsTheMdaRules) {
  struct Case {
    std::uint8_t attribute;
    CellStyle style;
    bool visible;
  };
  const Case cases[] = {
      {0x07, {.fg = 7, .bg = 0}, true},
      {0x0F, {.fg = 15, .bg = 0}, true},
      {0x01, {.fg = 7, .bg = 0, .underline = true}, true},
      {0x09, {.fg = 15, .bg = 0, .underline = true}, true},
      {0x70, {.fg = 0, .bg = 7, .reverse = true}, true},
      {0x78, {.fg = 8, .bg = 7, .reverse = true}, true},
      {0xF0, {.fg = 0, .bg = 7, .blink = true, .reverse = true}, true},
      {0x87, {.fg = 7, .bg = 0, .blink = true}, true},
      {0x1F, {.fg = 15, .bg = 0}, true},  // colours the MDA cannot show: normal
      {0x00, {.fg = 0, .bg = 0}, false},
      {0x08, {.fg = 0, .bg = 0}, false},
      {0x80, {.fg = 0, .bg = 0}, false},
      {0x88, {.fg = 0, .bg = 0}, false},
  };
  for (const Case& c : cases) {
    Video v(7);
    v.put(0, 0, "M", c.attribute);
    ScreenDiffer d;
    d.update(v());
    EXPECT_EQ(d.style_at(0, 0), c.style) << std::hex << int(c.attribute);
    EXPECT_EQ(cells(d, 0, 1), c.visible ? "M" : " ") << std::hex << int(c.attribute);
  }
}

TEST(ScreenDiffer, HiddenColourTextIsBlank) {
  Video v;
  // Attribute 11h has the same foreground and background, so the differ gives spaces in place of
  // the letters.
  v.put(0, 0, "secret", 0x11);
  ScreenDiffer d;
  d.update(v());
  EXPECT_EQ(cells(d, 0, 6), "      ");
}

TEST(ScreenDiffer, CursorFollowsTheCrtc) {
  Video v;
  v.cursor(5, 12);
  ScreenDiffer d;
  EXPECT_EQ(d.update(v()).cursor, (CursorOp{.visible = true, .row = 5, .column = 12}));

  v.cursor(6, 0);
  ScreenUpdate moved = d.update(v());
  EXPECT_TRUE(moved.cells.empty());
  EXPECT_EQ(moved.cursor, (CursorOp{.visible = true, .row = 6, .column = 0}));

  v.snapshot.cursor_start = 0x20 | 0x06;  // what INT 10h function 01h with CH=20h leaves
  // A hidden cursor equals a default CursorOp and keeps no position, which is why moving it below
  // gives no update.
  EXPECT_EQ(d.update(v()).cursor, CursorOp{});
  v.cursor(7, 7);  // moving a hidden cursor changes nothing the terminal shows
  EXPECT_FALSE(d.update(v()).cursor.has_value());
}

TEST(ScreenDiffer, CursorShapes) {
  struct Case {
    std::uint8_t mode;
    std::uint8_t start;
    std::uint8_t end;
    CursorShape shape;
  };
  // In these cases the start line decides the shape: in the upper half of the character it is a
  // block, as with 3 of 8 lines or 6 of 14, and from 4 of 8 on it is an underline.
  const Case cases[] = {
      {3, 6, 7, CursorShape::underline},   {3, 0, 7, CursorShape::block},
      {3, 3, 7, CursorShape::block},       {3, 4, 7, CursorShape::underline},
      {3, 7, 2, CursorShape::underline},  // start after end still shows (the 6845 wraps)
      {7, 11, 12, CursorShape::underline}, {7, 0, 13, CursorShape::block},
      {7, 6, 13, CursorShape::block},
  };
  for (const Case& c : cases) {
    Video v(c.mode);
    v.snapshot.cursor_start = c.start;
    v.snapshot.cursor_end = c.end;
    ScreenDiffer d;
    auto cursor = d.update(v()).cursor;
    ASSERT_TRUE(cursor.has_value());
    EXPECT_TRUE(cursor->visible) << int(c.start) << "-" << int(c.end);
    EXPECT_EQ(cursor->shape, c.shape) << int(c.mode) << ": " << int(c.start) << "-" << int(c.end);
  }
}

TEST(ScreenDiffer, StartAddressSelectsThePage) {
  Video v;
  v.memory[0x1000] = 'P';  // page 1 of 80-column text begins at byte 1000h
  v.memory[0x1001] = 0x07;
  // The start address counts cells, so 800h is byte 1000h. The cursor address is on the same
  // scale: 81 cells past the start is row 1, column 1.
  v.snapshot.start_address = 0x800;
  v.snapshot.cursor_address = 0x800 + 81;
  ScreenDiffer d;
  ScreenUpdate u = d.update(v());
  EXPECT_EQ(cells(d, 0, 1), "P");
  EXPECT_EQ(u.cursor, (CursorOp{.visible = true, .row = 1, .column = 1}));

  v.snapshot.cursor_address = 0;  // on page 0, which is not shown
  EXPECT_EQ(d.update(v()).cursor, CursorOp{});
}

// Frames after the first render only the rows whose bytes changed; a change
// of the registers they are read through still redraws what it moves.
TEST(ScreenDiffer, RowsDrawnFromUnchangedBytesFollowTheRegisters) {
  Video v;
  v.put(0, 0, "top");
  v.memory[0x1000] = 'P';
  v.memory[0x1001] = 0x87;  // blinking
  ScreenDiffer d;
  d.update(v());
  v.put(24, 79, "z");
  ScreenUpdate one = d.update(v());
  ASSERT_EQ(one.cells.size(), 1u);
  EXPECT_EQ(one.cells[0].row, 24);

  v.snapshot.start_address = 0x800;  // page 1: the same bytes, shown elsewhere
  d.update(v());
  EXPECT_EQ(cells(d, 0, 1), "P");
  EXPECT_TRUE(d.style_at(0, 0).blink);
  // No memory byte changes here, so the redraw has to come from the register alone: attribute 87h
  // goes from blinking to background 8.
  v.snapshot.mode_select &= static_cast<std::uint8_t>(~0x20);  // blink off: bright background
  d.update(v());
  EXPECT_FALSE(d.style_at(0, 0).blink);
  EXPECT_EQ(d.style_at(0, 0).bg, 8);
  v.snapshot.start_address = 0;
  d.update(v());
  EXPECT_EQ(cells(d, 0, 3), "top");
  EXPECT_EQ(cells(d, 24, 80).back(), 'z');
}

TEST(ScreenDiffer, DisplayDisabledIsDark) {
  Video v;
  v.put(0, 0, "on screen");
  // Bit 08h turns the display on. With it cleared the text is still in memory, but the rows are
  // blank and the cursor is hidden.
  v.snapshot.mode_select &= static_cast<std::uint8_t>(~0x08);
  ScreenDiffer d;
  ScreenUpdate u = d.update(v());
  EXPECT_EQ(d.row_text(0), std::string(80, ' '));
  EXPECT_EQ(u.cursor, CursorOp{});
}

TEST(ScreenDiffer, FortyColumnsFillTheTerminalTwoColumnsACell) {
  Video v(1);
  v.put(0, 0,
        "\xC9\xCD\xBB"
        "AB\xDD\xDE\xDB",
        0x1F);
  v.cursor(2, 3);
  ScreenDiffer d;
  ScreenUpdate u = d.update(v());
  // Each cell fills two columns. The horizontal line is doubled so that the box stays joined,
  // letters get a blank after them, and a half block becomes one full column: the left half gives
  // a block and a blank, the right half a blank and a block.
  EXPECT_EQ(cells(d, 0, 17), "╔═══╗ A B █  ███ ");
  EXPECT_EQ(d.style_at(0, 7), (CellStyle{.fg = 15, .bg = 1}));
  EXPECT_EQ(u.cursor, (CursorOp{.visible = true, .row = 2, .column = 6}));

  v.put(10, 39, "z", 0x1F);
  ScreenUpdate one = d.update(v());
  // Cell 39 covers columns 78 and 79. The second one is blank but has the new background, so it is
  // sent too.
  ASSERT_EQ(one.cells.size(), 2u);
  EXPECT_EQ(one.cells[0].column, 78);
  EXPECT_EQ(one.cells[1].column, 79);
}

TEST(ScreenDiffer, HighResolutionGraphicsAsQuadrants) {
  Video v(6);
  for (int line = 0; line < 8; ++line) v.put_line_byte(line, 0, 0xFF);  // cell 0,0 full
  for (int line = 0; line < 4; ++line) v.put_line_byte(line, 1, 0xFF);  // 0,1 top half
  for (int line = 0; line < 8; ++line) v.put_line_byte(line, 2, 0xF0);  // 0,2 left half
  for (int line = 4; line < 8; ++line) v.put_line_byte(line, 3, 0x0F);  // 0,3 bottom right
  v.put_line_byte(0, 4, 0x80);                                          // 0,4 one pixel
  v.put_line_byte(9, 5, 0xFF);  // an odd line, in the bank at 2000h: cell 1,5
  ScreenDiffer d;
  ScreenUpdate u = d.update(v());
  // A cell is 8 by 8 pixels in four quadrants of 4 by 4. A single pixel is too little for a
  // quadrant and becomes a light shade instead of vanishing.
  EXPECT_EQ(cells(d, 0, 6), "█▀▌▗░ ");
  EXPECT_EQ(cells(d, 1, 7), "     ▀ ");
  EXPECT_EQ(d.style_at(0, 0), (CellStyle{.fg = 15, .bg = 0}));
  EXPECT_EQ(u.cursor, CursorOp{});

  v.put_line_byte(199, 79, 0x01);
  ScreenUpdate one = d.update(v());
  ASSERT_EQ(one.cells.size(), 1u);
  EXPECT_EQ(one.cells[0].row, 24);
  EXPECT_EQ(one.cells[0].column, 79);
}

TEST(ScreenDiffer, MediumResolutionGraphicsUseThePalette) {
  struct Case {
    std::uint8_t mode_select;
    std::uint8_t colour_select;
    std::uint8_t pixel;
    std::uint8_t fg;
  };
  // The colour is twice the pixel value, plus 1 with bit 20h or in mode 5, plus 8 with bit 10h. So
  // pixel 3 with 30h is 6 + 1 + 8 = 15.
  const Case cases[] = {
      {0x2A, 0x00, 1, 2}, {0x2A, 0x00, 2, 4},  {0x2A, 0x00, 3, 6},   // green, red, brown
      {0x2A, 0x20, 1, 3}, {0x2A, 0x20, 2, 5},  {0x2A, 0x30, 3, 15},  // cyan, magenta, bright white
      {0x2E, 0x00, 2, 4}, {0x2E, 0x10, 1, 11},                       // mode 5: cyan, red, grey
  };
  for (const Case& c : cases) {
    Video v(4);
    v.snapshot.mode_select = c.mode_select;
    v.snapshot.colour_select =
        static_cast<std::uint8_t>(c.colour_select | 0x01);  // blue background
    // Bottom half of cell 0,0 in this colour, top half background.
    std::uint8_t byte = static_cast<std::uint8_t>(c.pixel * 0x55);
    // A byte holds four pixels of two bits, and 55h has 1 in each, so the product repeats the
    // value: pixel 2 gives AAh.
    for (int line = 4; line < 8; ++line) v.put_line_byte(line, 0, byte);
    ScreenDiffer d;
    d.update(v());
    EXPECT_EQ(cells(d, 0, 2), "▄ ") << int(c.pixel);
    EXPECT_EQ(d.style_at(0, 0), (CellStyle{.fg = c.fg, .bg = 1})) << int(c.pixel);
  }
}

TEST(ScreenDiffer, CellTakesItsMostFrequentColour) {
  Video v(4);
  v.snapshot.colour_select = 0x20;
  // Two lines give 8 pixels of value 3, six lines give 24 of value 2. No pixel is background, so
  // the cell is a full block in the colour of value 2.
  for (int line = 0; line < 8; ++line)
    v.put_line_byte(line, 0, line < 2 ? 0xFF : 0xAA);  // 3s, then 2s
  ScreenDiffer d;
  d.update(v());
  EXPECT_EQ(cells(d, 0, 2), "█ ");
  EXPECT_EQ(d.style_at(0, 0).fg, 5);  // magenta, value 2
}

TEST(ScreenDiffer, AnsiColourSwapsBlueAndRed) {
  // The PC has blue in bit 0 and red in bit 2, and ANSI has them the other way round. Swapping the
  // two turns 3 into 6 and 9 into 12; green and the bright bit stay.
  const std::uint8_t ansi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (std::uint8_t c = 0; c < 16; ++c) EXPECT_EQ(ansi_colour(c), ansi[c]) << int(c);
}

}  // namespace
}  // namespace host
