/*
 * Swaps attributes between monochrome and a colour pair in one pass, each byte changed at most
 * once, so both directions share it.
 */
#include "screen/colour.h"

namespace screen {

void convert_attributes(std::span<std::uint8_t> attributes, ColourPair pair) {
  for (std::uint8_t& a : attributes) {
    if (a == pair.text)
      a = mono_text;
    else if (a == pair.highlight)
      a = mono_highlight;
    else if (a == mono_highlight)
      a = pair.highlight;
    else if (a == mono_text)
      a = pair.text;
  }
}

}  // namespace screen
