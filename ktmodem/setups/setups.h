#pragma once
// The communications setup ("SETUP C": speed, parity, break, test mode,
// XON/XOFF) and the display setup ("SETUP D": full or mini screen, menu line,
// terminal type, local echo, automatic line feed), over the pop-up window or
// the full-screen view. What they change lives in memory only.
#include <cstdint>

#include "pc/machine.h"

namespace modem {

// Returns when Esc is pressed, with a break sent meanwhile ended. The new
// speed and line codes are the caller's to apply: on line the port is opened
// again with them.
void comm_setup(pc::Machine& m, std::uint16_t data_segment);

// Returns 1 when the user asked for the other screen mode (F2 pressed an odd
// number of times), else 0.
std::uint16_t display_setup(pc::Machine& m, std::uint16_t data_segment);

}  // namespace modem
