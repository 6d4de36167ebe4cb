#pragma once
// PC key words to the bytes an xterm sends for the same keys: arrows, HOME,
// END, PGUP, PGDN, INS and DEL alone and with CTRL or ALT, F1-F12 with SHIFT,
// CTRL and ALT, SHIFT-TAB, ALT and a letter, digit or sign as ESC and that
// character, BACKSPACE as 7Fh (CTRL-BACKSPACE 08h), the keypad's digits and
// signs in the keypad mode the program chose, and characters as UTF-8.
// The terminal's encoder does the modes (cursor keys, keypad, newline).
#include <cstdint>

#include "pcterm/cell_terminal.h"

namespace pcterm {

enum class KeyOutcome {
  sent,
  dropped,     // no key to a Linux program: the dummy key a pop-up leaves, unknown words
  ctrl_break,  // CTRL-BREAK (word 0000h): the PC's way to stop a program
};

KeyOutcome send_key(CellTerminal& terminal, std::uint16_t key_word);

}  // namespace pcterm
