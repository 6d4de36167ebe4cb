#pragma once
// A resident program's pop-up window: its fixed geometry, where its state lives
// in the program's data segment, and the handle every toolkit operation takes.
//
// The window is a tab (two rows, the title inside) above a ten-row frame with
// a work area, a status line and a menu column. Programs differ in width, in
// the four places the window may stand, and in whether a full-screen view
// exists; each describes its own with a WindowGeometry.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "pc/le_types.h"
#include "pc/machine.h"

namespace screen {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;

// Rows of the window counted from its top row p.
inline constexpr int kTabRows = 2;
inline constexpr int kFrameRows = 10;  // p + 2 to p + 11
inline constexpr int kTitleRow = 1;
inline constexpr int kWorkTop = 3;
inline constexpr int kWorkRows = 6;
inline constexpr int kStatusRow = 10;
// Titles and status texts start one column in from the area's left end.
inline constexpr int kTitleTextColumn = 2;
inline constexpr int kStatusTextColumn = 2;

// The full-screen view: work area, menu line and status line.
inline constexpr int kFullWorkLast = 23;
inline constexpr int kFullMenuRow = 23;
inline constexpr int kFullStatusRow = 24;

struct WindowOrigin {
  std::uint8_t row;
  std::uint8_t column;
};

struct WindowGeometry {
  std::array<WindowOrigin, 4> origins;  // by `window_position`
  std::uint8_t width;                   // columns of the frame
  std::uint8_t tab_width;               // columns of the tab
  std::uint8_t title_last;              // last title column, from the left edge
  std::uint8_t work_width;              // work-area columns, from column 1
  std::uint8_t menu_column;             // item labels; names two columns on
  std::uint8_t menu_last_row;           // last menu-column row, from the top row
  std::uint8_t status_last;             // last status-line column
  std::uint8_t call_time_column;        // call time on the status row
  std::string_view help_title;
  bool full_screen_view;

  constexpr std::size_t tab_image_size() const { return std::size_t{tab_width} * kTabRows * 2; }
  constexpr std::size_t window_image_size() const { return std::size_t{width} * kFrameRows * 2; }
  constexpr std::size_t content_image_size() const {
    return std::size_t{work_width} * kWorkRows * 2;
  }
};

inline constexpr std::size_t kFullImageSize = kScreenColumns * kScreenRows * 2;

// KTMODEM: the full width, twelve rows at the top, four rows lower each step.
inline constexpr WindowGeometry modem_geometry = {
    .origins = {{{0, 0}, {4, 0}, {8, 0}, {12, 0}}},
    .width = 80,
    .tab_width = 12,
    .title_last = 10,
    .work_width = 71,
    .menu_column = 73,
    .menu_last_row = 10,
    .status_last = 71,
    .call_time_column = 61,
    .help_title = "  HELP",
    .full_screen_view = true,
};

// KTVOICE: forty columns, in the lower or upper half, left or right.
inline constexpr WindowGeometry voice_geometry = {
    .origins = {{{12, 0}, {12, 40}, {0, 40}, {0, 0}}},
    .width = 40,
    .tab_width = 16,
    .title_last = 13,
    .work_width = 31,
    .menu_column = 33,
    .menu_last_row = 8,
    .status_last = 38,
    .call_time_column = 31,
    .help_title = "   HELP",
    .full_screen_view = false,
};

// Offsets in the program's data segment. 16-bit fields are `le16`; the images
// are sized by the geometry. `full_screen` and `full_image` are 0 in a program
// without the full-screen view (offset 0 holds the frame's state, never these).
struct WindowFields {
  std::uint16_t window_position;
  std::uint16_t text_attribute;
  std::uint16_t highlight_attribute;
  std::uint16_t colour_scheme;
  std::uint16_t colour_text;
  std::uint16_t colour_highlight;
  std::uint16_t full_screen;
  std::uint16_t cursor_position;  // set_cursor's last position: row high, column low
  std::uint16_t tab_image;
  std::uint16_t window_image;
  std::uint16_t full_image;
  std::uint16_t content_image;
};

// What every operation works on: the machine, the program's data segment
// (ResLibState at offset 0 gives the video segment and page), and the two
// descriptions above.
struct Window {
  pc::Machine& m;
  std::uint16_t data_segment;
  const WindowGeometry& geometry;
  const WindowFields& fields;

  pc::le16& word(std::uint16_t offset) const {
    return m.memory().object_at<pc::le16>(pc::FarPtr{data_segment, offset});
  }
  std::span<std::uint8_t> bytes(std::uint16_t offset, std::size_t size) const {
    return {m.memory().at(pc::FarPtr{data_segment, offset}.linear()), size};
  }

  std::uint8_t text_attribute() const {
    return static_cast<std::uint8_t>(word(fields.text_attribute));
  }
  std::uint8_t highlight_attribute() const {
    return static_cast<std::uint8_t>(word(fields.highlight_attribute));
  }
  bool full_screen() const { return fields.full_screen != 0 && word(fields.full_screen) != 0; }
  void set_full_screen(bool on) const {
    if (fields.full_screen != 0) word(fields.full_screen) = on ? 1 : 0;
  }
  WindowOrigin origin() const { return geometry.origins[word(fields.window_position) & 3]; }

  std::span<std::uint8_t> tab_image() const {
    return bytes(fields.tab_image, geometry.tab_image_size());
  }
  std::span<std::uint8_t> window_image() const {
    return bytes(fields.window_image, geometry.window_image_size());
  }
  std::span<std::uint8_t> content_image() const {
    return bytes(fields.content_image, geometry.content_image_size());
  }
  std::span<std::uint8_t> full_image() const { return bytes(fields.full_image, kFullImageSize); }
};

}  // namespace screen
