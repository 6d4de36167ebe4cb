#pragma once
// The message line borrowed for a prompt or a message: with the full
// screen's menus off it is the terminal's bottom line, and what stood there
// comes back when the borrower is done.
#include <array>

#include "ktmodem/online/online_session.h"
#include "screen/window_ops.h"

namespace modem {

class BottomLineKept {
 public:
  explicit BottomLineKept(OnlineSession& s)
      : s_(s), kept_(s.w.full_screen() && s.online.current_menus_off != 0) {
    if (!kept_) return;
    for (std::size_t i = 0; i < screen::kScreenColumns; ++i) {
      cells_[i] = ' ';
      cells_[screen::kScreenColumns + i] = s.w.text_attribute();
    }
    screen::swap_rectangle(s.w, cells_, screen::status_rectangle(s.w));
  }
  ~BottomLineKept() {
    if (kept_) screen::swap_rectangle(s_.w, cells_, screen::status_rectangle(s_.w));
  }
  BottomLineKept(const BottomLineKept&) = delete;
  BottomLineKept& operator=(const BottomLineKept&) = delete;

 private:
  OnlineSession& s_;
  bool kept_;
  std::array<std::uint8_t, 2 * screen::kScreenColumns> cells_{};
};

}  // namespace modem
