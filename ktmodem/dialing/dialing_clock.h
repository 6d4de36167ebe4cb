#pragma once
// The dialer's clock: whole seconds since midnight by the BIOS tick count.
#include <cstdint>

#include "pc/bios/bios_data.h"
#include "pc/machine.h"

namespace modem {

// INT 1Ah function 00h: ticks since midnight, CX high and DX low.
std::uint32_t bios_ticks(pc::Machine& m);

// The full 32-bit tick count × 10 / 182.
std::int32_t clock_seconds(pc::Machine& m);

// clock_seconds runs from 0 to this less one in a day.
inline constexpr std::int32_t kClockSecondsPerDay =
    static_cast<std::int32_t>((pc::bda::ticks_per_day - 1) * 10 / 182 + 1);

// Time from start to now, both read from the clock less than a day apart: the
// count goes back to zero at midnight.
std::int32_t seconds_between(std::int32_t start, std::int32_t now);
std::uint32_t ticks_between(std::uint32_t start, std::uint32_t now);

}  // namespace modem
