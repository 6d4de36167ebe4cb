#pragma once
// The VT52 interpreter: the VT52 command set with the additional editing,
// mode, speed and reporting commands. One received byte per call.
#include <cstdint>

#include "ktmodem/terminal/terminal_display.h"

namespace modem {

// Values of `parser_state` while VT52 runs.
namespace vt52_state {
inline constexpr std::uint8_t normal = 0;
inline constexpr std::uint8_t escape = 1;
inline constexpr std::uint8_t address_row = 2;  // ESC Y
inline constexpr std::uint8_t address_column = 3;
inline constexpr std::uint8_t tab = 4;         // ESC .
inline constexpr std::uint8_t speed = 5;       // ESC r
inline constexpr std::uint8_t set_mode = 6;    // ESC x
inline constexpr std::uint8_t reset_mode = 7;  // ESC y
inline constexpr std::uint8_t report = 8;      // ESC i
}  // namespace vt52_state

void vt52_display(const Terminal& t, std::uint8_t c);

}  // namespace modem
