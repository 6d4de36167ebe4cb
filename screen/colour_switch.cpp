// CTRL C: colour on or off. The window is swapped out so that its whole
// contents, drawn or stored, take the new attributes at once.
#include "screen/colour.h"
#include "screen/window_ops.h"

namespace screen {

namespace {

// Exchanges the screen with the stored images of the current view. A second call undoes the first,
// provided the view and the window's position are the same both times.
void swap_view(const Window& w) {
  if (w.full_screen()) {
    swap_rectangle(w, w.full_image(), kWholeScreen);
    return;
  }
  swap_rectangle(w, w.tab_image(), tab_rectangle(w));
  swap_rectangle(w, w.window_image(), frame_rectangle(w));
}

// Images keep all characters first, so the attributes are the second half.
std::span<std::uint8_t> attribute_half(std::span<std::uint8_t> image) {
  return image.subspan(image.size() / 2);
}

}  // namespace

void switch_colour(const Window& w) {
  const WindowFields& f = w.fields;
  const bool colour_off = w.text_attribute() == mono_text;
  // Turning colour on moves to the next scheme, with 5 going round to 0. Turning it off leaves the
  // scheme alone, so that the pair read below is the one the cells are drawn in.
  if (colour_off) {
    std::uint16_t scheme =
        static_cast<std::uint16_t>((w.word(f.colour_scheme) + 1) % colour_table.size());
    w.word(f.colour_scheme) = scheme;
    w.word(f.colour_text) = colour_table[scheme].text;
    w.word(f.colour_highlight) = colour_table[scheme].highlight;
  }
  const ColourPair pair = {static_cast<std::uint8_t>(w.word(f.colour_text)),
                           static_cast<std::uint8_t>(w.word(f.colour_highlight))};
  // From here until the second swap the images hold what the window showed, so converting them
  // reaches every cell of it.
  swap_view(w);
  convert_attributes(attribute_half(w.window_image()), pair);
  convert_attributes(attribute_half(w.tab_image()), pair);
  if (w.full_screen()) convert_attributes(attribute_half(w.full_image()), pair);
  w.word(f.text_attribute) = colour_off ? pair.text : mono_text;
  w.word(f.highlight_attribute) = colour_off ? pair.highlight : mono_highlight;
  swap_view(w);
}

}  // namespace screen
