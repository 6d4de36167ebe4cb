#pragma once
// Keys on the pop-up screens: read through the BIOS (INT 16h function 00h,
// which the frame passes straight on during a pop-up), and the beep for a key
// a screen does not take.
#include <cstdint>

#include "pc/machine.h"

namespace screen {

// The key word: character in the low byte, scan code in the high byte.
std::uint16_t read_key(pc::Machine& m);
inline std::uint8_t key_character(std::uint16_t key) { return static_cast<std::uint8_t>(key); }
inline std::uint8_t key_scan_code(std::uint16_t key) { return static_cast<std::uint8_t>(key >> 8); }

// INT 16h function 01h: whether a key is waiting, without taking it.
bool key_waiting(pc::Machine& m);

// INT 10h teletype output of 07h.
void beep(pc::Machine& m);

}  // namespace screen
