// The window's areas: texts, clears, the cursor, the work area's cells.
#include <algorithm>

#include "screen/window_ops.h"

namespace screen {

Rectangle work_rectangle(const Window& w) {
  if (w.full_screen()) return {0, 0, kFullWorkLast, kScreenColumns - 1};
  WindowOrigin o = w.origin();
  return {o.row + kWorkTop, o.column + 1, o.row + kWorkTop + kWorkRows - 1,
          o.column + w.geometry.work_width};
}

Rectangle status_rectangle(const Window& w) {
  if (w.full_screen()) return {kFullStatusRow, 0, kFullStatusRow, kScreenColumns - 1};
  WindowOrigin o = w.origin();
  return {o.row + kStatusRow, o.column + 1, o.row + kStatusRow, o.column + w.geometry.status_last};
}

// Six columns wide: the two-character label and the four-character name.
Rectangle menu_rectangle(const Window& w) {
  if (w.full_screen()) return {kFullMenuRow, 0, kFullMenuRow, kScreenColumns - 1};
  WindowOrigin o = w.origin();
  return {o.row + kWorkTop, o.column + w.geometry.menu_column, o.row + w.geometry.menu_last_row,
          o.column + w.geometry.menu_column + 5};
}

// Has no full-screen case; clear_title tests for that view before it asks.
Rectangle title_rectangle(const Window& w) {
  WindowOrigin o = w.origin();
  return {o.row + kTitleRow, o.column + 1, o.row + kTitleRow, o.column + w.geometry.title_last};
}

void window_text(const Window& w, std::string_view text, int row, int column) {
  if (w.full_screen()) {
    write_text(w, text, row, column, w.text_attribute());
    return;
  }
  WindowOrigin o = w.origin();
  write_text(w, text, o.row + kWorkTop + row, o.column + 1 + column, w.text_attribute());
}

void set_title(const Window& w, std::string_view text) {
  if (w.full_screen()) return;
  WindowOrigin o = w.origin();
  write_text(w, text, o.row + kTitleRow, o.column + kTitleTextColumn, w.text_attribute());
}

// The full-screen status line starts at column 0 in the highlight attribute, the small window's in
// the text attribute.
void set_status(const Window& w, std::string_view text) {
  if (w.full_screen()) {
    write_text(w, text, kFullStatusRow, 0, w.highlight_attribute());
    return;
  }
  WindowOrigin o = w.origin();
  write_text(w, text, o.row + kStatusRow, o.column + kStatusTextColumn, w.text_attribute());
}

// Unlike window_text, this counts from the tab's corner: the cell window_text calls 0, 0 is row 3,
// column 1 here.
void window_cursor(const Window& w, int row, int column) {
  if (w.full_screen()) {
    set_cursor(w, row, column);
    return;
  }
  WindowOrigin o = w.origin();
  set_cursor(w, o.row + row, o.column + column);
}

void clear_title(const Window& w) {
  if (!w.full_screen()) clear_rectangle(w, title_rectangle(w));
}
void clear_work_area(const Window& w) { clear_rectangle(w, work_rectangle(w)); }
void clear_status_line(const Window& w) { clear_rectangle(w, status_rectangle(w)); }
void clear_menu_column(const Window& w) { clear_rectangle(w, menu_rectangle(w)); }

void clear_window_areas(const Window& w) {
  clear_title(w);
  clear_work_area(w);
  clear_menu_column(w);
  clear_status_line(w);
}

void save_work_area(const Window& w) {
  WindowOrigin o = w.origin();
  swap_rectangle(w, w.content_image(),
                 {o.row + kWorkTop, o.column + 1, o.row + kWorkTop + kWorkRows - 1,
                  o.column + w.geometry.work_width});
}

std::uint8_t window_read_char(const Window& w, int row, int column) {
  if (w.full_screen()) return read_char(w, row, column);
  WindowOrigin o = w.origin();
  return read_char(w, o.row + kWorkTop + row, o.column + 1 + column);
}

// Undoes the marks of toggle_cell_highlight over the whole area; characters stay, and only cells
// whose attribute differs are written.
void reset_work_area_attributes(const Window& w) {
  Rectangle r = work_rectangle(w);
  // The full-screen view keeps its menu line.
  if (w.full_screen()) r.bottom = kFullMenuRow - 1;
  const std::uint8_t text = w.text_attribute();
  for (int row = r.top; row <= r.bottom; ++row)
    for (int column = r.left; column <= r.right; ++column)
      if (read_attribute(w, row, column) != text) write_attribute(w, row, column, text);
}

void toggle_cell_highlight(const Window& w, int row, int column) {
  if (!w.full_screen()) {
    WindowOrigin o = w.origin();
    row += o.row + kWorkTop;
    column += o.column + 1;
  }
  const std::uint8_t text = w.text_attribute();
  write_attribute(w, row, column,
                  read_attribute(w, row, column) == text ? w.highlight_attribute() : text);
}

}  // namespace screen
