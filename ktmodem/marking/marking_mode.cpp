// Marking mode's screen and keys: movements, prefixes, marks, and the ways out.
#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "ktmodem/help_table.h"
#include "ktmodem/marking/mark_motion.h"
#include "ktmodem/marking/marked_text.h"
#include "ktmodem/marking/marking.h"
#include "ktmodem/terminal/terminal_cursor.h"
#include "resident/reslib.h"
#include "screen/keys.h"
#include "screen/menu.h"
#include "screen/window_ops.h"

namespace modem {

namespace {

constexpr std::array<std::string_view, 4> kMarkingMenu = {"F1HELP", "F7ENDM", "F8PAUS", "F9EXIT"};
constexpr std::uint16_t kNoSelection = kMarkingMenu.size();
constexpr std::string_view kMarkingTitle = "MARKING";
// The four arrows are code page 437's 18h, 19h, 1Ah and 1Bh.
constexpr std::string_view kMarkingStatus =
    " Position:\x18 \x19 \x1A \x1B "
    "   Mark:M   Prefixes:W T L S   Feed:ALT-F   Exit:ESC";

// The terminal's text area: the small window's work area, or the full
// screen's rows above the menu line.
constexpr int kWindowLastColumn = 70;
constexpr int kWindowBottomRow = 5;
constexpr int kFullLastColumn = 79;
constexpr int kFullBottomRow = 22;

static_assert(kTransferBufferSize >= kMarkedTextSize);
constexpr std::uint16_t kMarkedTextOffset = offsetof(KtModemData, transfer_buffer);

class WindowMarkSurface final : public MarkSurface {
 public:
  explicit WindowMarkSurface(const screen::Window& w) : w_(w) {}
  int last_column() const override {
    return w_.full_screen() ? kFullLastColumn : kWindowLastColumn;
  }
  int bottom_row() const override { return w_.full_screen() ? kFullBottomRow : kWindowBottomRow; }
  std::uint8_t char_at(int row, int column) const override {
    return screen::window_read_char(w_, row, column);
  }
  void toggle_highlight(int row, int column) override {
    screen::toggle_cell_highlight(w_, row, column);
  }
  void clear_highlight() override { screen::reset_work_area_attributes(w_); }

 private:
  const screen::Window& w_;
};

struct Marking {
  OnlineSession& s;
  MarkingState& state;
  WindowMarkSurface surface;
  MarkPoint cursor;
  MarkPoint saved;

  std::span<std::uint8_t> marked_text() { return s.d.transfer_buffer; }

  // A point kept from an earlier use may lie outside a smaller view.
  MarkPoint inside(MarkPoint p) const {
    return {std::clamp(p.row, 0, surface.bottom_row()),
            std::clamp(p.column, 0, surface.last_column())};
  }
  MarkUnit take_prefix() {
    const auto unit = static_cast<MarkUnit>(static_cast<std::uint16_t>(state.mark_prefix));
    state.mark_prefix = 0;
    return unit;
  }

  void show_cursor(MarkPoint p) {
    set_term_row(s.online.terminal, p.row);
    set_term_col(s.online.terminal, p.column);
    s.cursor_to_terminal();
  }

  void draw_title_and_status() {
    screen::clear_title(s.w);
    screen::set_title(s.w, kMarkingTitle);
    if (s.frame_shown()) s.show_status(kMarkingStatus);
  }
  void draw_frame() {
    if (!s.frame_shown()) return;
    screen::clear_menu_column(s.w);
    screen::draw_menu(s.w, kMarkingMenu, kNoSelection);
    draw_title_and_status();
  }

  // The first mark of a selection fixes its start; the second ends it.
  void mark_here() {
    if (state.mark_pending == 0) {
      state.mark_start.row = static_cast<std::uint16_t>(cursor.row);
      state.mark_start.column = static_cast<std::uint16_t>(cursor.column);
    }
    const MarkPoint start =
        inside({state.mark_start.row.as_signed(), state.mark_start.column.as_signed()});
    collect_marked_text(surface, start, cursor, marked_text());
    state.marked_text_held = 1;
    state.mark_pending = state.mark_pending == 0 ? 1 : 0;
  }

  // With a prefix the selection runs from the cursor to the end of its unit:
  // for a word or a tab field the character before the next one.
  void mark() {
    const MarkUnit unit = take_prefix();
    if (unit == MarkUnit::character) {
      mark_here();
      return;
    }
    state.mark_pending = 0;
    mark_here();
    move_forward(surface, cursor, unit);
    if (unit == MarkUnit::word || unit == MarkUnit::tab)
      move_backward(surface, cursor, MarkUnit::character);
    mark_here();
    move_forward(surface, cursor, MarkUnit::character);
  }

