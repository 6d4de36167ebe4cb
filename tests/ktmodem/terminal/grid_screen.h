/*
 * Feeds bytes to `term_display` one at a time and keeps the outcome in memory, where a test can
 * compare cells, cursor and sent bytes. GridTerminal owns the state, the selected terminal kind
 * and the GridScreen, and builds the Terminal on them, which then works through the overridden
 * calls. Changes to cells pass `touch()`, which refuses and counts those outside `writable`, while
 * reads are checked against the whole grid only. A test narrows `writable` or `cursor_area` before
 * feeding and looks at the counters afterwards.
 */
#pragma once
// The terminal on a plain 80 x 25 grid of cells, with everything it sends,
// beeps, prints and reopens recorded, and every access outside the areas a
// test allows counted.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ktmodem/terminal/terminal_display.h"
#include "ktmodem/terminal/terminal_screen.h"
#include "ktmodem/terminal/terminal_state.h"

namespace modem_test {

using modem::TerminalCell;
using modem::TerminalRect;
using modem::TerminalView;

class GridScreen final : public modem::TerminalScreen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;
  static constexpr TerminalRect kWhole = {0, 0, kRows - 1, kColumns - 1};

  GridScreen() { fill(' ', 0x07); }

  TerminalView view() const override { return view_; }

  void put_cell(int row, int column, std::uint8_t character, std::uint8_t attribute) override {
    if (!touch({row, column, row, column})) return;
    at(row, column) = {character, attribute};
    ++puts;
  }
  // Reads may go beyond `writable`. One off the grid is counted and yields a zero cell; the
  // counter is mutable because this method is const.
  TerminalCell cell(int row, int column) const override {
    if (!inside(kWhole, {row, column, row, column})) {
      ++outside;
      return {0, 0};
    }
    return cells_[static_cast<std::size_t>(row * kColumns + column)];
  }
  // `lines` may equal the height, which blanks the whole rectangle: with rows 0-22 and 23 lines no
  // row has a source left. Zero lines or more than the height move nothing and count as misuse; a
  // rectangle refused by `touch()` raises both counters.
  void scroll_up(TerminalRect r, int lines) override {
    if (!touch(r) || lines < 1 || lines > r.height()) {
      ++misuse;
      return;
    }
    // Top to bottom, so that a row is read as a source before it is overwritten. `scroll_down`
    // runs from the bottom for the same reason.
    for (int row = r.top; row <= r.bottom; ++row) {
      for (int c = r.left; c <= r.right; ++c)
        at(row, c) = row + lines <= r.bottom ? at(row + lines, c) : blank();
    }
    ++scrolls;
  }
  void scroll_down(TerminalRect r, int lines) override {
    if (!touch(r) || lines < 1 || lines > r.height()) {
      ++misuse;
      return;
    }
    for (int row = r.bottom; row >= r.top; --row) {
      for (int c = r.left; c <= r.right; ++c)
        at(row, c) = row - lines >= r.top ? at(row - lines, c) : blank();
    }
    ++scrolls;
  }
  void clear(TerminalRect r) override {
    if (!touch(r)) return;
    for (int row = r.top; row <= r.bottom; ++row) {
      for (int c = r.left; c <= r.right; ++c) at(row, c) = blank();
    }
  }
  void set_cursor(int row, int column) override {
    // A position outside the area is counted but still stored, so a test can see where the cursor
    // went.
    if (!inside(cursor_area, {row, column, row, column})) ++cursor_outside;
    cursor_row = row;
    cursor_column = column;
  }
  std::uint8_t text_attribute() const override { return text; }
  std::uint8_t highlight_attribute() const override { return highlight; }
  void beep() override { ++beeps; }
  void transmit(std::uint8_t byte) override {
    // Recorded before the hook runs, because the hook may feed the byte back and cause more to be
    // sent; this keeps `sent` in order.
    sent.push_back(static_cast<char>(byte));
    if (on_transmit) on_transmit(byte);
  }
  void set_speed(std::optional<std::uint8_t> speed_code) override { speeds.push_back(speed_code); }
  void print_screen() override { ++prints; }

