#pragma once
// The terminal cursor as plain integers, and the interpreters' clamp, shared
// by the display and the screen operations. No screen access here.
#include <cstdint>

#include "ktmodem/terminal/terminal_screen.h"
#include "ktmodem/terminal/terminal_state.h"

namespace modem {

inline constexpr int kLine25Row = 24;

inline int term_row(const TerminalState& s) { return s.term_row.as_signed(); }
inline int term_col(const TerminalState& s) { return s.term_col.as_signed(); }
inline void set_term_row(TerminalState& s, int row) {
  s.term_row = static_cast<std::uint16_t>(row);
}
inline void set_term_col(TerminalState& s, int column) {
  s.term_col = static_cast<std::uint16_t>(column);
}

// The 25th line takes the cursor only when it was put there by direct addressing.
inline bool on_line25(const TerminalState& s, const TerminalGeometry& g, int row) {
  return row == kLine25Row && g.line25 && s.line25_enabled && s.direct_addressed;
}

// Rows and columns in ints, so that a far position (a large parameter) clamps
// to the edge it lies beyond.
inline bool clamp_cursor(TerminalState& s, const TerminalGeometry& g, int row, int column) {
  bool edge = false;
  if (column < 0) {
    column = 0;
    edge = true;
  } else if (column > g.last_column) {
    edge = true;
    if (s.wrap_at_eol) {
      column = 0;
      s.direct_addressed = 0;
      ++row;
    } else {
      column = g.last_column;
    }
  }
  if (on_line25(s, g, row)) {
    edge = false;
  } else if (row < 0) {
    row = 0;
    edge = true;
  } else if (row > g.vt_bottom) {
    row = g.vt_bottom;
    edge = true;
  }
  set_term_row(s, row);
  set_term_col(s, column);
  return edge;
}

inline bool clamp_cursor(TerminalState& s, const TerminalGeometry& g) {
  return clamp_cursor(s, g, term_row(s), term_col(s));
}

}  // namespace modem
