#pragma once
// Colour pairs of the pop-up windows and the conversion of stored cell images
// between monochrome and a colour pair.
#include <array>
#include <cstdint>
#include <span>

namespace screen {

struct ColourPair {
  std::uint8_t text;
  std::uint8_t highlight;
};

// Pairs 0-5: yellow on brown, light magenta, light red, light cyan, light green,
// light blue.
inline constexpr std::array<ColourPair, 6> colour_table = {{
    {0x0E, 0x60}, {0x0D, 0x50}, {0x0C, 0x40}, {0x0B, 0x30}, {0x0A, 0x20}, {0x09, 0x10}}};

inline constexpr std::uint8_t mono_text = 0x07;
inline constexpr std::uint8_t mono_highlight = 0x70;

// Rewrites the attribute bytes of an image: colour text <-> 07h, colour
// highlight <-> 70h (first matching rule wins; other values stay).
void convert_attributes(std::span<std::uint8_t> attributes, ColourPair pair);

}  // namespace screen
