#pragma once
// The framed start-up banner both resident programs print: lines 42 characters
// wide in code page 437 box characters, each stored with DOS's "$" terminator.
#include <cstdint>
#include <string>
#include <string_view>

namespace resident {

inline constexpr std::size_t kBannerWidth = 42;

// "╔" + n × "═" + text + m × "═" + "╗" (top) or with ╚ ╝ (bottom).
std::string banner_top(std::size_t left, std::string_view text, std::size_t right);
std::string banner_bottom(std::size_t left, std::string_view text, std::size_t right);
// "║" + text padded to 40 + "║".
std::string banner_middle(std::string_view text);

}  // namespace resident
