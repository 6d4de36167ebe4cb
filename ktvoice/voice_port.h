#pragma once
// KTVOICE's side of the serial port: it only ever sends. The port is the one
// `comm_port` names at each call: 1 is COM1, any other value COM2.
#include <cstdint>
#include <string_view>

#include "pc/machine.h"

namespace voice {

// INT 14h initialisation at 300 baud, no parity, one stop bit, eight data
// bits, then the modem set-up: one-second commas and 255 seconds of waiting
// for a carrier, so that the modem keeps the line while the telephone rings.
void voice_port_reset(pc::Machine& m, std::uint16_t data_segment);

// Raises DTR and RTS, waits for the transmitter without a limit, sends.
void voice_send(pc::Machine& m, std::uint16_t data_segment, std::string_view text);

// DTR and RTS off: the modem goes on hook.
void voice_hang_up(pc::Machine& m, std::uint16_t data_segment);

}  // namespace voice
