#pragma once
// The dialer's clock: whole seconds since midnight by the BIOS tick count,
// as both resident programs read it.
#include "resident/bios_clock.h"

namespace modem {

using resident::bios_ticks;
using resident::clock_seconds;
using resident::kClockSecondsPerDay;
using resident::seconds_between;
using resident::ticks_between;

}  // namespace modem
