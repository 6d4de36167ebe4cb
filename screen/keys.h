#pragma once
// Keys on the pop-up screens: read through the BIOS (INT 16h function 00h,
// which the frame passes straight on during a pop-up), a key picked out of
// those typed ahead, and the beep for a key a screen does not take.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "pc/machine.h"

namespace screen {

// The key word: character in the low byte, scan code in the high byte.
std::uint16_t read_key(pc::Machine& m);
inline std::uint8_t key_character(std::uint16_t key) { return static_cast<std::uint8_t>(key); }
inline std::uint8_t key_scan_code(std::uint16_t key) { return static_cast<std::uint8_t>(key >> 8); }

// INT 16h function 01h: whether a key is waiting, without taking it.
bool key_waiting(pc::Machine& m);

// The first key typed ahead in the BIOS keyboard buffer for which `wanted`
// holds, taken out of it; None when no such key waits. The keys after it
// stay. The keys before it stay too, unless `keys_before` is given: then they
// are taken out with it and handed over there, oldest first, for
// put_keys_back.
std::optional<std::uint16_t> take_typed_key(pc::Machine& m,
                                            const std::function<bool(std::uint16_t)>& wanted,
                                            std::vector<std::uint16_t>* keys_before = nullptr);

// Puts keys back at the front of the BIOS keyboard buffer, in order, before
// those typed since; as many as there is room for.
void put_keys_back(pc::Machine& m, const std::vector<std::uint16_t>& keys);

// INT 10h teletype output of 07h.
void beep(pc::Machine& m);

}  // namespace screen
