#pragma once
// The options both resident programs take in the same way: c= (a colour pair
// or monochrome), i= (the invocation scan code) and l= (top or bottom).
#include <optional>
#include <string_view>

#include "resident/startup.h"
#include "screen/colour.h"

namespace screen {

// Maps c='s character to a pair 0-5, -1 for monochrome, -2 when not accepted;
// the two programs accept different letters.
using ColourChoice = int (*)(char);

// Reads the value of a shared option; nullopt when `letter` is not one of them,
// else whether the value was accepted.
template <typename Data>
std::optional<bool> read_shared_option(Data& d, char letter, std::string_view tail, std::size_t& pos,
                                       ColourChoice colour_choice) {
  switch (letter) {
    case 'c': {
      int pair = pos < tail.size() ? colour_choice(tail[pos++]) : -2;
      if (pair == -2) return false;
      choose_colour_option(d, pair);
      return true;
    }
    case 'i': {
      std::uint16_t scan = 0;
      if (!resident::read_scan_code_option(tail, pos, scan)) return false;
      d.invocation_scan_code = scan;
      return true;
    }
    case 'l': {
      std::uint16_t position = 0;
      if (!resident::read_position_option(tail, pos, position)) return false;
      d.window_position = position;
      return true;
    }
    default:
      return std::nullopt;
  }
}

}  // namespace screen
