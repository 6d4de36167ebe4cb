#pragma once
// The telephone number at the application's cursor, read from its screen at
// pop-up time before any window is open.
#include <cstdint>

#include "screen/window.h"

namespace screen {

inline constexpr int kCaptureLimit = 15;

// Digits and "#", "*", "-", "(", ")"; a single blank may stand inside a number.
bool is_number_character(std::uint8_t c);

// Looks at the row of the cursor the application had at activation: from the
// cursor (or the cell left of it) back to the number's start, then right, up
// to 15 number characters, blanks dropped, never past the row's last column
// (79, or 39 on a 40-column screen). When a number
// is found it replaces the NUL-terminated text at number_offset of the data
// segment and true is returned; otherwise that text is left as it was.
bool capture_number(const Window& w, std::uint16_t number_offset);

}  // namespace screen
