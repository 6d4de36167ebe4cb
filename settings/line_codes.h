#pragma once
// Encodings of the modem block's line and speed codes (bits of the BIOS serial
// parameter byte) and of its terminal types.
#include <array>
#include <cstdint>

#include "pc/le_types.h"

namespace settings {

inline constexpr pc::u8 kLineCodeNoParity = 0x03;    // 8 data bits, no parity, 1 stop bit
inline constexpr pc::u8 kLineCodeOddParity = 0x0A;   // 7 data bits, odd parity, 1 stop bit
inline constexpr pc::u8 kLineCodeEvenParity = 0x1A;  // 7 data bits, even parity, 1 stop bit

inline constexpr pc::u8 kSpeedCodeAuto = 0xFF;  // take the speed from the connect result

struct SpeedCode {
  std::uint16_t baud;
  pc::u8 code;
};

inline constexpr std::array<SpeedCode, 8> kSpeedCodes{{
    {110, 0x00},
    {150, 0x20},
    {300, 0x40},
    {600, 0x60},
    {1200, 0x80},
    {2400, 0xA0},
    {4800, 0xC0},
    {9600, 0xE0},
}};

inline constexpr std::uint16_t kTerminalDumb = 0;
inline constexpr std::uint16_t kTerminalVt52 = 1;
inline constexpr std::uint16_t kTerminalVt100 = 2;
inline constexpr std::uint16_t kTerminalAnsi = 3;

}  // namespace settings
