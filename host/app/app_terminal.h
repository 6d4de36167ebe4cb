#pragma once
// A Linux program's terminal: libvterm's parser, state and screen fed with
// the program's output, and libvterm's keyboard encoder for the keys going the
// other way, so that cursor-key and keypad modes the program sets are the
// ones its keys are sent in. What the terminal owes the program (answers to
// device-attribute and cursor-position queries) and the encoded keys collect
// in one outgoing buffer, in the order they arose.
#include <cstdint>
#include <string>
#include <string_view>

#include <vterm.h>

namespace host {

// A rectangle of cells, rows [top, bottom) and columns [left, right).
struct CellRect {
  int top = 0, bottom = 0, left = 0, right = 0;
  bool empty() const { return top >= bottom || left >= right; }
};

class AppTerminal {
 public:
  AppTerminal(int rows, int columns);
  ~AppTerminal();
  AppTerminal(const AppTerminal&) = delete;
  AppTerminal& operator=(const AppTerminal&) = delete;

  int rows() const { return rows_; }
  int columns() const { return columns_; }

  // The program's output, any amount, split anywhere.
  void feed(std::string_view bytes);

  // The cells changed since the last call; empty when none did.
  CellRect take_damage();
  VTermScreenCell cell(int row, int column) const;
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
  static int on_damage(VTermRect rect, void* user);
  static int on_move_cursor(VTermPos pos, VTermPos old, int visible, void* user);
  static int on_property(VTermProp prop, VTermValue* value, void* user);
  static int on_bell(void* user);
  static void on_output(const char* bytes, std::size_t length, void* user);

  int rows_, columns_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  VTermState* state_ = nullptr;
  CellRect damage_;
  bool cursor_visible_ = true;
  int bells_ = 0;
  std::string outgoing_;
};

}  // namespace host
