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
// What the terminal owes the program (answers to device-attribute and
// cursor-position queries) and the encoded keys collect in one outgoing
// buffer, in the order they arose.
#include <vterm.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pcterm/pc_cell.h"

namespace pcterm {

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

  // The program's output, any amount, split anywhere.
  void feed(std::string_view bytes);

  // The rows changed since the last call (whole rows); empty when none did.
  CellRect take_damage();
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
  };
  using Row = std::vector<Cell>;
  struct Pen {
    VTermScreenCellAttrs attrs{};
    VTermColor fg{}, bg{};
  };

  static int on_put_glyph(VTermGlyphInfo* info, VTermPos pos, void* user);
  static int on_move_cursor(VTermPos pos, VTermPos old, int visible, void* user);
  static int on_scroll(VTermRect rect, int downward, int rightward, void* user);
  static int on_move(VTermRect dest, VTermRect src, void* user);
  static int on_erase(VTermRect rect, int selective, void* user);
  static int on_init_pen(void* user);
  static int on_pen(VTermAttr attr, VTermValue* value, void* user);
  static int on_property(VTermProp prop, VTermValue* value, void* user);
  static int on_bell(void* user);
  static int on_line_info(int row, const VTermLineInfo* now, const VTermLineInfo* before,
                          void* user);
  static void on_output(const char* bytes, std::size_t length, void* user);

  void apply_pen();
  void erase(VTermRect rect, bool selective);
  void damage_rows(int top, int bottom);
  std::vector<Row>& screen() { return alternate_ ? alternate_rows_ : primary_rows_; }
  const std::vector<Row>& screen() const { return alternate_ ? alternate_rows_ : primary_rows_; }

  int rows_, columns_;
  PcDisplay display_;
  VTerm* vt_ = nullptr;
  VTermState* state_ = nullptr;
  std::vector<Row> primary_rows_, alternate_rows_;
  bool alternate_ = false;
  bool reverse_screen_ = false;
  Pen pen_;
  bool pen_dirty_ = true;
  Cell glyph_cell_, erased_cell_;  // what the pen writes, and what it erases to
  int damage_top_ = 0, damage_bottom_ = 0;
  bool cursor_visible_ = true;
  int bells_ = 0;
  std::string outgoing_;
};

}  // namespace pcterm
