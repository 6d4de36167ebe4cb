/*
 * Wraps a libvterm terminal so that its callbacks become state to be polled. feed() parses the
 * program's output, during which libvterm calls the static on_ functions; they find the object
 * through the user pointer and record damage, bells, cursor visibility and reply bytes. The take_
 * functions hand over what has gathered and reset it. Keys pass through libvterm's encoder and
 * come out by on_output() into the same buffer as the replies.
 */
#include "host/app/app_terminal.h"

#include <algorithm>
#include <utility>

namespace host {

namespace {

void expand(CellRect& into, const VTermRect& r) {
  // An empty rectangle is replaced, not merged, since its zeros would stretch the union to the top
  // left corner: rows 5 to 6 would become 0 to 6.
  if (into.empty()) {
    into = {r.start_row, r.end_row, r.start_col, r.end_col};
    return;
  }
  into.top = std::min(into.top, r.start_row);
  into.bottom = std::max(into.bottom, r.end_row);
  into.left = std::min(into.left, r.start_col);
  into.right = std::max(into.right, r.end_col);
}

}  // namespace

AppTerminal::AppTerminal(int rows, int columns) : rows_(rows), columns_(columns) {
  vt_ = vterm_new(rows, columns);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &AppTerminal::on_output, this);
  screen_ = vterm_obtain_screen(vt_);
  state_ = vterm_obtain_state(vt_);
  // Static because libvterm keeps the pointer, not a copy of the table.
  static const VTermScreenCallbacks kCallbacks = {
      .damage = &AppTerminal::on_damage,
      .moverect = nullptr,  // a scroll is damage like any other: one merged rectangle per flush
      .movecursor = &AppTerminal::on_move_cursor,
      .settermprop = &AppTerminal::on_property,
      .bell = &AppTerminal::on_bell,
      .resize = nullptr,
      .sb_pushline = nullptr,
      .sb_popline = nullptr,
  };
  vterm_screen_set_callbacks(screen_, &kCallbacks, this);
  // Damage merges into one rectangle until it is taken, so a burst of output
  // costs one pass over what it touched however often it scrolled.
  vterm_screen_set_damage_merge(screen_, VTERM_DAMAGE_SCREEN);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
  // The whole screen counts as changed, so the first take_damage() makes the caller draw
  // everything.
  damage_ = {0, rows, 0, columns};
}

AppTerminal::~AppTerminal() { vterm_free(vt_); }

void AppTerminal::feed(std::string_view bytes) {
  if (!bytes.empty()) vterm_input_write(vt_, bytes.data(), bytes.size());
}

CellRect AppTerminal::take_damage() {
  // libvterm holds the merged rectangle back until this flush, which delivers it through
  // on_damage(); damage_ must be read after it.
  vterm_screen_flush_damage(screen_);
  CellRect d = damage_;
  damage_ = {};
  // Keeps the caller's loops within the screen's cells.
  d.top = std::clamp(d.top, 0, rows_);
  d.bottom = std::clamp(d.bottom, 0, rows_);
  d.left = std::clamp(d.left, 0, columns_);
  d.right = std::clamp(d.right, 0, columns_);
  return d;
}

VTermScreenCell AppTerminal::cell(int row, int column) const {
  VTermScreenCell c{};
  vterm_screen_get_cell(screen_, VTermPos{row, column}, &c);
  return c;
}

VTermPos AppTerminal::cursor() const {
  VTermPos p{};
  vterm_state_get_cursorpos(state_, &p);
  return p;
}

// Returns the count and zeroes it in one step, so each bell is reported once.
int AppTerminal::take_bells() { return std::exchange(bells_, 0); }

void AppTerminal::key(VTermKey key, VTermModifier modifiers) { vterm_keyboard_key(vt_, key, modifiers); }

void AppTerminal::character(char32_t c, VTermModifier modifiers) {
  vterm_keyboard_unichar(vt_, static_cast<std::uint32_t>(c), modifiers);
}

// Leaves the buffer empty; the caller must deliver the returned bytes, as they are not kept here.
std::string AppTerminal::take_outgoing() { return std::exchange(outgoing_, {}); }

int AppTerminal::on_damage(VTermRect rect, void* user) {
  expand(static_cast<AppTerminal*>(user)->damage_, rect);
  // Nonzero tells libvterm that the event was handled.
  return 1;
}

int AppTerminal::on_move_cursor(VTermPos, VTermPos, int visible, void* user) {
  static_cast<AppTerminal*>(user)->cursor_visible_ = visible != 0;
  return 1;
}

int AppTerminal::on_property(VTermProp prop, VTermValue* value, void* user) {
  // Other properties, such as the title, are accepted and ignored.
  if (prop == VTERM_PROP_CURSORVISIBLE) static_cast<AppTerminal*>(user)->cursor_visible_ = value->boolean != 0;
  return 1;
}

int AppTerminal::on_bell(void* user) {
  ++static_cast<AppTerminal*>(user)->bells_;
  return 1;
}

void AppTerminal::on_output(const char* bytes, std::size_t length, void* user) {
  static_cast<AppTerminal*>(user)->outgoing_.append(bytes, length);
}

}  // namespace host
