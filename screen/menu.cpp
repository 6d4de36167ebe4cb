/*
 * Draws each item as two pieces with opposite attributes, so that drawing the menu again with
 * another selection also unmarks the old one.
 */
#include "screen/menu.h"

#include <algorithm>

#include "screen/window_ops.h"

namespace screen {

void draw_menu(const Window& w, MenuItems items, std::uint16_t selected) {
  const std::uint8_t text = w.text_attribute();
  const std::uint8_t highlight = w.highlight_attribute();
  for (std::size_t i = 0; i < items.size(); ++i) {
    const bool chosen = i == selected;
    int row, column;
    if (w.full_screen()) {
      row = kFullMenuRow;
      column = static_cast<int>(10 * i);
    } else {
      WindowOrigin o = w.origin();
      row = o.row + kWorkTop + static_cast<int>(i);
      column = o.column + w.geometry.menu_column;
    }
    std::string_view item = items[i];
    // For an item shorter than two characters the bound keeps the second substr from throwing; its
    // name is then empty.
    std::size_t split = std::min<std::size_t>(2, item.size());
    write_text(w, item.substr(0, split), row, column, chosen ? text : highlight);
    write_text(w, item.substr(split), row, column + 2, chosen ? highlight : text);
  }
}

}  // namespace screen
