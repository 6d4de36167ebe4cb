#pragma once
// Reads a typed or stored number the way the setup program's language does:
// blanks (space, tab, line feed) are skipped anywhere; a sign, digits with an
// optional point and an E or D exponent; &H hexadecimal, &O or & octal as
// 16-bit signed values. Anything else ends the number; no number reads as 0.
#include <string_view>

namespace setup {

float read_number(std::string_view text);

}  // namespace setup
