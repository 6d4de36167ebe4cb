// Opening, closing and moving the window, and the switch between its views.
#include "screen/window_ops.h"

#include <algorithm>

namespace screen {

namespace {

constexpr std::uint8_t kDoubleTopLeft = 0xC9;
constexpr std::uint8_t kDoubleHorizontal = 0xCD;
constexpr std::uint8_t kDoubleTopRight = 0xBB;
constexpr std::uint8_t kDoubleVertical = 0xBA;

// The tab's top row and left edge from the template, the first title cell
// empty, every attribute the text attribute; the rest of the title stays.
void reset_tab(const Window& w) {
  std::span<std::uint8_t> tab = w.tab_image();
  const int width = w.geometry.tab_width;
  const std::size_t cells = static_cast<std::size_t>(width) * kTabRows;
  tab[0] = kDoubleTopLeft;
  std::fill(tab.begin() + 1, tab.begin() + width - 1, kDoubleHorizontal);
  tab[width - 1] = kDoubleTopRight;
  tab[width] = kDoubleVertical;
  tab[width + 1] = 0;
  std::fill(tab.begin() + static_cast<std::ptrdiff_t>(cells), tab.end(), w.text_attribute());
}

void swap_small(const Window& w) {
  swap_rectangle(w, w.tab_image(), tab_rectangle(w));
  swap_rectangle(w, w.window_image(), frame_rectangle(w));
}

void swap_full(const Window& w) { swap_rectangle(w, w.full_image(), kWholeScreen); }

}  // namespace

Rectangle tab_rectangle(const Window& w) {
  WindowOrigin o = w.origin();
  return {o.row, o.column, o.row + kTabRows - 1, o.column + w.geometry.tab_width - 1};
}

Rectangle frame_rectangle(const Window& w) {
  WindowOrigin o = w.origin();
  return {o.row + kTabRows, o.column, o.row + kTabRows + kFrameRows - 1,
          o.column + w.geometry.width - 1};
}

void open_window(const Window& w) {
  if (w.full_screen()) {
    swap_full(w);
    return;
  }
  reset_tab(w);
  swap_small(w);
}

void close_window(const Window& w) {
  if (w.full_screen()) {
    swap_full(w);
    return;
  }
  clear_window_areas(w);
  swap_small(w);
}

void move_window(const Window& w, std::uint16_t position) {
  if (w.full_screen()) return;
  swap_small(w);
  w.word(w.fields.window_position) = static_cast<std::uint16_t>(position & 3);
  reset_tab(w);
  swap_small(w);
}

// The application's screen is whole between the two swaps in either order.
void show_small_window(const Window& w) {
  swap_full(w);
  swap_small(w);
}

void show_full_screen(const Window& w) {
  swap_small(w);
  swap_full(w);
}

}  // namespace screen
