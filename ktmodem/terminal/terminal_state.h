#pragma once
// The terminal's one state record: cursor, interpreter state, tab marks and the
// modes the remote sets. It lives in KTMODEM's data segment for the life of the
// resident program; only the cursor is reset at the start of each call.
#include <array>
#include <cstddef>
#include <cstdint>

#include "pc/le_types.h"

namespace modem {

// Values of `current_terminal`.
inline constexpr std::uint16_t kTerminalDumb = 0;
inline constexpr std::uint16_t kTerminalVt52 = 1;
inline constexpr std::uint16_t kTerminalVt100 = 2;
inline constexpr std::uint16_t kTerminalAnsi = 3;  // libvterm (ansi_terminal.h)

inline constexpr int kTabColumns = 80;
inline constexpr int kCsiParamCount = 10;

struct TerminalPosition {
  pc::le16 row;  // signed
  pc::le16 column;
};

struct TerminalState {
  pc::le16 term_row;                          // signed
  pc::le16 term_col;                          // signed
  pc::u8 parser_state;                        // 0 normal; the other values are the interpreter's
  std::array<pc::u8, kTabColumns> tab_stops;  // nonzero: column marked
  TerminalPosition saved_position;
  std::array<pc::le16, kCsiParamCount> csi_params;
  pc::le16 csi_index;    // 0-9
  pc::le16 csi_private;  // '?', '>' or 0
  pc::le16 esc_y_row;    // signed
  pc::le16 hash_seen;
  pc::le16 key_sequence;  // position in the key texts (terminal_keys.h); 0 empty
  pc::u8 auto_linefeed;
  pc::u8 auto_cr;
  pc::u8 alternate_keypad;
  pc::u8 keypad_shifted;
  pc::u8 wrap_at_eol;
  pc::u8 insert_mode;
  pc::u8 line25_enabled;
  pc::u8 reverse_video;
  pc::u8 keys_locked;
  pc::u8 direct_addressed;
};

static_assert(alignof(TerminalState) == 1);
static_assert(offsetof(TerminalState, term_row) == 0);
static_assert(offsetof(TerminalState, term_col) == 2);
static_assert(offsetof(TerminalState, parser_state) == 4);
static_assert(offsetof(TerminalState, tab_stops) == 5);
static_assert(offsetof(TerminalState, saved_position) == 85);
static_assert(offsetof(TerminalState, saved_position) + offsetof(TerminalPosition, column) == 87);
static_assert(offsetof(TerminalState, csi_params) == 89);
static_assert(offsetof(TerminalState, csi_index) == 109);
static_assert(offsetof(TerminalState, csi_private) == 111);
static_assert(offsetof(TerminalState, esc_y_row) == 113);
static_assert(offsetof(TerminalState, hash_seen) == 115);
static_assert(offsetof(TerminalState, key_sequence) == 117);
static_assert(offsetof(TerminalState, auto_linefeed) == 119);
static_assert(offsetof(TerminalState, auto_cr) == 120);
static_assert(offsetof(TerminalState, alternate_keypad) == 121);
static_assert(offsetof(TerminalState, keypad_shifted) == 122);
static_assert(offsetof(TerminalState, wrap_at_eol) == 123);
static_assert(offsetof(TerminalState, insert_mode) == 124);
static_assert(offsetof(TerminalState, line25_enabled) == 125);
static_assert(offsetof(TerminalState, reverse_video) == 126);
static_assert(offsetof(TerminalState, keys_locked) == 127);
static_assert(offsetof(TerminalState, direct_addressed) == 128);
static_assert(sizeof(TerminalState) == 129);

// The record as the program image holds it at load time: cursor at 0, 0, all
// modes off, tab marks every eight columns from column 7.
inline constexpr TerminalState initial_terminal_state() {
  TerminalState s{};
  for (int c = 7; c < kTabColumns; c += 8) s.tab_stops[static_cast<std::size_t>(c)] = 1;
  return s;
}

}  // namespace modem
