#pragma once
// The frames both pop-ups draw from their cell images: the tab above the
// window's left edge and the window of ten rows, a work area of six rows
// beside a column for the call time, and a message line under them.
#include <string>

namespace resident {

struct WindowFrameShape {
  int tab_width;   // the tab's inside, over the left of the window
  int work_width;  // the work area's inside
  int side_width;  // the call-time column's inside
  // KTVOICE's message line runs on under the side column, parted by a single
  // line; KTMODEM's side column goes down to the bottom edge.
  bool message_under_side;
};

// The tab's two rows: its top edge, and its sides around `inside` cells of `fill`.
std::string tab_frame(int inside, char fill);
// The window's ten rows, characters only (code page 437 box drawing).
std::string window_frame(const WindowFrameShape& shape);

}  // namespace resident
