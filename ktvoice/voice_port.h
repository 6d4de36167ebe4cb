#pragma once
// KTVOICE's side of the serial port: it only ever sends. The port is the one
// `comm_port` names at each call: 1 is COM1, any other value COM2.
//
// A port with a carrier on at the pop-up carries a data call (KTMODEM's, on
// line or paused): for the rest of that pop-up, or until KTVOICE finds the
// carrier gone when it is asked to dial, nothing here touches the port.
#include <cstdint>
#include <string_view>

#include "pc/machine.h"

namespace voice {

// INT 14h initialisation at 300 baud, no parity, one stop bit, eight data
// bits, then the modem set-up: one-second commas and 255 seconds of waiting
// for a carrier, so that the modem keeps the line while the telephone rings.
// With the carrier on, none of it: the port is marked as in a data call.
void voice_port_reset(pc::Machine& m, std::uint16_t data_segment);

// Whether the pop-up leaves the port alone for a data call.
bool in_data_call(pc::Machine& m, std::uint16_t data_segment);

// Whether KTVOICE may dial: not while the data call found at the pop-up goes
// on; once it has ended, the port is reset first, as at a pop-up.
bool ready_to_dial(pc::Machine& m, std::uint16_t data_segment);

// Raises DTR and RTS, waits for the transmitter without a limit, sends.
// Nothing in a data call.
void voice_send(pc::Machine& m, std::uint16_t data_segment, std::string_view text);

// DTR and RTS off: the modem goes on hook. Nothing in a data call.
void voice_hang_up(pc::Machine& m, std::uint16_t data_segment);

}  // namespace voice
