#pragma once
// What must hold after every byte whatever the remote sends: the terminal
// touches only its own area, leaves the menu line to the menus, keeps the
// cursor on the screen and in its area, and its parser within its states.
// Shared by the seeded random test and the libFuzzer target.
#include <string>

#include "ktmodem/terminal/terminal_cursor.h"
#include "tests/ktmodem/terminal/grid_screen.h"

namespace modem_test {

inline constexpr char kMenuMark = 'M';

// Sets the allowed areas for the view and marks the menu line.
inline void arm(GridTerminal& t, TerminalView view) {
  t.screen.set_view(view);
  if (!view.full_screen) {
    t.screen.writable = {0, 0, 5, 70};
    t.screen.cursor_area = {0, 0, 5, 70};
  } else if (view.menus_off) {
    t.screen.writable = {0, 0, 24, 79};
    t.screen.cursor_area = {0, 0, 24, 79};
  } else {
    for (int c = 0; c < 80; ++c) t.screen.put_cell(23, c, kMenuMark, 0x70);
    t.screen.writable = {0, 0, 22, 79};
    t.screen.cursor_area = {0, 0, 22, 79};
  }
}

// Empty when all holds, else what failed.
inline std::string broken_invariant(const GridTerminal& t) {
  const TerminalView view = t.screen.view();
  const modem::TerminalGeometry g = modem::terminal_geometry(view);
  const bool interpreter = view.full_screen && (t.current_terminal == modem::kTerminalVt52 ||
                                                t.current_terminal == modem::kTerminalVt100);
  const int row = t.row();
  const int col = t.col();
  const int bottom = interpreter ? g.vt_bottom : g.dumb_bottom;
  if (t.screen.outside) return "touched a cell outside the terminal area";
  if (t.screen.misuse) return "scrolled by a count outside the rectangle";
  if (t.screen.cursor_outside) return "hardware cursor outside the terminal area";
  if (col < 0 || col > g.last_column) return "column " + std::to_string(col);
  const bool line25 = interpreter && g.line25 && row == modem::kLine25Row;
  if (!line25 && (row < 0 || row > bottom)) return "row " + std::to_string(row);
  if (t.screen.cursor_row != row || t.screen.cursor_column != col)
    return "hardware cursor not at the terminal cursor";
  if (t.state.parser_state > 8) return "parser state " + std::to_string(t.state.parser_state);
  if (t.state.csi_index > 9) return "parameter index " + std::to_string(t.state.csi_index);
  if (view.full_screen && !view.menus_off) {
    for (int c = 0; c < 80; ++c) {
      const char ch = t.screen.ch(23, c);
      if (ch != kMenuMark) return "touched the menu line";
    }
  }
  return {};
}

}  // namespace modem_test
