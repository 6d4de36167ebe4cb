#pragma once
// The call time on the status line: minutes and seconds, hours in front from
// one hour on, redrawn only when the shown seconds change.
#include <array>
#include <cstdint>
#include <string_view>

#include "pc/le_types.h"
#include "screen/window.h"

namespace screen {

// "MM:SS", or "HH:MM:SS" from one hour on; each field is value / 10 and value
// mod 10 as digit characters.
std::string_view call_time_text(std::int32_t elapsed, std::array<char, 8>& buffer);

// elapsed = clock_seconds - call_start. Nothing happens when it equals
// shown_call_time; a negative value (the clock went back at midnight) restarts
// the count from clock_seconds. Writes at the status row's call-time column
// (row 24, column 61 in the full-screen view).
void show_call_time(const Window& w, pc::le32& call_start, pc::le32& shown_call_time,
                    std::int32_t clock_seconds);

}  // namespace screen
