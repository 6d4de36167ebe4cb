#pragma once
// The number forms of config.dwv.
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

}  // namespace setup
