#pragma once
// A terminal cell as the PC shows it: one code page 437 character and one
// attribute byte. Colours are reduced to the 16 of the CGA (the 256 and 24-bit
// ones to the nearest), bold is the bright foreground, reverse swaps the two
// colours, and blink is the attribute's blink bit. The background keeps to the
// eight dark colours, since bit 7 is blink. On a monochrome adapter colours
// do not show: underline is the MDA underline attribute, bold the bright one,
// and reverse (or a cell drawn on a grey or bright background, as selection
// bars are) the reverse one.
#include <vterm.h>

#include <cstdint>

namespace pcterm {

enum class PcDisplay { colour, monochrome };

struct PcCell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = 0x07;
  bool operator==(const PcCell&) const = default;
};

PcCell pc_cell(const VTermScreenCell& cell, PcDisplay display);

// The CGA colour (0-15) nearest to a terminal colour; the default foreground is
// 7 and the default background 0.
std::uint8_t cga_colour(const VTermColor& colour);

// The code page 437 byte for a character: its own glyph, else a look-alike
// (a base letter for an accented one, light lines for heavy or rounded ones,
// straight quotes for curly ones), else '?'.
std::uint8_t cp437_for(char32_t c);

}  // namespace pcterm
