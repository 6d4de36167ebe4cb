// term_display, the DUMB display, and the interpreters' character output.
#include "ktmodem/terminal/terminal_display.h"

#include <algorithm>

#include "ktmodem/terminal/ansi_terminal.h"
#include "ktmodem/terminal/terminal_cursor.h"
#include "ktmodem/terminal/vt100.h"
#include "ktmodem/terminal/vt52.h"

namespace modem {

namespace {

constexpr std::uint8_t kBel = 0x07;
constexpr std::uint8_t kBs = 0x08;
constexpr std::uint8_t kHt = 0x09;
constexpr std::uint8_t kLf = 0x0A;
constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kFirstPrintable = 0x20;
constexpr std::uint8_t kLastPrintable = 0x7E;

bool printable(std::uint8_t c) { return c >= kFirstPrintable && c <= kLastPrintable; }

// A cursor left outside the area of the display about to run (a saved
// position restored under other menus, a view or terminal type changed in the
// setup) would write over the menu line or outside the window: bring it in.
void confine(const Terminal& t, const TerminalGeometry& g, bool interpreter) {
  // Row 24 is left alone for an interpreter whenever the view has a 25th line, even if the line is
  // not enabled; vt_output then decides whether text may land there. The DUMB display has no such
  // row, so with menus off a cursor on row 24 comes back to row 22.
  TerminalState& s = t.state;
  const int bottom = interpreter ? g.vt_bottom : g.dumb_bottom;
  int row = term_row(s);
  const bool line25 = interpreter && g.line25 && row == kLine25Row;
  if (!line25) set_term_row(s, std::clamp(row, 0, bottom));
  set_term_col(s, std::clamp(term_col(s), 0, g.last_column));
}

void scroll_terminal_up(const Terminal& t, int bottom, int last_column) {
  t.screen.scroll_up({0, 0, bottom, last_column}, 1);
}

// Clearing direct_addressed before the clamp stops the new row from counting as the 25th line.
// With menus off, a feed on row 23 asks for row 24, is clamped back to 23 and reports an edge, and
// that edge is what triggers the scroll.
void line_feed(const Terminal& t, const TerminalGeometry& g) {
  TerminalState& s = t.state;
  if (s.auto_cr) set_term_col(s, 0);
  set_term_row(s, term_row(s) + 1);
  s.direct_addressed = 0;
  if (clamp_cursor(s, g)) scroll_terminal_up(t, g.vt_bottom, g.last_column);
}

void forward_tab(const Terminal& t, const TerminalGeometry& g) {
  TerminalState& s = t.state;
  int column = term_col(s) + 1;
  while (column < kTabColumns) {
    const bool marked = s.tab_stops[static_cast<std::size_t>(column)] != 0;
    ++column;
    if (marked) break;
  }
  clamp_cursor(s, g, term_row(s), column);
}

}  // namespace

bool ansi_in_use(const Terminal& t) {
  return t.current_terminal == kTerminalAnsi && t.ansi != nullptr;
}

void term_display_bytes(const Terminal& t, std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return;
  if (!ansi_in_use(t)) {
    // Each call reads the terminal type afresh, so a switch between VT52 and VT100 inside the run
    // holds from the next byte on.
    for (std::uint8_t c : bytes) term_display(t, c);
    return;
  }
  // The hardware cursor moves with the terminal's (on-line mode's loop puts
  // it back after anything else moved it).
  const int row = term_row(t.state), column = term_col(t.state);
  ansi_display(t, bytes);
  if (term_row(t.state) != row || term_col(t.state) != column)
    t.screen.set_cursor(term_row(t.state), term_col(t.state));
}

void term_display(const Terminal& t, std::uint8_t c) {
  if (ansi_in_use(t)) {
    term_display_bytes(t, std::span(&c, 1));
    return;
  }
  const TerminalView view = t.screen.view();
  const TerminalGeometry g = terminal_geometry(view);
  const std::uint16_t kind =
      view.full_screen ? static_cast<std::uint16_t>(t.current_terminal) : kTerminalDumb;
  const bool interpreter = kind == kTerminalVt52 || kind == kTerminalVt100;
  // The displays below use the cursor as a cell position without checking it first, so it must be
  // brought inside before one of them runs.
  confine(t, g, interpreter);
  if (kind == kTerminalVt52) {
    vt52_display(t, c);
  } else if (kind == kTerminalVt100) {
    vt100_display(t, c);
  } else {
    dumb_display(t, c);
  }
  t.screen.set_cursor(term_row(t.state), term_col(t.state));
}

void dumb_display(const Terminal& t, std::uint8_t c) {
  TerminalState& s = t.state;
  const TerminalGeometry g = terminal_geometry(t.screen.view());
  int row = term_row(s);
  int column = term_col(s);
  switch (c) {
    case kBel:
      t.screen.beep();
      return;
    case kBs:
      --column;
      break;
    case kHt:
      // Goes to the next multiple of 8, even from a stop: column 0 gives 8, 7 gives 8, and 8 gives
      // 16. In the small window column 64 gives 72, which is past column 70 and so wraps to the
      // next row.
      column = (column + 1 + 7) / 8 * 8;
      break;
    case kLf:
      ++row;
      break;
    case kCr:
      if (s.auto_linefeed) ++row;
      column = 0;
      break;
    default:
      if (!printable(c)) return;
      t.screen.put_cell(row, column, c, t.screen.text_attribute());
      ++column;
      break;
  }
  // Columns are settled before rows because a wrap changes the row. A character at row 22, column
  // 79 of the full screen gives column 80, then row 23, column 0; the row check scrolls and puts
  // the cursor on row 22.
  if (column < 0) {
    column = g.last_column;
    --row;
  } else if (column > g.last_column) {
    column = 0;
    ++row;
  }
  if (row < 0) {
    row = g.dumb_bottom;
  } else if (row > g.dumb_bottom) {
    scroll_terminal_up(t, g.dumb_bottom, g.last_column);
    row = g.dumb_bottom;
  }
  set_term_row(s, row);
  set_term_col(s, column);
}

bool vt_clamp(const Terminal& t) {
  return clamp_cursor(t.state, terminal_geometry(t.screen.view()));
}

void vt_place(const Terminal& t, int row, int column) {
  // The flag must be set before the clamp, since clamp_cursor accepts row 24 only with it. Without
  // it, an address on the enabled 25th line would end on row 23.
  t.state.direct_addressed = 1;
  clamp_cursor(t.state, terminal_geometry(t.screen.view()), row, column);
}

void vt_output(const Terminal& t, std::uint8_t c) {
  TerminalState& s = t.state;
  const TerminalGeometry g = terminal_geometry(t.screen.view());
  switch (c) {
    case kBel:
      t.screen.beep();
      return;
    case kBs:
      clamp_cursor(s, g, term_row(s), term_col(s) - 1);
      return;
    case kHt:
      forward_tab(t, g);
      return;
    case kCr:
      set_term_col(s, 0);
      if (s.auto_linefeed) line_feed(t, g);
      return;
    case kLf:
      line_feed(t, g);
      return;
    default:
      break;
  }
  const int row = term_row(s);
  if (row == kLine25Row && !(s.line25_enabled && s.direct_addressed)) return;
  if (!printable(c)) return;
  // The gap is opened at the cursor before the character is stored, so the old cell moves right
  // instead of being overwritten.
  if (s.insert_mode) insert_characters(t, 1);
  const int column = term_col(s);
  t.screen.put_cell(row, column, c,
                    s.reverse_video ? t.screen.highlight_attribute() : t.screen.text_attribute());
  clamp_cursor(s, g, row, column + 1);
}

}  // namespace modem
