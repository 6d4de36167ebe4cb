#pragma once
// The terminal's keyboard side: in VT52 and VT100 mode the PC keys that a
// VT52 or VT100 keyboard has are turned into the byte sequences that terminal
// would send, delivered one key word at a time (character low, scan code 0).
#include <cstdint>
#include <string_view>

#include "ktmodem/terminal/terminal_state.h"

namespace modem {

// Where keystrokes come from: the BIOS keyboard service.
class TerminalKeys {
 public:
  virtual ~TerminalKeys() = default;
  // A key waits in the keyboard buffer (INT 16h function 01h).
  virtual bool key_waiting() = 0;
  // The next key word, waiting for one (INT 16h function 00h).
  virtual std::uint16_t read_key() = 0;
};

bool term_key_ready(const TerminalState& s, std::uint16_t current_terminal, TerminalKeys& keys);
// DUMB: the key as read. VT52/VT100: the rest of a translated key's sequence
// first; a translated key gives its first byte and leaves the rest in
// `key_sequence`; any other key word comes back unchanged.
std::uint16_t term_read_key(TerminalState& s, std::uint16_t current_terminal, TerminalKeys& keys);

// What a key sends in the current modes; empty when it is not translated.
std::string_view key_translation(const TerminalState& s, std::uint16_t current_terminal,
                                 std::uint16_t key);

}  // namespace modem
