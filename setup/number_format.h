#pragma once
// The number forms of config.dwv.
#include <cstdint>
#include <string>

namespace setup {

// One digit: the nearest whole number 0..9 as one digit; anything else "%"
// followed by its signed digits ("%10", "%-1").
std::string format_digit_field(float value);

// Sign position ("-" or blank), the number with at most 7 significant digits
// (".5", "15", "1E+07"), then one blank.
std::string format_free_number(float value);

// As format_free_number without the trailing blank.
std::string format_cycle_number(float value);

// Whether modemcfg and voicecfg get the value's whole part back from its free
// or cycle number: they read the digits from column 24 on, past the sign
// position, into 16 bits, and keep `unread` when no digit stands there. A
// negative value, an exponent form or one past 65535 gives another number.
bool configurators_read_whole_part(float value, std::uint16_t unread);

}  // namespace setup
