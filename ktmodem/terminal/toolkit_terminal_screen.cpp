/*
 * Draws the terminal through the screen toolkit. Positions arrive counted from the terminal's own
 * top-left corner, and the drawing and reading calls add the origin of the window's work area
 * before they reach the toolkit. That origin is asked for at each use and not kept here. Answers
 * and speed changes go to the serial driver through the caller's port context, and the keyboard
 * half asks the BIOS whether a key is waiting.
 */
#include "ktmodem/terminal/toolkit_terminal_screen.h"

#include <algorithm>
#include <array>

#include "ktmodem/serial/serial_port_codes.h"
#include "resident/reslib.h"
#include "screen/keys.h"
#include "screen/window_ops.h"

namespace modem {

namespace {

// BIOS video mode 7 is the monochrome text mode.
constexpr std::uint8_t kMonochromeMode = 7;

}  // namespace

ToolkitTerminalScreen::ToolkitTerminalScreen(const screen::Window& window,
                                             const SerialPortContext& port,
                                             const pc::le16& current_menus_off)
    : window_(window), port_(port), current_menus_off_(current_menus_off) {}

TerminalView ToolkitTerminalScreen::view() const {
  // The menus flag is held by reference, so a change the caller makes shows at the next call.
  return {window_.full_screen(), current_menus_off_ != 0};
}

int ToolkitTerminalScreen::top() const { return screen::work_rectangle(window_).top; }
int ToolkitTerminalScreen::left() const { return screen::work_rectangle(window_).left; }

// All four edges shift by the same origin: with the work area at row 1, column 0, the rectangle 0,
// 0, 23, 79 becomes 1, 0, 24, 79.
screen::Rectangle ToolkitTerminalScreen::on_screen(TerminalRect r) const {
  const int t = top();
  const int l = left();
  return {t + r.top, l + r.left, t + r.bottom, l + r.right};
}

void ToolkitTerminalScreen::put_cell(int row, int column, std::uint8_t character,
                                     std::uint8_t attribute) {
  const int r = top() + row;
  const int c = left() + column;
  if (character != 0 && attribute != 0) {
    const char text[1] = {static_cast<char>(character)};
    screen::write_text(window_, {text, 1}, r, c, attribute);
    return;
  }
  // NUL characters (cells never written since installation) and attribute 0
  // are outside what write_text takes.
  screen::set_cursor(window_, r, c);
  // This call takes no position, so the cursor has to be placed first; unlike the branch above,
  // this path moves it explicitly.
  screen::write_char_at_cursor(window_, character);
  screen::write_attribute(window_, r, c, attribute);
}

TerminalCell ToolkitTerminalScreen::cell(int row, int column) const {
  const int r = top() + row;
  const int c = left() + column;
  return {screen::read_char(window_, r, c), screen::read_attribute(window_, r, c)};
}

void ToolkitTerminalScreen::put_cells(int row, int column, std::span<const TerminalCell> cells) {
  std::array<std::uint16_t, screen::kScreenColumns> words{};
  // Cells beyond one screen row are dropped, which keeps the loop inside `words`.
  const std::size_t n = std::min(cells.size(), words.size());
  // The attribute goes in the high byte and the character in the low one: 'A' (0x41) with
  // attribute 0x07 gives 0x0741.
  for (std::size_t i = 0; i < n; ++i)
    words[i] = static_cast<std::uint16_t>(cells[i].attribute << 8 | cells[i].character);
  screen::store_cells(window_, top() + row, left() + column, std::span(words).first(n));
}

bool ToolkitTerminalScreen::monochrome() const {
  // This reads the mode recorded in the resident state and does not ask the adapter.
  return resident::state(window_.m, window_.data_segment).video_mode == kMonochromeMode;
}

void ToolkitTerminalScreen::scroll_up(TerminalRect r, int lines) {
  // The count is narrowed to a byte, so it must stay within 0 to 255; 256 would arrive as 0.
  screen::scroll_up(window_, on_screen(r), static_cast<std::uint8_t>(lines));
}

void ToolkitTerminalScreen::scroll_down(TerminalRect r, int lines) {
  screen::scroll_down(window_, on_screen(r), static_cast<std::uint8_t>(lines));
}

void ToolkitTerminalScreen::clear(TerminalRect r) {
  screen::clear_rectangle(window_, on_screen(r));
}

void ToolkitTerminalScreen::set_cursor(int row, int column) {
  screen::set_cursor(window_, top() + row, left() + column);
}

std::uint8_t ToolkitTerminalScreen::text_attribute() const { return window_.text_attribute(); }
std::uint8_t ToolkitTerminalScreen::highlight_attribute() const {
  return window_.highlight_attribute();
}

void ToolkitTerminalScreen::beep() { screen::beep(window_.m); }

void ToolkitTerminalScreen::transmit(std::uint8_t byte) { port_write_byte(port_, byte); }

// AUTO is no speed of its own: the port runs at 300 baud under it, as when
// on-line mode opens the port.
void ToolkitTerminalScreen::set_speed(std::optional<std::uint8_t> speed_code) {
  SerialPortState& s = serial_state(port_);
  // Without a code the stored one stays, and the port is opened again with it.
  if (speed_code) s.port_speed_code = *speed_code;
  // Only this local value is replaced; the stored code remains AUTO.
  const std::uint8_t speed = s.port_speed_code == kSpeedAuto ? kSpeed300 : s.port_speed_code;
  // Speed and line settings share one byte, so the two codes must not use the same bits.
  port_open(port_, static_cast<std::uint8_t>(speed | s.port_line_code));
}

void ToolkitTerminalScreen::print_screen() {
  pc::Registers r = window_.m.registers();
  // Interrupt 5 is the BIOS print-screen service and takes no arguments.
  window_.m.interrupt(0x05, r);
}

bool BiosTerminalKeys::key_waiting() {
  pc::Registers r = m_.registers();
  // Function 1 of interrupt 16h only looks: it sets the zero flag when no key waits, and leaves a
  // waiting key in the buffer for `read_key`.
  r.ax = 0x0100;
  m_.interrupt(0x16, r);
  return !r.zf();
}

std::uint16_t BiosTerminalKeys::read_key() { return screen::read_key(m_); }

}  // namespace modem
