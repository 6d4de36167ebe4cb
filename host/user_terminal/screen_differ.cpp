/*
 * Turns snapshots of the video adapter into the cells and cursor that a terminal must redraw.
 * update() renders a snapshot into a grid of styled glyphs, compares it with the grid kept from
 * the last call and returns only the differences. For text it also keeps the raw bytes of each
 * row, so that unchanged rows are not even rendered. Graphics are approximated with block
 * characters, and 40-column text is drawn two terminal columns per character. The kept grid also
 * answers row_text() and style_at().
 */
#include "host/user_terminal/screen_differ.h"

#include <algorithm>

#include "pcterm/cp437.h"

namespace host {

namespace {

using Cell = ScreenDiffer::Cell;
using Grid = ScreenDiffer::Grid;
constexpr int kRows = ScreenDiffer::kRows;
constexpr int kColumns = ScreenDiffer::kColumns;

// The first three are bits of the adapter's mode control register; kCursorOff is bit 5 of the CRT
// controller's cursor start register, whose low five bits are the start line.
constexpr std::uint8_t kModeSelectEnable = 0x08;
constexpr std::uint8_t kModeSelectBlink = 0x20;
constexpr std::uint8_t kModeSelectMonoSignal = 0x04;
constexpr std::uint8_t kCursorOff = 0x20;

enum class Layout { text80, text40, graphics320, graphics640 };

// Modes not listed, 2, 3 and 7 among them, count as 80-column text.
Layout layout_of(std::uint8_t mode) {
  switch (mode) {
    case 0:
    case 1:
      return Layout::text40;
    case 4:
    case 5:
      return Layout::graphics320;
    case 6:
      return Layout::graphics640;
    default:
      return Layout::text80;
  }
}

class VideoMemory {
 public:
  explicit VideoMemory(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  // Addresses wrap within the adapter's memory, as its address lines do.
  std::uint8_t at(std::size_t offset) const {
    // An empty snapshot reads as 0, which also avoids a modulo by zero. With 4000h bytes of
    // memory, offset 4000h reads byte 0 again.
    return bytes_.empty() ? 0 : bytes_[offset % bytes_.size()];
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

// Bit 7 means blink or a bright background, depending on the mode register: 9Eh is colour 14 on 1
// and blinking with blink enabled, steady 14 on 9 without.
CellStyle colour_style(std::uint8_t a, bool blink_enabled) {
  CellStyle s;
  s.fg = a & 0x0F;
  s.bg = (a >> 4) & 0x07;
  if (a & 0x80) {
    if (blink_enabled) {
      s.blink = true;
    } else {
      s.bg |= 0x08;
    }
  }
  return s;
}

CellStyle monochrome_style(std::uint8_t a, bool blink_enabled) {
  CellStyle s;
  bool intensity = (a & 0x08) != 0;
  // The mask drops intensity (08h) and blink (80h), so 88h is as invisible as 00h. Whatever is
  // neither invisible nor reverse becomes light letters on black: 09h is bright (15) and
  // underlined.
  switch (a & 0x77) {
    case 0x00:  // invisible
      s.fg = 0;
      s.bg = 0;
      return s;
    case 0x70:  // reverse; the intensity bit makes the letters dark grey
      s.fg = intensity ? 8 : 0;
      s.bg = 7;
      s.reverse = true;
      break;
    default:
      s.fg = intensity ? 15 : 7;
      s.bg = 0;
      s.underline = (a & 0x07) == 0x01;
      break;
  }
  s.blink = blink_enabled && (a & 0x80) != 0;
  return s;
}

// A 40-column cell drawn two terminal columns wide: lines running to the right
// edge of the cell and solid blocks continue into the second column.
struct WideGlyph {
  char32_t left;
  char32_t right;
};

// A right half of 0 repeats the character's own glyph; the default is a blank. So "A" becomes "A
// ", C3h becomes "├─" and DBh becomes "██". A half block covers exactly one of the two columns and
// is drawn there as a full block.
constexpr auto kWideGlyphs = [] {
  std::array<WideGlyph, 256> t{};
  for (int b = 0; b < 256; ++b) t[b] = {0, U' '};  // 0: the character's own glyph
  for (int b : {0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC7, 0xD0, 0xD2, 0xD3, 0xD6, 0xD7, 0xDA})
    t[b].right = U'─';
  for (int b : {0xC6, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF, 0xD1, 0xD4, 0xD5, 0xD8})
    t[b].right = U'═';
  for (int b : {0xB0, 0xB1, 0xB2, 0xDB, 0xDC, 0xDF}) t[b].right = 0;
  t[0xDD] = {U'█', U' '};  // left half block
  t[0xDE] = {U' ', U'█'};  // right half block
  return t;
}();

// A glyph in its own background colour cannot be seen, so it becomes a blank. Hidden characters
// then compare equal, and a change among them sends nothing.
Cell visible(char32_t glyph, CellStyle style) {
  if (style.fg == style.bg && !style.underline) glyph = U' ';
  return {glyph, style};
}

// Where row r of a text screen starts in video memory, and its length in bytes.
std::size_t text_row_offset(const VideoSnapshot& v, bool wide, int r) {
  const int columns = wide ? kColumns / 2 : kColumns;
  // The start address counts character cells of two bytes and has 14 bits: with start 80 and 80
  // columns, row 0 begins at byte 160.
  return static_cast<std::size_t>(v.start_address & 0x3FFF) * 2 +
         static_cast<std::size_t>(r * columns) * 2;
}
std::size_t text_row_bytes(bool wide) {
  return static_cast<std::size_t>(wide ? kColumns : 2 * kColumns);
}

void render_text_row(const VideoSnapshot& v, bool wide, int r, Grid& grid) {
  VideoMemory memory(v.memory);
  int columns = wide ? kColumns / 2 : kColumns;
  bool blink_enabled = (v.mode_select & kModeSelectBlink) != 0;
  // Must agree with text_row_offset(): update() compares the bytes found there to decide whether
  // this row is drawn again, and a different address here would leave stale rows.
  std::size_t base = static_cast<std::size_t>(v.start_address & 0x3FFF) * 2;
  {
    for (int c = 0; c < columns; ++c) {
      std::size_t offset = base + static_cast<std::size_t>(r * columns + c) * 2;
      std::uint8_t ch = memory.at(offset);
      std::uint8_t attribute = memory.at(offset + 1);
      CellStyle style = v.mode == 7 ? monochrome_style(attribute, blink_enabled)
                                    : colour_style(attribute, blink_enabled);
      char32_t glyph = pcterm::cp437_to_unicode(ch);
      if (!wide) {
        grid[r * kColumns + c] = visible(glyph, style);
        continue;
      }
      WideGlyph w = kWideGlyphs[ch];
      grid[r * kColumns + 2 * c] = visible(w.left ? w.left : glyph, style);
      grid[r * kColumns + 2 * c + 1] = visible(w.right ? w.right : glyph, style);
    }
  }
}

void render_text(const VideoSnapshot& v, bool wide, Grid& grid) {
  for (int r = 0; r < kRows; ++r) render_text_row(v, wide, r, grid);
}

// Quadrant glyphs by lit quadrants: bit 0 top left, 1 top right, 2 bottom left,
// 3 bottom right.
constexpr std::array<char32_t, 16> kQuadrants = {
    U' ', U'▘', U'▝', U'▀', U'▖', U'▌', U'▞', U'▛', U'▗', U'▚', U'▐', U'▜', U'▄', U'▙', U'▟', U'█',
};

// Pixel colours 1-3 of the 320-dot modes by palette: green/red/brown,
// cyan/magenta/grey, and the black-and-white mode's cyan/red/grey.
constexpr std::array<std::array<std::uint8_t, 3>, 3> kPalettes = {
    {{2, 4, 6}, {3, 5, 7}, {3, 4, 7}}};

// Reduces each cell to one character: lit pixels are counted by quadrant to choose the glyph and
// by colour value to choose its foreground.
void render_graphics(const VideoSnapshot& v, bool high_resolution, Grid& grid) {
  VideoMemory memory(v.memory);
  int bits_per_pixel = high_resolution ? 1 : 2;
  int pixels_per_byte = 8 / bits_per_pixel;
  std::array<std::uint8_t, 4> colours{};
  // The colour register is read differently by mode. With 640 dots its low four bits colour the
  // lit dots on black; with 320 they are the background, bit 4 brightens the other colours and bit
  // 5 picks the palette, unless the mono signal bit forces the third one.
  if (high_resolution) {
    colours = {0, static_cast<std::uint8_t>(v.colour_select & 0x0F), 0, 0};
  } else {
    int palette = (v.mode_select & kModeSelectMonoSignal) ? 2 : (v.colour_select & 0x20) ? 1 : 0;
    std::uint8_t intensity = (v.colour_select & 0x10) ? 8 : 0;
    colours[0] = v.colour_select & 0x0F;
    for (int i = 0; i < 3; ++i) colours[i + 1] = kPalettes[palette][i] | intensity;
  }
  // A quadrant is half a byte wide and four lines high: 8 pixels at two bits each, 16 at one bit.
  int pixels_per_quadrant = (pixels_per_byte / 2) * 4;
  for (int r = 0; r < kRows; ++r)
    for (int c = 0; c < kColumns; ++c) {
      // One cell is one byte of each of its 8 scan lines; even lines sit in the
      // bank at 0000h, odd lines in the bank at 2000h.
      std::array<int, 4> lit_pixels{};
      std::array<int, 4> by_value{};
      for (int line = 0; line < 8; ++line) {
        int y = r * 8 + line;
        std::size_t offset = static_cast<std::size_t>((y & 1) * 0x2000 + (y >> 1) * 80 + c);
        std::uint8_t byte = memory.at(offset);
        for (int x = 0; x < pixels_per_byte; ++x) {
          // The leftmost pixel sits in the top bits: at two bits per pixel, 1Bh holds the values
          // 0, 1, 2, 3.
          int shift = 8 - bits_per_pixel * (x + 1);
          int value = (byte >> shift) & ((1 << bits_per_pixel) - 1);
          if (value == 0) continue;
          ++by_value[value];
          int quadrant = (line >= 4 ? 2 : 0) + (x >= pixels_per_byte / 2 ? 1 : 0);
          ++lit_pixels[quadrant];
        }
      }
      int mask = 0;
      // A quarter of its pixels lights a quadrant, 2 of 8 or 4 of 16, so a line one pixel thick
      // that crosses it still shows.
      for (int q = 0; q < 4; ++q)
        if (lit_pixels[q] * 4 >= pixels_per_quadrant && lit_pixels[q] > 0) mask |= 1 << q;
      // The cell has a single foreground, so the commonest lit value wins, and the lower one on a
      // tie.
      int most = 1;
      for (int value = 2; value < 4; ++value)
        if (by_value[value] > by_value[most]) most = value;
      bool any = by_value[1] + by_value[2] + by_value[3] > 0;
      CellStyle style;
      style.fg = colours[most];
      style.bg = colours[0];
      // Dots too sparse to light a quadrant, such as a single one, still leave a light shade
      // instead of vanishing.
      char32_t glyph = mask ? kQuadrants[mask] : any ? U'░' : U' ';
      grid[r * kColumns + c] = visible(glyph, style);
    }
}

CursorOp render_cursor(const VideoSnapshot& v) {
  CursorOp hidden;
  Layout layout = layout_of(v.mode);
  if (layout == Layout::graphics320 || layout == Layout::graphics640) return hidden;
  if (!(v.mode_select & kModeSelectEnable) || (v.cursor_start & kCursorOff)) return hidden;
  int columns = layout == Layout::text40 ? kColumns / 2 : kColumns;
  // The mask turns a cursor before the start address into a large offset, which the next check
  // hides: start 80 and cursor 79 give 16383. Cursor 165 gives 85, which is row 1, column 5 at 80
  // columns.
  int offset = (v.cursor_address - v.start_address) & 0x3FFF;
  if (offset >= kRows * columns) return hidden;
  int cell_height = v.mode == 7 ? 14 : 8;
  int start = v.cursor_start & 0x1F;
  CursorOp op;
  op.visible = true;
  op.row = offset / columns;
  op.column = (offset % columns) * (layout == Layout::text40 ? 2 : 1);
  // A cursor that starts in the upper half of the character cell becomes a block: of 8 lines,
  // start 0 is a block and start 6 an underline.
  op.shape = start < cell_height / 2 ? CursorShape::block : CursorShape::underline;
  return op;
}

Grid render(const VideoSnapshot& v) {
  Grid grid{};
  if (!(v.mode_select & kModeSelectEnable)) return grid;  // the screen is dark
  switch (layout_of(v.mode)) {
    case Layout::text80:
      render_text(v, false, grid);
      break;
    case Layout::text40:
      render_text(v, true, grid);
      break;
    case Layout::graphics320:
      render_graphics(v, false, grid);
      break;
    case Layout::graphics640:
      render_graphics(v, true, grid);
      break;
  }
  return grid;
}

}  // namespace

ScreenUpdate ScreenDiffer::update(const VideoSnapshot& video) {
  ScreenUpdate u;
  auto add_changes = [&](const Grid& frame, int first_row, int rows) {
    for (int i = first_row * kColumns; i < (first_row + rows) * kColumns; ++i) {
      // While shown_valid_ is false, as after force_full(), nothing is known of the terminal, so
      // every cell is sent.
      if (shown_valid_ && frame[i] == shown_[i]) continue;
      u.cells.push_back({i / kColumns, i % kColumns, frame[i].glyph, pcterm::utf8(frame[i].glyph),
                         frame[i].style});
    }
  };
  const Layout layout = layout_of(video.mode);
  const bool text = (video.mode_select & kModeSelectEnable) &&
                    (layout == Layout::text80 || layout == Layout::text40);
  const bool wide = layout == Layout::text40;
  // Holds the registers that text rendering depends on. Once one of them changes, equal bytes no
  // longer mean an equal picture, and all rows are rendered again.
  const SourceKey key{video.mode, video.mode_select, video.colour_select, video.start_address};
  // A text row whose bytes are as they were when it was drawn is left alone:
  // a frame renders only the rows that changed.
  const bool by_rows = text && shown_valid_ && rows_valid_ && key == rows_key_;
  // Starting from the last picture lets the rows skipped below keep their cells when frame
  // replaces shown_.
  Grid frame = by_rows ? shown_ : Grid{};
  if (!by_rows) frame = render(video);
  VideoMemory memory(video.memory);
  for (int r = 0; r < kRows; ++r) {
    std::array<std::uint8_t, 2 * kColumns> bytes{};
    if (text) {
      const std::size_t offset = text_row_offset(video, wide, r), length = text_row_bytes(wide);
      // A row in one piece is copied directly; one that runs past the end of memory is gathered
      // with the same wrapping the renderer uses.
      if (offset + length <= video.memory.size()) {
        std::copy_n(video.memory.begin() + static_cast<std::ptrdiff_t>(offset), length,
                    bytes.begin());
      } else {
        for (std::size_t b = 0; b < length; ++b) bytes[b] = memory.at(offset + b);
      }
    }
    if (by_rows) {
      if (bytes == row_bytes_[static_cast<std::size_t>(r)]) continue;
      render_text_row(video, wide, r, frame);
    }
    row_bytes_[static_cast<std::size_t>(r)] = bytes;
    add_changes(frame, r, 1);
  }
  // Graphics and a dark screen store only zeros in row_bytes_, so those must not be compared
  // later. The next text frame is rendered whole, though still only its changed cells are sent.
  rows_valid_ = text;
  rows_key_ = key;
  shown_ = frame;
  shown_valid_ = true;
  CursorOp cursor = render_cursor(video);
  // An empty cursor_shown_ differs from any cursor, so the cursor is sent again after
  // force_full().
  if (cursor_shown_ != cursor) {
    u.cursor = cursor;
    cursor_shown_ = cursor;
  }
  return u;
}

// Forgets only what the terminal is assumed to show. The grid itself stays, so row_text() and
// style_at() answer as before until the next update().
void ScreenDiffer::force_full() {
  shown_valid_ = false;
  cursor_shown_.reset();
}

// Reads the grid of the last update(), not video memory; row is not checked and must be below
// kRows. In 40-column modes "AB" reads as "A B ".
std::string ScreenDiffer::row_text(int row) const {
  std::string text;
  for (int c = 0; c < kColumns; ++c) pcterm::append_utf8(text, shown_[row * kColumns + c].glyph);
  return text;
}

// Neither index is checked. The column is the terminal's, so character 5 of a 40-column row is at
// column 10.
CellStyle ScreenDiffer::style_at(int row, int column) const {
  return shown_[row * kColumns + column].style;
}

}  // namespace host
