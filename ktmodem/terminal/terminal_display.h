#pragma once
// The terminal's display side: term_display for every received byte, the DUMB
// display, and the cursor, character-output and screen operations the VT52
// and VT100 interpreters are built from. All state is in TerminalState and
// `current_terminal`; everything drawn or sent goes through the TerminalScreen.
#include <cstdint>
#include <optional>
#include <span>

#include "ktmodem/terminal/terminal_screen.h"
#include "ktmodem/terminal/terminal_state.h"
#include "pc/le_types.h"

namespace modem {

struct AnsiHome;

struct Terminal {
  TerminalState& state;
  pc::le16& current_terminal;  // the interpreters switch it between VT52 and VT100
  TerminalScreen& screen;
  // Where the ANSI type's emulator is kept; without one ANSI shows as DUMB.
  AnsiHome* ansi = nullptr;
};

// One received byte: the VT52 or VT100 interpreter in the full-screen view,
// the ANSI terminal in either view, the DUMB display otherwise. The hardware
// cursor follows the terminal cursor.
void term_display(const Terminal& t, std::uint8_t c);
// A run of received bytes, as term_display of each; the ANSI terminal takes
// them at once.
void term_display_bytes(const Terminal& t, std::span<const std::uint8_t> bytes);
bool ansi_in_use(const Terminal& t);

void dumb_display(const Terminal& t, std::uint8_t c);

// Brings the cursor back inside the interpreters' area; true when an edge was hit.
bool vt_clamp(const Terminal& t);
// A byte in the interpreters' normal state: control characters and text.
void vt_output(const Terminal& t, std::uint8_t c);
// Direct cursor address (rows and columns from 0), then clamp.
void vt_place(const Terminal& t, int row, int column);

void cursor_up(const Terminal& t, unsigned n);
void cursor_down(const Terminal& t, unsigned n);
void cursor_right(const Terminal& t, unsigned n);
void cursor_left(const Terminal& t, unsigned n);
void cursor_home(const Terminal& t);
void save_cursor(const Terminal& t);
// VT52 restores and clamps; VT100 restores as saved.
void restore_cursor(const Terminal& t, bool clamp);
void index(const Terminal& t);
void reverse_index(const Terminal& t);
// Modes 0, 1, 2; other values do nothing.
void erase_in_display(const Terminal& t, unsigned mode);
void erase_in_line(const Terminal& t, unsigned mode);
void insert_lines(const Terminal& t, unsigned n);
void delete_lines(const Terminal& t, unsigned n);
void insert_characters(const Terminal& t, unsigned n);
void delete_characters(const Terminal& t, unsigned n);
void back_tab(const Terminal& t, unsigned n);
void set_tab(const Terminal& t);
void clear_tab(const Terminal& t);
void clear_all_tabs(const Terminal& t);
void reset_modes(const Terminal& t);
// k = 1-9; the values without a mode do nothing.
void set_mode(const Terminal& t, int k, bool on);

void transmit_page(const Terminal& t);
void transmit_line(const Terminal& t);
void transmit_character(const Terminal& t);
void transmit_line25(const Terminal& t);
// Every byte is taken before the first goes out: in test mode each comes back
// into the terminal and may change what was to be sent.
void transmit_bytes(const Terminal& t, std::span<const std::uint8_t> bytes);

// The speed codes of the VT52 letter after ESC r and of the VT100 parameter of
// CSI w; none for the selectors that leave the speed unchanged.
std::optional<std::uint8_t> vt52_speed_code(std::uint8_t letter);
std::optional<std::uint8_t> vt100_speed_code(std::uint16_t selector);
void set_speed(const Terminal& t, std::optional<std::uint8_t> speed_code);
void print_screen(const Terminal& t);

}  // namespace modem
