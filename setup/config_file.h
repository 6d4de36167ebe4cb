#pragma once
// Fixed facts of config.dwv shared by its writer, its readers and the configurators.
#include <cstddef>
#include <string_view>

namespace setup {

inline constexpr std::string_view kConfigFileName = "config.dwv";
inline constexpr char kEndOfFile = '\x1A';
inline constexpr std::string_view kLineEnd = "\r\n";
// The value of every line starts at column 24, after this many characters.
inline constexpr std::size_t kValueColumn = 23;

}  // namespace setup
