#pragma once
// What the pop-up screens look for in a key word: the scan code (high byte)
// of keys without a character, the character (low byte) of the others.
#include <cstdint>

namespace screen::key_codes {

// Scan codes.
inline constexpr std::uint8_t kF1 = 0x3B;
inline constexpr std::uint8_t kF2 = 0x3C;
inline constexpr std::uint8_t kF3 = 0x3D;
inline constexpr std::uint8_t kF4 = 0x3E;
inline constexpr std::uint8_t kF5 = 0x3F;
inline constexpr std::uint8_t kF6 = 0x40;
inline constexpr std::uint8_t kF7 = 0x41;
inline constexpr std::uint8_t kF8 = 0x42;
inline constexpr std::uint8_t kF9 = 0x43;
inline constexpr std::uint8_t kF10 = 0x44;
inline constexpr std::uint8_t kNumpadMinus = 0x4A;
inline constexpr std::uint8_t kNumpadPlus = 0x4E;
inline constexpr std::uint8_t kCtrlLeft = 0x73;
inline constexpr std::uint8_t kCtrlRight = 0x74;

// Characters.
inline constexpr std::uint8_t kCtrlC = 0x03;
inline constexpr std::uint8_t kCtrlE = 0x05;
inline constexpr std::uint8_t kBackspace = 0x08;
inline constexpr std::uint8_t kReturn = 0x0D;
inline constexpr std::uint8_t kEsc = 0x1B;

}  // namespace screen::key_codes
