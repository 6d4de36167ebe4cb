#pragma once
// Window operations. Coordinates are relative to the window: work-area rows
// and columns for texts, window rows and columns (from the tab's top-left
// corner) for the cursor. In the full-screen view the same calls address the
// whole screen: work area rows 0-23, menu line 23, status line 24, no title.
#include <cstdint>
#include <string_view>

#include "screen/cells.h"
#include "screen/window.h"

namespace screen {

// Swaps the window in over the application: the full image in the full-screen
// view, else the tab (reset first) and the frame.
void open_window(const Window& w);
// Clears the areas so that the images keep an empty frame, then swaps out.
void close_window(const Window& w);
// Small window only: out at the old position, in at the new; contents kept.
void move_window(const Window& w, std::uint16_t position);
// Between the views; the caller sets or clears `full_screen`.
void show_small_window(const Window& w);
void show_full_screen(const Window& w);

void window_text(const Window& w, std::string_view text, int row, int column);
void set_title(const Window& w, std::string_view text);
void set_status(const Window& w, std::string_view text);
void window_cursor(const Window& w, int row, int column);

void clear_title(const Window& w);
void clear_work_area(const Window& w);
void clear_status_line(const Window& w);
void clear_menu_column(const Window& w);
void clear_window_areas(const Window& w);  // all four

// Exchanges the small window's work area with the content image: once to save
// it, once more to put it back.
void save_work_area(const Window& w);
std::uint8_t window_read_char(const Window& w, int row, int column);
void reset_work_area_attributes(const Window& w);
void toggle_cell_highlight(const Window& w, int row, int column);

// CTRL C: colour on or off, the window's contents converted in place.
void switch_colour(const Window& w);

// Areas in screen coordinates, for the view in use.
Rectangle tab_rectangle(const Window& w);
Rectangle frame_rectangle(const Window& w);
Rectangle work_rectangle(const Window& w);
Rectangle status_rectangle(const Window& w);
Rectangle menu_rectangle(const Window& w);
Rectangle title_rectangle(const Window& w);  // small window only
inline constexpr Rectangle kWholeScreen = {0, 0, kScreenRows - 1, kScreenColumns - 1};

}  // namespace screen
