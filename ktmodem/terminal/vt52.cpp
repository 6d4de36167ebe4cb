/*
 * Interprets received bytes one at a time as VT52 text and escape commands. The byte after ESC is
 * looked up in a table, and its command either acts at once or enters a further state that takes
 * the next byte as its argument; a cursor address takes two. The place reached is kept between
 * calls in `parser_state` of the shared terminal record. Each call first sets it to normal, so a
 * sequence continues only if the step just run asks for another byte.
 */
#include "ktmodem/terminal/vt52.h"

#include <array>

#include "ktmodem/terminal/terminal_cursor.h"

namespace modem {

namespace {

constexpr std::uint8_t kEsc = 0x1B;
// CAN in place of a row or column byte abandons the cursor address.
constexpr std::uint8_t kCan = 0x18;
// Rows and columns travel as printable characters: 0 is sent as a space (32) and 79 as 'o' (111).
constexpr int kAddressBias = 32;

using Command = void (*)(const Terminal&);

struct Entry {
  std::uint8_t byte;
  Command run;
};

// This must run after `vt52_display` has set the state to normal, or the new state would be
// overwritten.
void enter(const Terminal& t, std::uint8_t state) { t.state.parser_state = state; }

void report_cursor(const Terminal& t) {
  // Row 4, column 9 is sent as ESC Y $ ), from 4 + 32 = 36 and 9 + 32 = 41. The answer has the
  // form of a cursor address, so when test mode echoes it, it names the place where the cursor
  // already stands.
  const std::array<std::uint8_t, 4> answer = {
      kEsc, 'Y', static_cast<std::uint8_t>(term_row(t.state) + kAddressBias),
      static_cast<std::uint8_t>(term_col(t.state) + kAddressBias)};
  transmit_bytes(t, answer);
}

// The byte after ESC. Bytes not listed do nothing.
constexpr Entry kCommands[] = {
    {kEsc, [](const Terminal& t) { enter(t, vt52_state::escape); }},
    {'A', [](const Terminal& t) { cursor_up(t, 1); }},
    {'B', [](const Terminal& t) { cursor_down(t, 1); }},
    {'C', [](const Terminal& t) { cursor_right(t, 1); }},
    {'D', [](const Terminal& t) { cursor_left(t, 1); }},
    {'H', [](const Terminal& t) { cursor_home(t); }},
    {'I', [](const Terminal& t) { reverse_index(t); }},
    {'Y', [](const Terminal& t) { enter(t, vt52_state::address_row); }},
    {'J', [](const Terminal& t) { erase_in_display(t, 0); }},
    {'b', [](const Terminal& t) { erase_in_display(t, 1); }},
    {'E', [](const Terminal& t) { erase_in_display(t, 2); }},
    {'K', [](const Terminal& t) { erase_in_line(t, 0); }},
    {'o', [](const Terminal& t) { erase_in_line(t, 1); }},
    {'l', [](const Terminal& t) { erase_in_line(t, 2); }},
    {'L', [](const Terminal& t) { insert_lines(t, 1); }},
    {'M', [](const Terminal& t) { delete_lines(t, 1); }},
    {'N', [](const Terminal& t) { delete_characters(t, 1); }},
    {'@', [](const Terminal& t) { t.state.insert_mode = 1; }},
    {'O', [](const Terminal& t) { t.state.insert_mode = 0; }},
    {'p', [](const Terminal& t) { t.state.reverse_video = 1; }},
    {'q', [](const Terminal& t) { t.state.reverse_video = 0; }},
    {'v', [](const Terminal& t) { t.state.wrap_at_eol = 1; }},
    {'w', [](const Terminal& t) { t.state.wrap_at_eol = 0; }},
    {'t', [](const Terminal& t) { t.state.keypad_shifted = 1; }},
    {'u', [](const Terminal& t) { t.state.keypad_shifted = 0; }},
    {'=', [](const Terminal& t) { t.state.alternate_keypad = 1; }},
    {'>', [](const Terminal& t) { t.state.alternate_keypad = 0; }},
    {'}', [](const Terminal& t) { t.state.keys_locked = 1; }},
    {'{', [](const Terminal& t) { t.state.keys_locked = 0; }},
    {'j', [](const Terminal& t) { save_cursor(t); }},
    {'k', [](const Terminal& t) { restore_cursor(t, true); }},
    {'n', [](const Terminal& t) { report_cursor(t); }},
    {'Z',
     [](const Terminal& t) {
       transmit_bytes(t, std::array<std::uint8_t, 2>{kEsc, 'K'});
     }},
    {'i', [](const Terminal& t) { enter(t, vt52_state::report); }},
    {'x', [](const Terminal& t) { enter(t, vt52_state::set_mode); }},
    {'y', [](const Terminal& t) { enter(t, vt52_state::reset_mode); }},
    {'r', [](const Terminal& t) { enter(t, vt52_state::speed); }},
    {'.', [](const Terminal& t) { enter(t, vt52_state::tab); }},
    {'z', [](const Terminal& t) { reset_modes(t); }},
    {'#', [](const Terminal& t) { transmit_page(t); }},
    {'^', [](const Terminal& t) { transmit_line(t); }},
    {'_', [](const Terminal& t) { transmit_character(t); }},
    {']', [](const Terminal& t) { transmit_line25(t); }},
    {'\'', [](const Terminal& t) { print_screen(t); }},
    {'<', [](const Terminal& t) { t.current_terminal = kTerminalVt100; }},
};

// There is a slot for each byte value, so a received byte needs no range check. Slots without a
// command are null and must be tested before the call.
constexpr std::array<Command, 256> kCommandByByte = [] {
  std::array<Command, 256> table{};
  for (const Entry& e : kCommands) table[e.byte] = e.run;
  return table;
}();

void tab_command(const Terminal& t, std::uint8_t c) {
  // The byte after ESC . is used up whether or not it is one of these three; it is not displayed.
  switch (c) {
    case '8':
      set_tab(t);
      break;
    case '3':
      clear_all_tabs(t);
      break;
    case '0':
      clear_tab(t);
      break;
    default:
      break;
  }
}

}  // namespace

// Each state returns to normal before its command runs: an answer sent in test
// mode comes straight back through here and must find the interpreter ready.
void vt52_display(const Terminal& t, std::uint8_t c) {
  TerminalState& s = t.state;
  // The switch works on this copy because the field itself is reset on the next line. A command
  // that needs another byte, or an ESC, then stores its own state, and that one lasts until the
  // next call. After ESC < the field is left at 0, which the VT100 interpreter also reads as
  // normal.
  const std::uint8_t state = s.parser_state;
  s.parser_state = vt52_state::normal;
  switch (state) {
    case vt52_state::escape:
      if (Command run = kCommandByByte[c]) run(t);
      break;
    case vt52_state::address_row:
      if (c != kCan) {
        // The row waits in the record until the column byte arrives in a later call. A byte below
        // 32 gives a negative row: 30 becomes -2, stored as 0xFFFE, which is why the next state
        // reads it back as signed.
        s.esc_y_row = static_cast<std::uint16_t>(c - kAddressBias);
        s.parser_state = vt52_state::address_column;
      }
      break;
    case vt52_state::address_column:
      // Only now does the cursor move, with both coordinates at once: '$' and then ')' give row 4,
      // column 9. On CAN the stored row is simply not used.
      if (c != kCan) vt_place(t, s.esc_y_row.as_signed(), c - kAddressBias);
      break;
    case vt52_state::tab:
      tab_command(t, c);
      break;
    case vt52_state::speed:
      set_speed(t, vt52_speed_code(c));
      break;
    case vt52_state::set_mode:
      // '5' becomes mode 5. Bytes other than digits are not filtered here: ':' is passed on as 10.
      set_mode(t, c - '0', true);
      break;
    case vt52_state::reset_mode:
      set_mode(t, c - '0', false);
      break;
    case vt52_state::report:
      // Only '0' is answered. When test mode echoes the answer, this state meets its 'B' and sends
      // nothing, so the exchange ends there.
      if (c == '0') transmit_bytes(t, std::array<std::uint8_t, 4>{kEsc, 'i', 'B', '0'});
      break;
    default:
      if (c == kEsc) {
        s.parser_state = vt52_state::escape;
      } else {
        vt_output(t, c);
      }
      break;
  }
}

}  // namespace modem
