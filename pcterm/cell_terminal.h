#pragma once
// A Linux program's terminal: libvterm's parser and terminal state fed with
// the program's output, over a screen of PC cells of our own, and libvterm's
// keyboard encoder for the keys going the other way, so that the cursor-key
// and keypad modes the program sets are the ones its keys are sent in.
//
// The screen holds each cell as the PC shows it (code page 437 and an
// attribute, mapped once when the cell is written), and rows as a ring, so a
// scroll of the whole width moves no cells: a burst of output costs little
// more than libvterm's parsing. It is what libvterm's own screen layer shows,
// cell for cell after the mapping (the tests hold it to that), with the
// alternate screen, erasing in the current colours, selective erase and the
// screen-wide reverse mode.
//
// A resize keeps what libvterm's screen layer keeps: lines that scrolled off
// the top of the primary screen wait in a short scrollback, and a smaller
// screen first scrolls its rows up as far as the cursor needs. A larger one
// takes back at the top as many lines as the smaller sizes pushed up (blank
// rows come below), so that for a far side that was never told of the sizes
// (a serial line) shrinking and growing again puts every row where it was,
// less the columns cut off.
//
// What the terminal owes the program (answers to device-attribute and
// cursor-position queries) and the encoded keys collect in one outgoing
// buffer, in the order they arose.
#include <vterm.h>

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "pcterm/pc_cell.h"
#include "pcterm/vt_input_guard.h"

namespace pcterm {

// After vterm_set_size: the scrolling region is the whole screen and the
// saved cursor the present one (libvterm 0.1.4 keeps both as they were, and
// on a smaller screen its scrolls and a restored cursor reach past its rows).
void settle_after_resize(VTerm* vt);

// A rectangle of cells, rows [top, bottom) and columns [left, right).
struct CellRect {
  int top = 0, bottom = 0, left = 0, right = 0;
  bool empty() const { return top >= bottom || left >= right; }
};

class CellTerminal {
 public:
  CellTerminal(int rows, int columns, PcDisplay display = PcDisplay::colour);
  ~CellTerminal();
  CellTerminal(const CellTerminal&) = delete;
  CellTerminal& operator=(const CellTerminal&) = delete;

  int rows() const { return rows_; }
  int columns() const { return columns_; }

  // The program's output, any amount, split anywhere; what libvterm cannot
  // take is kept from it (VtInputGuard).
  void feed(std::string_view bytes);
  // A new size; the cursor stays on the text it was on where it can.
  void resize(int rows, int columns);
  // Back to the state of a new terminal: modes, pen and an empty screen.
  void reset();

  // The cells changed since the last call; empty when none did.
  CellRect take_damage();
  // The same row by row, one rectangle a changed row, appended to `rows`.
  void take_row_damage(std::vector<CellRect>& rows);
  // Columns [left, right) of a row as the PC shows them.
  void row_cells(int row, int left, int right, PcCell* out) const;
  // Every cell counts as changed (a redraw after the screen was covered).
  void damage_all() { damage(0, rows_, 0, columns_); }
  PcCell cell(int row, int column) const;
  VTermPos cursor() const;
  bool cursor_visible() const { return cursor_visible_; }
  // Bells since the last call.
  int take_bells();

  // Keys, encoded as the terminal's modes say.
  void key(VTermKey key, VTermModifier modifiers = VTERM_MOD_NONE);
  void character(char32_t c, VTermModifier modifiers = VTERM_MOD_NONE);
  // Bytes for the program as they are.
  void send(std::string_view bytes) { outgoing_.append(bytes); }

  // Everything for the program since the last call.
  std::string take_outgoing();
  bool has_outgoing() const { return !outgoing_.empty(); }

 private:
  struct Cell {
    std::uint8_t character = ' ';
    std::uint8_t attribute = 0x07;
    std::uint8_t reversed = 0x70;  // the attribute in the screen-wide reverse mode
    bool is_protected = false;     // kept by a selective erase
    bool written = false;          // holds a glyph (erased cells do not), as resizing tells
    bool wide_right = false;       // the right half of a wide character
  };
  using Row = std::vector<Cell>;
  struct Pen {
    VTermScreenCellAttrs attrs{};
    VTermColor fg{}, bg{};
  };

  static bool may_repeat(const void* user);
  static int on_put_glyph(VTermGlyphInfo* info, VTermPos pos, void* user);
  static int on_move_cursor(VTermPos pos, VTermPos old, int visible, void* user);
  static int on_scroll(VTermRect rect, int downward, int rightward, void* user);
  static int on_move(VTermRect dest, VTermRect src, void* user);
  static int on_erase(VTermRect rect, int selective, void* user);
  static int on_init_pen(void* user);
  static int on_pen(VTermAttr attr, VTermValue* value, void* user);
  static int on_property(VTermProp prop, VTermValue* value, void* user);
  static int on_bell(void* user);
  static int on_resize(int rows, int columns, VTermPos* delta, void* user);
  static int on_line_info(int row, const VTermLineInfo* now, const VTermLineInfo* before,
                          void* user);
  static void on_output(const char* bytes, std::size_t length, void* user);

  void apply_pen();
  void erase(VTermRect rect, bool selective);
  void damage_rows(int top, int bottom) { damage(top, bottom, 0, columns_); }
  void damage(int top, int bottom, int left, int right);
  void push_scrollback(const Row& row);
  void resize_screen(int rows, int columns, VTermPos& delta);
  bool row_blank(const Row& row) const;
  std::vector<Row>& screen() { return alternate_ ? alternate_rows_ : primary_rows_; }
  const std::vector<Row>& screen() const { return alternate_ ? alternate_rows_ : primary_rows_; }

  int rows_, columns_;
  PcDisplay display_;
  VtInputGuard guard_;
  int last_glyph_width_ = 0;  // what REP would repeat
  VTerm* vt_ = nullptr;
  VTermState* state_ = nullptr;
  std::vector<Row> primary_rows_, alternate_rows_;
  bool alternate_ = false;
  bool reverse_screen_ = false;
  Pen pen_;
  bool pen_dirty_ = true;
  Cell glyph_cell_, erased_cell_;  // what the pen writes, and what it erases to
  CellRect damage_;                // the bounds of row_damage_
  struct Span {
    int left = 0, right = 0;
  };
  std::vector<Span> row_damage_;
  std::deque<Row> scrollback_;  // newest last
  int resize_pushed_ = 0;       // lines of it that smaller sizes pushed up
  bool cursor_visible_ = true;
  int bells_ = 0;
  std::string outgoing_;
};

}  // namespace pcterm
