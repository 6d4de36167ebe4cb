#pragma once
// What the terminal must redraw to show the PC's screen: the screen is rendered
// from video memory and the CRT controller into an 80 x 25 grid of glyphs and
// styles, compared with the grid drawn last, and only the differences come out,
// as operations the writer carries out and tests check.
//
// Rendering rules:
//  - Text: code page 437 glyphs; attribute bits 0-3 foreground, 4-6 background,
//    7 blink when mode-select bit 5 is set, else bright background.
//  - Mode 7 follows the monochrome adapter: attributes with bits 0-2 and 4-6 all
//    zero (00h, 08h, 80h, 88h) are invisible, background 7 with foreground 0
//    (70h, 78h, F0h) is reverse video, foreground 1 is underlined, bit 3 is
//    intensity, any other background shows as black.
//  - 40-column text fills the 80 terminal columns: each cell is two columns
//    wide, box-drawing lines and blocks continue into the second column.
//  - Graphics modes 4, 5 and 6: each terminal cell shows a 4 x 8 (mode 6: 8 x 8)
//    pixel block as quadrant glyphs in its most frequent colour; a quadrant is
//    lit when a quarter of its pixels are not background, a cell with some
//    pixels but no lit quadrant shows a light shade.
//  - The hardware cursor shows in text modes at R14/R15 less the start address,
//    hidden when bit 5 of the cursor start register R10 is set, when it lies off
//    the page, and while display enable (mode-select bit 3) is off. A cursor that
//    starts in the upper half of the cell is a block, else an underline.
//  - Invisible characters (foreground equal to background, no underline) are
//    drawn as blanks, so a terminal's text never holds what the PC hides.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace host {

// The video state a frame is drawn from, as the machine holds it.
struct VideoSnapshot {
  std::uint8_t mode = 3;  // BIOS video mode (0040:0049)
  // Adapter memory: 16 KiB from B800:0000, or 4 KiB from B000:0000 in mode 7.
  // Addresses past its end wrap, as on the adapter.
  std::span<const std::uint8_t> memory;
  std::uint8_t mode_select = 0x29;    // 3D8h/3B8h
  std::uint8_t colour_select = 0x30;  // 3D9h
  std::uint16_t start_address = 0;    // R12/R13, in characters
  std::uint16_t cursor_address = 0;   // R14/R15, in characters from the memory start
  std::uint8_t cursor_start = 6;      // R10
  std::uint8_t cursor_end = 7;        // R11
};

// Colours are IBM numbers: 0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta,
// 6 brown, 7 light grey, 8-15 their bright forms. ANSI numbers swap blue and red.
constexpr std::uint8_t ansi_colour(std::uint8_t ibm) {
  return static_cast<std::uint8_t>((ibm & 0x0A) | ((ibm & 1) << 2) | ((ibm & 4) >> 2));
}

struct CellStyle {
  std::uint8_t fg = 7;  // 0-15
  std::uint8_t bg = 0;  // 0-7; 0-15 when blink is off or in graphics modes
  bool blink = false;
  bool underline = false;  // monochrome only
  bool reverse = false;    // monochrome only; fg and bg already show it
  bool intense() const { return fg >= 8; }
  bool operator==(const CellStyle&) const = default;
};

struct CellOp {
  int row;
  int column;
  char32_t code_point;
  std::string glyph;  // UTF-8
  CellStyle style;
};

enum class CursorShape { underline, block };

struct CursorOp {
  bool visible = false;
  int row = 0;  // row and column are 0 while hidden
  int column = 0;
  CursorShape shape = CursorShape::underline;
  bool operator==(const CursorOp&) const = default;
};

struct ScreenUpdate {
  std::vector<CellOp> cells;       // row by row
  std::optional<CursorOp> cursor;  // set when the cursor changed
  bool empty() const { return cells.empty() && !cursor; }
};

class ScreenDiffer {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  // The operations that bring the terminal from the last frame to this one; the
  // first call after construction or force_full() redraws every cell.
  ScreenUpdate update(const VideoSnapshot& video);

  // The terminal lost what it showed (resize, another program drew on it).
  void force_full();

  // What the terminal shows after the last update, for tests and diagnostics.
  std::string row_text(int row) const;
  CellStyle style_at(int row, int column) const;

  struct Cell {
    char32_t glyph = U' ';
    CellStyle style;
    bool operator==(const Cell&) const = default;
  };
  using Grid = std::array<Cell, kRows * kColumns>;

 private:
  // What a text frame was drawn from: the registers, and each row's bytes.
  struct SourceKey {
    std::uint8_t mode, mode_select, colour_select;
    std::uint16_t start_address;
    bool operator==(const SourceKey&) const = default;
  };
  Grid shown_{};
  bool shown_valid_ = false;
  bool rows_valid_ = false;
  SourceKey rows_key_{};
  std::array<std::array<std::uint8_t, 2 * kColumns>, kRows> row_bytes_{};
  std::optional<CursorOp> cursor_shown_;
};

}  // namespace host
