#pragma once
// The VT100 interpreter: a subset of the VT100/ANSI control sequences with the
// additional mode, speed and transmit commands. No scrolling regions and no
// character sets: the scrolled area is always the whole terminal.
#include <cstdint>

#include "ktmodem/terminal/terminal_display.h"

namespace modem {

// Values of `parser_state` while VT100 runs.
namespace vt100_state {
inline constexpr std::uint8_t normal = 0;
inline constexpr std::uint8_t escape = 1;
inline constexpr std::uint8_t control_sequence = 2;  // after ESC [
inline constexpr std::uint8_t character_set = 3;     // after ESC ( or ESC )
}  // namespace vt100_state

void vt100_display(const Terminal& t, std::uint8_t c);

}  // namespace modem
