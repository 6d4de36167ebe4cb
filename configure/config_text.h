#pragma once
// How the configurators read config.dwv: as a text file, each line up to a
// fixed number of characters, the line end counting as one.
#include <cstddef>
#include <string_view>
#include <vector>

namespace configure {

inline constexpr std::size_t kModemcfgLongestLine = 255;
inline constexpr std::size_t kVoicecfgLongestLine = 79;
inline constexpr std::size_t kValueLimit = 127;

// The lines of the text as read, line ends removed. The text ends at the first
// 1Ah byte; CR LF and a lone LF end a line, a lone CR is an ordinary byte. A
// line of more than longest_line characters gives its first longest_line; the
// rest of it, up to its line end, is skipped.
std::vector<std::string_view> config_line_parts(std::string_view file, std::size_t longest_line);

struct ConfigLineFields {
  bool has_key = false;     // false when the line holds fewer than two words
  std::string_view first;   // first blank-separated word
  std::string_view second;  // second word
  std::string_view value;   // from column 24, at most 127 characters
};

ConfigLineFields split_config_line(std::string_view line);

}  // namespace configure
