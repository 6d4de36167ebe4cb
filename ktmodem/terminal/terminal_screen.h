#pragma once
// What the terminal draws on and talks through. The terminal addresses its own
// area: row 0, column 0 is the top-left cell of the terminal (the work area of
// the small window, or the top-left of the screen in the full-screen view); in
// the full-screen view row 24 is the 25th screen line. An implementation maps
// these to the screen and the serial port.
#include <cstdint>
#include <optional>
#include <span>

namespace modem {

struct TerminalCell {
  std::uint8_t character;
  std::uint8_t attribute;
};

// Inclusive bounds, terminal coordinates; never empty when passed on.
struct TerminalRect {
  int top;
  int left;
  int bottom;
  int right;

  int height() const { return bottom - top + 1; }
  int width() const { return right - left + 1; }
};

struct TerminalView {
  bool full_screen;  // the pop-up shows the full-screen view
  bool menus_off;    // `current_menus_off`: no menu line or message line drawn
};

// The area each kind of display may use in a view.
struct TerminalGeometry {
  int last_column;
  int dumb_bottom;  // DUMB display's bottom row
  int vt_bottom;    // the interpreters' bottom row
  bool line25;      // row 24 exists for the interpreters (under the 25th-line rules)
};

inline constexpr TerminalGeometry terminal_geometry(TerminalView v) {
  if (!v.full_screen) return {70, 5, 5, false};
  if (v.menus_off) return {79, 22, 23, true};
  return {79, 22, 22, false};
}

class TerminalScreen {
 public:
  virtual ~TerminalScreen() = default;

  virtual TerminalView view() const = 0;

  virtual void put_cell(int row, int column, std::uint8_t character, std::uint8_t attribute) = 0;
  virtual TerminalCell cell(int row, int column) const = 0;
  // A run of cells along a row, drawn where they differ (the ANSI terminal's
  // redraws): an implementation may store them without the care put_cell takes.
  virtual void put_cells(int row, int column, std::span<const TerminalCell> cells) {
    for (const TerminalCell& c : cells) {
      const TerminalCell now = cell(row, column);
      if (now.character != c.character || now.attribute != c.attribute)
        put_cell(row, column, c.character, c.attribute);
      ++column;
    }
  }
  // A monochrome adapter: colours do not show, underline does.
  virtual bool monochrome() const { return false; }
  // 1 <= lines <= r.height(); the freed lines become blanks in text_attribute.
  virtual void scroll_up(TerminalRect r, int lines) = 0;
  virtual void scroll_down(TerminalRect r, int lines) = 0;
  // Blanks (spaces) in text_attribute.
  virtual void clear(TerminalRect r) = 0;
  // The hardware cursor.
  virtual void set_cursor(int row, int column) = 0;

  virtual std::uint8_t text_attribute() const = 0;
  virtual std::uint8_t highlight_attribute() const = 0;

  virtual void beep() = 0;
  // One byte to the remote (port_write_byte; in test mode it comes back to the
  // terminal as if received, so this may re-enter the terminal).
  virtual void transmit(std::uint8_t byte) = 0;
  // Sets `port_speed_code` when a code is given, then reopens the port with
  // `port_speed_code` OR `port_line_code`.
  virtual void set_speed(std::optional<std::uint8_t> speed_code) = 0;
  // The BIOS print-screen service.
  virtual void print_screen() = 0;
};

}  // namespace modem
