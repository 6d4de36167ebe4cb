#include "resident/window_frame.h"

namespace resident {

namespace {

// Box drawing, code page 437.
constexpr char kVertical = '\xBA', kHorizontal = '\xCD', kThin = '\xC4', kThinVertical = '\xB3';
constexpr char kTopLeft = '\xC9', kTopRight = '\xBB', kBottomLeft = '\xC8', kBottomRight = '\xBC';
constexpr char kTeeDown = '\xCB', kTeeUp = '\xCA', kTeeUpThin = '\xD0', kTeeRightThin = '\xC7',
               kTeeLeftThin = '\xB6';

std::string run(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

}  // namespace

std::string tab_frame(int inside, char fill) {
  return kTopLeft + run(kHorizontal, inside) + kTopRight + kVertical + run(fill, inside) +
         kVertical;
}

std::string window_frame(const WindowFrameShape& s) {
  const std::string work_row =
      kVertical + run(' ', s.work_width) + kVertical + run(' ', s.side_width) + kVertical;
  // The top row joins the tab's bottom: its sides come down through it.
  std::string frame = kVertical + run(kThin, s.tab_width) + kBottomLeft +
                      run(kHorizontal, s.work_width - s.tab_width - 1) + kTeeDown +
                      run(kHorizontal, s.side_width) + kTopRight;
  for (int r = 1; r <= 6; ++r) frame += work_row;
  if (s.message_under_side) {
    frame += kTeeRightThin + run(kThin, s.work_width) + kTeeUpThin + run(kThin, s.side_width) +
             kTeeLeftThin;
    frame +=
        kVertical + run(' ', s.work_width) + kThinVertical + run(' ', s.side_width) + kVertical;
    frame += kBottomLeft + run(kHorizontal, s.work_width + 1 + s.side_width) + kBottomRight;
  } else {
    frame += kTeeRightThin + run(kThin, s.work_width) + kTeeLeftThin + run(' ', s.side_width) +
             kVertical;
    frame += work_row;
    frame += kBottomLeft + run(kHorizontal, s.work_width) + kTeeUp +
             run(kHorizontal, s.side_width) + kBottomRight;
  }
  return frame;
}

}  // namespace resident