  // Helpers for the tests.
  void set_view(TerminalView v) { view_ = v; }
  void fill(char c, std::uint8_t attribute) {
    cells_.fill({static_cast<std::uint8_t>(c), attribute});
  }
  char ch(int row, int column) const { return static_cast<char>(cell(row, column).character); }
  std::uint8_t attr(int row, int column) const { return cell(row, column).attribute; }
  // Characters of a row, columns from..to inclusive.
  std::string text_at(int row, int from = 0, int to = kColumns - 1) const {
    std::string s;
    for (int c = from; c <= to; ++c) s += ch(row, c);
    return s;
  }
  std::string row_trimmed(int row) const {
    std::string s = text_at(row);
    // On a blank row `find_last_not_of` returns npos, and npos + 1 wraps to 0, so the whole string
    // is erased.
    return s.erase(s.find_last_not_of(' ') + 1);
  }
  std::string dump() const {
    std::string s;
    for (int r = 0; r < kRows; ++r) s += row_trimmed(r) + "\n";
    return s;
  }

  std::uint8_t text = 0x07;
  std::uint8_t highlight = 0x70;
  int cursor_row = -1;
  int cursor_column = -1;
  std::string sent;
  int beeps = 0;
  int prints = 0;
  int puts = 0;
  int scrolls = 0;
  std::vector<std::optional<std::uint8_t>> speeds;
  std::function<void(std::uint8_t)> on_transmit;
  // What a test allows the terminal to touch, and what it did outside.
  TerminalRect writable = kWhole;
  TerminalRect cursor_area = kWhole;
  mutable int outside = 0;
  int cursor_outside = 0;
  int misuse = 0;

 private:
  static bool inside(TerminalRect area, TerminalRect r) {
    // Bounds are inclusive, and a rectangle with its edges reversed is refused.
    return r.top >= area.top && r.bottom <= area.bottom && r.left >= area.left &&
           r.right <= area.right && r.top <= r.bottom && r.left <= r.right;
  }
  bool touch(TerminalRect r) {
    if (!inside(writable, r) || !inside(kWhole, r)) {
      ++outside;
      return false;
    }
    return true;
  }
  TerminalCell blank() const { return {' ', text}; }
  TerminalCell& at(int row, int column) {
    return cells_[static_cast<std::size_t>(row * kColumns + column)];
  }

  TerminalView view_ = {true, false};
  std::array<TerminalCell, kRows * kColumns> cells_{};
};

// A terminal with its state, its grid and its `current_terminal`.
struct GridTerminal {
  explicit GridTerminal(std::uint16_t kind = modem::kTerminalVt100,
                        TerminalView view = {true, false}) {
    current_terminal = kind;
    screen.set_view(view);
  }
  // The hook set by `loop_back` captures `this`, so a copy would feed the original's terminal.
  GridTerminal(const GridTerminal&) = delete;
  GridTerminal& operator=(const GridTerminal&) = delete;

  void feed(std::string_view bytes) {
    for (char c : bytes) modem::term_display(terminal, static_cast<std::uint8_t>(c));
  }
  // Test mode: what the terminal transmits comes back to it as if received.
  void loop_back() {
    // This re-enters `term_display` while the call that transmits is still running.
    screen.on_transmit = [this](std::uint8_t b) { modem::term_display(terminal, b); };
  }
  int row() const { return state.term_row.as_signed(); }
  int col() const { return state.term_col.as_signed(); }

  modem::TerminalState state = modem::initial_terminal_state();
  pc::le16 current_terminal;
  GridScreen screen;
  // Declared last, since it is built from the three members above.
  modem::Terminal terminal{state, current_terminal, screen};
};

}  // namespace modem_test
