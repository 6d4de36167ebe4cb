#pragma once
// Time as both resident programs read it: the BIOS time-of-day tick count
// (INT 1Ah), in whole seconds.
#include <cstdint>

#include "pc/bios/bios_data.h"
#include "pc/machine.h"

namespace resident {

// INT 1Ah function 00h: ticks since midnight, CX high and DX low.
std::uint32_t bios_ticks(pc::Machine& m);

// Seconds since midnight: the full 32-bit tick count × 10 / 182.
std::int32_t clock_seconds(pc::Machine& m);

// clock_seconds runs from 0 to this less one in a day.
inline constexpr std::int32_t kClockSecondsPerDay = static_cast<std::int32_t>(
    (pc::bda::ticks_per_day - 1) * 10 / pc::bda::ticks_per_ten_seconds + 1);

// Time from start to now, both read less than a day apart: the count goes
// back to zero at midnight.
std::int32_t seconds_between(std::int32_t start, std::int32_t now);
std::uint32_t ticks_between(std::uint32_t start, std::uint32_t now);

// Waits n seconds of ticks, counted 18 to the second, across midnight too.
// n <= 0 returns at once.
void wait_seconds(pc::Machine& m, std::int16_t n);

}  // namespace resident
