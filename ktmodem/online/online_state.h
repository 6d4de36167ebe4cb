#pragma once
// What on-line mode keeps between pop-ups: the display choices in effect, the
// flags of a paused call, and the terminal. It lives in KTMODEM's data segment
// for the life of the resident program.
#include <cstddef>
#include <cstdint>

#include "ktmodem/terminal/terminal_state.h"
#include "pc/le_types.h"

namespace modem {

// Values of `transfer_state`.
inline constexpr pc::u8 kTransferIdle = 0;
inline constexpr pc::u8 kTransferCapturing = 1;
inline constexpr pc::u8 kTransferSendingText = 2;
inline constexpr pc::u8 kTransferXmodemSend = 3;
inline constexpr pc::u8 kTransferXmodemReceive = 4;

// `last_entry` before any entry's display settings were made current.
inline constexpr pc::u8 kNoEntry = 0xFF;

struct OnlineState {
  pc::le16 current_menus_off;  // full screen: no menu line, title or message line
  pc::u8 echo_on;              // typed characters are also shown locally
  pc::le16 carrier_check_off;  // a missing carrier does not end on-line mode
  pc::u8 transfer_state;
  pc::le16 call_paused;       // F8: the next pop-up goes straight back on line
  pc::le16 resuming_call;     // on-line mode continues a paused call
  pc::le16 resumed_at_popup;  // started by the pop-up itself: ending the call closes the window too
  pc::le16 paused_full_screen;  // the call was paused in the full-screen view
  pc::u8 last_entry;            // entry whose display settings are current
  TerminalState terminal;
  // The ANSI terminal's emulator among the machine's program objects, 0 none
  // yet: the one state of the program kept outside this segment.
  pc::le16 ansi_emulator;
};

static_assert(alignof(OnlineState) == 1);
static_assert(offsetof(OnlineState, current_menus_off) == 0);
static_assert(offsetof(OnlineState, echo_on) == 2);
static_assert(offsetof(OnlineState, carrier_check_off) == 3);
static_assert(offsetof(OnlineState, transfer_state) == 5);
static_assert(offsetof(OnlineState, call_paused) == 6);
static_assert(offsetof(OnlineState, resuming_call) == 8);
static_assert(offsetof(OnlineState, resumed_at_popup) == 10);
static_assert(offsetof(OnlineState, paused_full_screen) == 12);
static_assert(offsetof(OnlineState, last_entry) == 14);
static_assert(offsetof(OnlineState, terminal) == 15);
static_assert(offsetof(OnlineState, ansi_emulator) == 15 + sizeof(TerminalState));
static_assert(sizeof(OnlineState) == 17 + sizeof(TerminalState));

// The record as the program image holds it at load time.
inline constexpr OnlineState initial_online_state() {
  OnlineState s{};
  s.last_entry = kNoEntry;
  s.terminal = initial_terminal_state();
  return s;
}

}  // namespace modem
