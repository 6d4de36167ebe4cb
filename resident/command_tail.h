#pragma once
// The resident programs' command-tail syntax: options in any order, each a
// letter (either case) immediately followed by "=" and a value; blanks and tabs
// before an option are skipped; the first error stops parsing.
#include <cstdint>
#include <functional>
#include <string_view>

namespace resident {

// Reads the value of one option from `tail` at `pos` (just after the "="),
// advancing pos past it. Returns false when the value is not accepted.
using OptionReader = std::function<bool(char letter, std::string_view tail, std::size_t& pos)>;

// Parses the whole tail; letters outside `letters` (lower case) are errors.
// Returns false at the first error.
bool parse_command_tail(std::string_view tail, std::string_view letters,
                        const OptionReader& read_value);

// i=: decimal digits accumulated as a 16-bit signed number (value * 10 + digit,
// wrapping), from 0.
std::int16_t read_decimal(std::string_view tail, std::size_t& pos);

}  // namespace resident
