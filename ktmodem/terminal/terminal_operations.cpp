// The screen operations the VT52 and VT100 commands are made of.
#include <algorithm>
#include <array>
#include <vector>

#include "ktmodem/terminal/terminal_cursor.h"
#include "ktmodem/terminal/terminal_display.h"

namespace modem {

namespace {

TerminalGeometry geometry(const Terminal& t) { return terminal_geometry(t.screen.view()); }

// Scrolls or, when the count reaches the height, blanks the rectangle.
void scroll_rect(const Terminal& t, TerminalRect r, unsigned n, bool up) {
  // The rectangle is empty when the cursor is on the 25th line, row 24 being below vt_bottom;
  // inserting or deleting lines then moves no rows.
  if (r.top > r.bottom) return;
  // Compared as unsigned, so a huge count takes this branch and never reaches the cast to int.
  // With rows 20 to 23 a count of 3 scrolls and 4 or more clears. The scroll calls need a count of
  // at least 1.
  if (n >= static_cast<unsigned>(r.height())) {
    t.screen.clear(r);
  } else if (up) {
    t.screen.scroll_up(r, static_cast<int>(n));
  } else {
    t.screen.scroll_down(r, static_cast<int>(n));
  }
}

void clear_rows(const Terminal& t, int top, int bottom, int last_column) {
  // An empty range is skipped because the screen must never be given an empty rectangle. Erasing
  // above row 0 or below the bottom row asks for one.
  if (top <= bottom) t.screen.clear({top, 0, bottom, last_column});
}

// Cells [from, from + count) of a row to [to, to + count), cells kept whole.
void move_cells(const Terminal& t, int row, int from, int to, int count) {
  if (count <= 0) return;
  // Source and target may overlap, so the copy starts at the end that is overwritten first: from
  // the right when moving right, from the left when moving left. The other order would repeat
  // cells already copied.
  if (to > from) {
    for (int i = count - 1; i >= 0; --i) {
      TerminalCell c = t.screen.cell(row, from + i);
      t.screen.put_cell(row, to + i, c.character, c.attribute);
    }
  } else {
    for (int i = 0; i < count; ++i) {
      TerminalCell c = t.screen.cell(row, from + i);
      t.screen.put_cell(row, to + i, c.character, c.attribute);
    }
  }
}

// Appends characters only, without attributes or a line end, so a full-screen row gives exactly 80
// bytes.
void transmit_row(const Terminal& t, int row, int last_column, std::vector<std::uint8_t>& out) {
  for (int c = 0; c <= last_column; ++c) out.push_back(t.screen.cell(row, c).character);
}

struct SpeedSelector {
  std::uint8_t letter;
  std::uint16_t number;
  // Only the top three bits are used, as the screen combines this code with port_line_code by OR.
  std::uint8_t code;
};

// F/6, G/7, I/9 and K/11 name no speed.
constexpr std::array<SpeedSelector, 8> kSpeedSelectors = {{
    {'A', 1, 0x00},   // 110
    {'B', 2, 0x20},   // 150
    {'C', 3, 0x40},   // 300
    {'D', 4, 0x60},   // 600
    {'E', 5, 0x80},   // 1200
    {'H', 8, 0xA0},   // 2400
    {'J', 10, 0xC0},  // 4800
    {'L', 12, 0xE0},  // 9600
}};

}  // namespace

void cursor_up(const Terminal& t, unsigned n) {
  const TerminalGeometry g = geometry(t);
  for (unsigned i = 0; i < n && term_row(t.state) > 0; ++i)
    clamp_cursor(t.state, g, term_row(t.state) - 1, term_col(t.state));
}

// Stops at the bottom row without scrolling, unlike index, so a huge count costs no more than a
// pass over the rows.
void cursor_down(const Terminal& t, unsigned n) {
  const TerminalGeometry g = geometry(t);
  t.state.direct_addressed = 0;
  for (unsigned i = 0; i < n && term_row(t.state) < g.vt_bottom; ++i) {
    clamp_cursor(t.state, g, term_row(t.state) + 1, term_col(t.state));
  }
  // From the 25th line a step down lands on the bottom row.
  if (n > 0 && term_row(t.state) > g.vt_bottom)
    clamp_cursor(t.state, g, term_row(t.state) + 1, term_col(t.state));
}

void cursor_right(const Terminal& t, unsigned n) {
  const TerminalGeometry g = geometry(t);
  // Without wrap the cursor stops at the last column; with wrap it runs on
  // through the rows and round the bottom row, so every step counts.
  for (unsigned i = 0; i < n; ++i) {
    // Breaking off here keeps a huge count from looping on at the edge. With wrap, a step from row
    // 5, column 79 goes to row 6, column 0.
    if (!t.state.wrap_at_eol && term_col(t.state) >= g.last_column) {
      clamp_cursor(t.state, g);
      break;
    }
    clamp_cursor(t.state, g, term_row(t.state), term_col(t.state) + 1);
  }
}

void cursor_left(const Terminal& t, unsigned n) {
  const TerminalGeometry g = geometry(t);
  // Steps to the left stop at column 0 and never change the row.
  const int column = term_col(t.state);
  // The comparison is made unsigned before n is turned into an int, so a count too large for an
  // int gives column 0. From column 10 a count of 2 gives 8.
  const int target = n > static_cast<unsigned>(column) ? 0 : column - static_cast<int>(n);
  if (n > 0) clamp_cursor(t.state, g, term_row(t.state), target);
}

void cursor_home(const Terminal& t) {
  set_term_row(t.state, 0);
  set_term_col(t.state, 0);
  t.state.direct_addressed = 0;
}

// Only the position is saved, not direct_addressed. A saved row 24 therefore survives a clamped
// restore only if the 25th line's conditions hold at that moment.
void save_cursor(const Terminal& t) {
  t.state.saved_position.row = t.state.term_row;
  t.state.saved_position.column = t.state.term_col;
}

void restore_cursor(const Terminal& t, bool clamp) {
  t.state.term_row = t.state.saved_position.row;
  t.state.term_col = t.state.saved_position.column;
  if (clamp) vt_clamp(t);
}

void index(const Terminal& t) {
  const TerminalGeometry g = geometry(t);
  // The clamp's result decides on the scroll: a step to a row inside the area only moves the
  // cursor, while one stopped at vt_bottom scrolls the whole area up.
  if (clamp_cursor(t.state, g, term_row(t.state) + 1, term_col(t.state))) {
    t.screen.scroll_up({0, 0, g.vt_bottom, g.last_column}, 1);
  }
}

void reverse_index(const Terminal& t) {
  const TerminalGeometry g = geometry(t);
  // From row 0 the step to row -1 is reported as an edge, so the area moves down one row and a
  // blank row opens at the top. From a lower row only the cursor moves.
  if (clamp_cursor(t.state, g, term_row(t.state) - 1, term_col(t.state))) {
    t.screen.scroll_down({0, 0, g.vt_bottom, g.last_column}, 1);
    set_term_row(t.state, 0);
  }
}

// The cursor's own cell is erased in every mode, being the first cell of mode 0 and the last of
// mode 1. The cursor stays where it is.
void erase_in_line(const Terminal& t, unsigned mode) {
  const TerminalGeometry g = geometry(t);
  const int row = term_row(t.state);
  const int column = term_col(t.state);
  switch (mode) {
    case 0:
      t.screen.clear({row, column, row, g.last_column});
      break;
    case 1:
      t.screen.clear({row, 0, row, column});
      break;
    case 2:
      t.screen.clear({row, 0, row, g.last_column});
      break;
    default:
      break;
  }
}

void erase_in_display(const Terminal& t, unsigned mode) {
  const TerminalView view = t.screen.view();
  const TerminalGeometry g = terminal_geometry(view);
  const int row = term_row(t.state);
  switch (mode) {
    case 0:
      clear_rows(t, row + 1, g.vt_bottom, g.last_column);
      erase_in_line(t, 0);
      break;
    case 1:
      clear_rows(t, 0, row - 1, g.last_column);
      erase_in_line(t, 1);
      break;
    case 2: {
      // The terminal's rows only: with menus shown, rows 23 and 24 are the
      // menu bar's and the message line's.
      const int last_row = view.full_screen && view.menus_off ? kLine25Row : g.vt_bottom;
      clear_rows(t, 0, last_row, g.last_column);
      // Only mode 2 homes the cursor; modes 0 and 1 leave it in place.
      set_term_row(t.state, 0);
      set_term_col(t.state, 0);
      break;
    }
    default:
      break;
  }
}

// Rows above the cursor stay put. With vt_bottom 23, two lines inserted at row 10 move row 10 to
// row 12 and push rows 22 and 23 off.
void insert_lines(const Terminal& t, unsigned n) {
  const TerminalGeometry g = geometry(t);
  scroll_rect(t, {term_row(t.state), 0, g.vt_bottom, g.last_column}, n, false);
  set_term_col(t.state, 0);
}

void delete_lines(const Terminal& t, unsigned n) {
  const TerminalGeometry g = geometry(t);
  scroll_rect(t, {term_row(t.state), 0, g.vt_bottom, g.last_column}, n, true);
  set_term_col(t.state, 0);
}

namespace {

// The cells from the cursor to the end of its row, and how many of them a
// count of n takes.
struct CursorRun {
  int row, column, span, k;
};
CursorRun cursor_run(const Terminal& t, const TerminalGeometry& g, unsigned n) {
  const int column = term_col(t.state);
  // The column must not be beyond the last one, as confine ensures before each byte; a negative
  // span would become a huge unsigned number below and no longer limit the count. At column 75 of
  // 79 the span is 5, so a count of 9 is cut to 5.
  const int span = g.last_column - column + 1;
  return {term_row(t.state), column, span,
          static_cast<int>(std::min<unsigned>(n, static_cast<unsigned>(span)))};
}

}  // namespace

void insert_characters(const Terminal& t, unsigned n) {
  const TerminalGeometry g = geometry(t);
  const CursorRun r = cursor_run(t, g, n);
  if (r.k <= 0) return;
  // Moving comes before clearing, or the cells to be kept would be lost. At column 75 with a count
  // of 2, cells 75 to 77 go to 77 to 79, the old 78 and 79 drop off, and 75 and 76 become blank.
  move_cells(t, r.row, r.column, r.column + r.k, r.span - r.k);
  t.screen.clear({r.row, r.column, r.row, r.column + r.k - 1});
}

void delete_characters(const Terminal& t, unsigned n) {
  const TerminalGeometry g = geometry(t);
  const CursorRun r = cursor_run(t, g, n);
  if (r.k <= 0) return;
  // At column 75 with a count of 2, cells 77 to 79 go to 75 to 77, and 78 and 79 become blank.
  move_cells(t, r.row, r.column + r.k, r.column, r.span - r.k);
  t.screen.clear({r.row, g.last_column - r.k + 1, r.row, g.last_column});
}

void back_tab(const Terminal& t, unsigned n) {
  int column = term_col(t.state);
  for (unsigned i = 0; i < n && column > 0; ++i) {
    // Steps left before testing, so a cursor already on a stop goes to the one before it. With
    // stops at 8 and 16, column 16 gives 8, and a second step gives 0, where the search ends even
    // without a stop.
    do {
      --column;
    } while (column > 0 && t.state.tab_stops[static_cast<std::size_t>(column)] == 0);
  }
  set_term_col(t.state, column);
}

void set_tab(const Terminal& t) {
  t.state.tab_stops[static_cast<std::size_t>(term_col(t.state))] = 1;
}
void clear_tab(const Terminal& t) {
  t.state.tab_stops[static_cast<std::size_t>(term_col(t.state))] = 0;
}
void clear_all_tabs(const Terminal& t) { t.state.tab_stops.fill(0); }

// Also resets flags that set_mode cannot reach, such as insert_mode, reverse_video and
// wrap_at_eol. The cursor, the saved position, the tab stops and direct_addressed keep their
// values.
void reset_modes(const Terminal& t) {
  TerminalState& s = t.state;
  s.keypad_shifted = 0;
  s.alternate_keypad = 0;
  s.keys_locked = 0;
  s.reverse_video = 0;
  s.line25_enabled = 0;
  s.auto_cr = 0;
  s.auto_linefeed = 0;
  s.insert_mode = 0;
  s.wrap_at_eol = 0;
}

namespace {

// The modes set_mode takes by number, each a flag of the state.
struct ModeFlag {
  int number;
  pc::u8 TerminalState::*flag;
};
constexpr ModeFlag kModeFlags[] = {
    {1, &TerminalState::line25_enabled},   {6, &TerminalState::keypad_shifted},
    {7, &TerminalState::alternate_keypad}, {8, &TerminalState::auto_linefeed},
    {9, &TerminalState::auto_cr},
};

}  // namespace

void set_mode(const Terminal& t, int k, bool on) {
  // Numbers without an entry, such as 2 to 5, match nothing and change no flag.
  for (const ModeFlag& mode : kModeFlags)
    if (mode.number == k) t.state.*mode.flag = on ? 1 : 0;
}

void transmit_bytes(const Terminal& t, std::span<const std::uint8_t> bytes) {
  // Each transmit may re-enter the terminal and redraw cells, so the bytes must lie in storage
  // that this cannot touch; the callers here pass a local vector.
  for (std::uint8_t b : bytes) t.screen.transmit(b);
}

void transmit_page(const Terminal& t) {
  const TerminalGeometry g = geometry(t);
  // Sends nothing unless the view is the full screen with menus off. Then all 25 rows go out, 2000
  // bytes, whether or not the 25th line is enabled.
  if (!g.line25) return;
  std::vector<std::uint8_t> out;
  for (int row = 0; row <= kLine25Row; ++row) transmit_row(t, row, g.last_column, out);
  transmit_bytes(t, out);
}

void transmit_line(const Terminal& t) {
  std::vector<std::uint8_t> out;
  transmit_row(t, term_row(t.state), geometry(t).last_column, out);
  transmit_bytes(t, out);
}

void transmit_character(const Terminal& t) {
  const std::uint8_t c = t.screen.cell(term_row(t.state), term_col(t.state)).character;
  t.screen.transmit(c);
}

void transmit_line25(const Terminal& t) {
  const TerminalGeometry g = geometry(t);
  // Needs both a view that has row 24 and the mode that enables it; otherwise nothing is sent.
  if (!g.line25 || !t.state.line25_enabled) return;
  std::vector<std::uint8_t> out;
  transmit_row(t, kLine25Row, g.last_column, out);
  transmit_bytes(t, out);
}

// Only the capital letters in the table match; anything else gives no code.
std::optional<std::uint8_t> vt52_speed_code(std::uint8_t letter) {
  for (const SpeedSelector& s : kSpeedSelectors) {
    if (s.letter == letter) return s.code;
  }
  return std::nullopt;
}

std::optional<std::uint8_t> vt100_speed_code(std::uint16_t selector) {
  for (const SpeedSelector& s : kSpeedSelectors) {
    if (s.number == selector) return s.code;
  }
  return std::nullopt;
}

// An empty code is passed on too: the screen then keeps its speed but still reopens the port.
void set_speed(const Terminal& t, std::optional<std::uint8_t> speed_code) {
  t.screen.set_speed(speed_code);
}
void print_screen(const Terminal& t) { t.screen.print_screen(); }

}  // namespace modem