  // The terminal as on-line mode left it: its cursor, no highlight.
  void restore_terminal() {
    cursor = saved;
    show_cursor(saved);
    surface.clear_highlight();
  }
};

enum class Outcome { go_on, done };

using Action = Outcome (*)(Marking&);

template <bool forward>
Outcome by_prefix(Marking& k) {
  const MarkUnit unit = k.take_prefix();
  forward ? move_forward(k.surface, k.cursor, unit) : move_backward(k.surface, k.cursor, unit);
  return Outcome::go_on;
}

template <int rows>
Outcome row_or_prefix(Marking& k) {
  if (k.state.mark_prefix != 0) return by_prefix<(rows > 0)>(k);
  k.cursor.row = std::clamp(k.cursor.row + rows, 0, k.surface.bottom_row());
  return Outcome::go_on;
}

// Places by corner: -1 the first row or column, +1 the last, 0 unchanged.
template <int row, int column>
Outcome place(Marking& k) {
  k.state.mark_prefix = 0;
  if (row != 0) k.cursor.row = row < 0 ? 0 : k.surface.bottom_row();
  if (column != 0) k.cursor.column = column < 0 ? 0 : k.surface.last_column();
  return Outcome::go_on;
}

template <bool forward, MarkUnit unit>
Outcome by_unit(Marking& k) {
  k.state.mark_prefix = 0;
  forward ? move_forward(k.surface, k.cursor, unit) : move_backward(k.surface, k.cursor, unit);
  return Outcome::go_on;
}

template <MarkUnit unit>
Outcome prefix(Marking& k) {
  k.state.mark_prefix = static_cast<std::uint16_t>(unit);
  return Outcome::go_on;
}

Outcome mark(Marking& k) {
  k.mark();
  return Outcome::go_on;
}

Outcome help(Marking& k) {
  screen::show_help(k.s.w, modem_help(), kHelpMarkingPage);
  k.draw_title_and_status();
  return Outcome::go_on;
}

Outcome end_marking(Marking& k) {
  k.restore_terminal();
  if (k.s.frame_shown()) {
    screen::clear_menu_column(k.s.w);
    screen::clear_status_line(k.s.w);
  }
  return Outcome::done;
}

// The call waits as after F8; the application reads the marked text. With
// nothing marked since the last transfer the buffer holds the transfer's
// bytes, not a text: nothing is fed.
Outcome feed(Marking& k) {
  if (k.state.marked_text_held == 0) {
    screen::beep(k.s.m);
    return Outcome::go_on;
  }
  k.restore_terminal();
  pause_and_close(k.s);
  seal_feed_text(k.marked_text());
  resident::feed_text_and_return(k.s.m, k.s.ds, kMarkedTextOffset);
}

[[noreturn]] Outcome pause(Marking& k) {
  k.restore_terminal();
  pause_and_close(k.s);
  resident::return_to_application(k.s.m, k.s.ds);
}

[[noreturn]] Outcome exit_pop_up(Marking& k) {
  k.restore_terminal();
  leave_call(k.s);
  resident::return_to_application(k.s.m, k.s.ds);
}

template <std::uint16_t step>
Outcome move_window(Marking& k) {
  screen::move_window(k.s.w, static_cast<std::uint16_t>((k.s.d.window_position + step) % 4));
  return Outcome::go_on;
}

struct KeyAction {
  std::uint8_t code;  // scan code of an extended key, else the character
  Action run;
};

// Keys without a character (character code 0), by scan code.
constexpr std::array<KeyAction, 20> kExtendedKeys = {{
    {0x4D, by_prefix<true>},                // Right
    {0x4B, by_prefix<false>},               // Left
    {0x50, row_or_prefix<1>},               // Down
    {0x48, row_or_prefix<-1>},              // Up
    {0x47, place<0, -1>},                   // Home
    {0x4F, place<0, 1>},                    // End
    {0x49, place<-1, 0>},                   // PgUp
    {0x51, place<1, 0>},                    // PgDn
    {0x77, place<-1, -1>},                  // Ctrl-Home
    {0x75, place<1, -1>},                   // Ctrl-End
    {0x84, place<-1, 1>},                   // Ctrl-PgUp
    {0x76, place<1, 1>},                    // Ctrl-PgDn
    {0x0F, by_unit<false, MarkUnit::tab>},  // Shift-Tab
    {0x3B, help},                           // F1
    {0x41, end_marking},                    // F7
    {0x21, feed},                           // ALT-F
    {0x42, pause},                          // F8
    {0x43, exit_pop_up},                    // F9
    {0x74, move_window<1>},                 // Ctrl-Right
    {0x73, move_window<3>},                 // Ctrl-Left
}};

// Keys with a character, by character; letters in either case.
constexpr std::array<KeyAction, 9> kCharacterKeys = {{
    {0x09, by_unit<true, MarkUnit::tab>},         // Tab
    {0x0D, by_unit<true, MarkUnit::line>},        // Enter
    {0x08, by_unit<false, MarkUnit::character>},  // Backspace
    {0x1B, end_marking},                          // Esc
    {'w', prefix<MarkUnit::word>},
    {'t', prefix<MarkUnit::tab>},
    {'l', prefix<MarkUnit::line>},
    {'s', prefix<MarkUnit::sentence>},
    {'m', mark},
}};

Action action_for(std::uint16_t key) {
  const std::uint8_t character = screen::key_character(key);
  const std::uint8_t scan = screen::key_scan_code(key);
  if (character == 0) {
    for (const KeyAction& a : kExtendedKeys)
      if (a.code == scan) return a.run;
    return nullptr;
  }
  const std::uint8_t lower = character >= 'A' && character <= 'Z'
                                 ? static_cast<std::uint8_t>(character | 0x20)
                                 : character;
  for (const KeyAction& a : kCharacterKeys)
    if (a.code == lower) return a.run;
  return nullptr;
}

}  // namespace

void marking_mode(OnlineSession& s) {
  Marking k{s, s.d.marking, WindowMarkSurface(s.w), {}, {}};
  k.saved = {term_row(s.online.terminal), term_col(s.online.terminal)};
  k.cursor = k.inside(k.saved);
  k.draw_frame();
  k.show_cursor(k.cursor);
  for (;;) {
    const std::uint16_t key = screen::read_key(s.m);
    if (Action run = action_for(key)) {
      if (run(k) == Outcome::done) return;
    } else if (screen::key_character(key) == 0 &&
               screen::key_scan_code(key) == s.d.reslib.invocation_scan_code) {
      k.restore_terminal();
      leave_call(s);
      resident::feed_invocation_key_and_return(s.m, s.ds);
    }
    k.show_cursor(k.cursor);
  }
}

}  // namespace modem
