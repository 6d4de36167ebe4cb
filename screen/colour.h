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
inline constexpr std::array<ColourPair, 6> colour_table = {
    {{0x0E, 0x60}, {0x0D, 0x50}, {0x0C, 0x40}, {0x0B, 0x30}, {0x0A, 0x20}, {0x09, 0x10}}};

inline constexpr std::uint8_t mono_text = 0x07;
inline constexpr std::uint8_t mono_highlight = 0x70;

// Rewrites the attribute bytes of an image: colour text <-> 07h, colour
// highlight <-> 70h (first matching rule wins; other values stay).
void convert_attributes(std::span<std::uint8_t> attributes, ColourPair pair);

// The c= choice of a resident program: pair 0-5 becomes the colour scheme and
// the attributes, and the stored window images go from monochrome to it once;
// pair -1 sets only the monochrome attributes; -2 is a choice not accepted
// (false, nothing changed). Data is the program's data segment with the
// colour fields and its tab and window images.
template <typename Data>
bool choose_colour_option(Data& d, int pair) {
  if (pair == -2) return false;
  if (pair < 0) {
    d.text_attribute = mono_text;
    d.highlight_attribute = mono_highlight;
    return true;
  }
  ColourPair p = colour_table[static_cast<std::size_t>(pair)];
  d.colour_scheme = static_cast<std::uint16_t>(pair);
  d.colour_text = p.text;
  d.colour_highlight = p.highlight;
  d.text_attribute = p.text;
  d.highlight_attribute = p.highlight;
  convert_attributes(std::span(d.tab_image).subspan(d.tab_image.size() / 2), p);
  convert_attributes(std::span(d.window_image).subspan(d.window_image.size() / 2), p);
  return true;
}

}  // namespace screen
