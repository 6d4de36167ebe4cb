// The terminal carried between the small window and the full screen. The
// text goes across character by character, the attributes stay those of the
// new view; the terminal cursor is moved so that it stays on the same text.
#include <algorithm>

#include "ktmodem/online/online.h"
#include "ktmodem/online/online_session.h"
#include "screen/cells.h"
#include "screen/window_ops.h"

namespace modem {

namespace {

constexpr int kWorkColumns = 71;
constexpr int kWorkRows = 6;
constexpr int kLastWorkRow = kWorkRows - 1;
// From this terminal column on, the window shows the right-hand 71 columns.
constexpr int kRightColumnsFrom = 70;
constexpr int kRightColumnsFirst = screen::kScreenColumns - kWorkColumns;

void put_char(const screen::Window& w, int row, int column, std::uint8_t c) {
  screen::set_cursor(w, row, column);
  screen::write_char_at_cursor(w, c);
}

// The window's work area (rows 1-6, columns 1-71 of its frame image) to the
// top rows of the full screen; the cursor keeps its place.
void window_text_to_full_screen(OnlineSession& s) {
  const std::span<const std::uint8_t> frame = s.w.window_image();
  const int frame_width = s.w.geometry.width;
  for (int r = 0; r < kWorkRows; ++r)
    for (int c = 0; c < kWorkColumns; ++c)
      put_char(s.w, r, c, frame[static_cast<std::size_t>((r + 1) * frame_width + c + 1)]);
}

// The six rows up to the cursor's and the 71 columns that hold it, from the
// full screen's image to the window's work area.
void full_screen_text_to_window(OnlineSession& s) {
  TerminalState& t = s.online.terminal;
  const int r = std::clamp<int>(t.term_row.as_signed(), 0, screen::kScreenRows - 1);
  const int k = std::clamp<int>(t.term_col.as_signed(), 0, screen::kScreenColumns - 1);
  int first_row = 0;
  if (r > kLastWorkRow - 1) {
    first_row = r - kLastWorkRow;
    t.term_row = kLastWorkRow;
  }
  int first_column = 0;
  if (k >= kRightColumnsFrom) {
    first_column = kRightColumnsFirst;
    t.term_col = static_cast<std::uint16_t>(k - kRightColumnsFirst);
  }
  const std::span<const std::uint8_t> full = s.w.full_image();
  const screen::Rectangle work = screen::work_rectangle(s.w);
  for (int row = first_row; row <= r; ++row)
    for (int c = 0; c < kWorkColumns; ++c)
      put_char(s.w, work.top + row - first_row, work.left + c,
               full[static_cast<std::size_t>(row * screen::kScreenColumns + first_column + c)]);
}

}  // namespace

// The port stays open across the switch, so that nothing received meanwhile
// is lost; it is opened again with the current codes as after any change of
// view, keeping the ring.
void switch_view(OnlineSession& s) {
  const bool was_full = s.w.full_screen();
  if (was_full) {
    screen::close_window(s.w);
  } else {
    screen::swap_rectangle(s.w, s.w.tab_image(), screen::tab_rectangle(s.w));
    screen::swap_rectangle(s.w, s.w.window_image(), screen::frame_rectangle(s.w));
  }
  s.w.set_full_screen(!was_full);
  screen::open_window(s.w);
  s.reopen_port_keeping_input();
  screen::clear_window_areas(s.w);
  // The ANSI terminal is resized to the new view and drawn from its emulator.
  if (ansi_in_use(s.terminal)) {
    s.redraw_terminal();
    return;
  }
  if (was_full) {
    full_screen_text_to_window(s);
  } else {
    window_text_to_full_screen(s);
  }
}

void switch_online_view(pc::Machine& m, std::uint16_t ds) {
  OnlineSession s(m, ds);
  switch_view(s);
}

}  // namespace modem
