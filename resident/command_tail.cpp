/*
 * Walks the tail with one position shared with the caller's value reader, which must leave it just
 * past the value, because the next option is looked for there.
 */
#include "resident/command_tail.h"

namespace resident {

bool parse_command_tail(std::string_view tail, std::string_view letters,
                        const OptionReader& read_value) {
  std::size_t pos = 0;
  for (;;) {
    while (pos < tail.size() && (tail[pos] == ' ' || tail[pos] == '\t')) ++pos;
    if (pos >= tail.size()) return true;
    char letter = tail[pos];
    if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
    if (letters.find(letter) == std::string_view::npos) return false;
    ++pos;
    if (pos >= tail.size() || tail[pos] != '=') return false;
    ++pos;
    if (!read_value(letter, tail, pos)) return false;
  }
}

std::int16_t read_decimal(std::string_view tail, std::size_t& pos) {
  std::uint16_t value = 0;
  while (pos < tail.size() && tail[pos] >= '0' && tail[pos] <= '9') {
    value = static_cast<std::uint16_t>(value * 10u + static_cast<unsigned>(tail[pos] - '0'));
    ++pos;
  }
  // 40000 comes back as -25536. Without a digit the result is 0 and pos stays put.
  return static_cast<std::int16_t>(value);
}

}  // namespace resident
