/*
 * Ties the window, the serial port and the terminal together for one stretch of on-line mode. The
 * call's lasting state sits in the data segment, so a session made later on the same segment
 * carries on from it. Drawing the frame passes through the title to the message line, whose text
 * displaces the call time.
 */
#include "ktmodem/online/online_session.h"

#include <array>

#include "ktmodem/ktmodem_window.h"
#include "ktmodem/serial/serial_port_codes.h"
#include "screen/menu.h"
#include "screen/window_ops.h"

namespace modem {

namespace {

// Labels only: the commands are bound to scan codes in kScanKeys.
constexpr std::array<std::string_view, 8> kOnlineMenu = {"F1HELP", "F2SEND", "F3RECV", "F4SETC",
                                                         "F5H/UP", "F6SETD", "F7MARK", "F8PAUS"};
// No item is highlighted.
constexpr std::uint16_t kNoSelection = kOnlineMenu.size();

}  // namespace

// Declaration order in the class matters: the surface needs the window and port built first, the
// terminal needs the surface.
OnlineSession::OnlineSession(pc::Machine& machine, std::uint16_t data_segment)
    : m(machine),
      ds(data_segment),
      d(modem_data(machine, data_segment)),
      online(d.online),
      w(modem_window(machine, data_segment)),
      port(serial_context(machine, data_segment)),
      surface(w, port, d.online.current_menus_off),
      ansi_home{machine.program_objects(), d.online.ansi_emulator},
      terminal{d.online.terminal, d.current_terminal, surface, &ansi_home},
      keys(machine) {
  port.test_mode_echo = [this](std::uint8_t c) { show(c); };
}

// AUTO is no speed of its own; as when dialing, the port then runs at 300
// baud until a connect result says otherwise.
std::uint8_t OnlineSession::port_parameter() const {
  // Only the byte for the port is replaced; the stored setting stays AUTO.
  const std::uint8_t speed =
      d.serial.port_speed_code == kSpeedAuto ? kSpeed300 : d.serial.port_speed_code;
  return static_cast<std::uint8_t>(speed | d.serial.port_line_code);
}

void OnlineSession::reopen_port() { port_open(port, port_parameter()); }

void OnlineSession::reopen_port_keeping_input() { port_reopen(port, port_parameter()); }

void OnlineSession::restart_port() {
  // port_close reads this flag, so it must be set first or the call would drop.
  set_keep_line_on_close(port, true);
  port_close(port);
  reopen_port();
  // Cleared again, so a later close hangs up unless its caller sets the flag, as pausing does.
  set_keep_line_on_close(port, false);
}

void OnlineSession::cursor_to_terminal() {
  surface.set_cursor(online.terminal.term_row.as_signed(), online.terminal.term_col.as_signed());
}

void OnlineSession::redraw_terminal() {
  if (!ansi_in_use(terminal)) return;
  ansi_redraw(terminal);
  cursor_to_terminal();
}

void OnlineSession::show_status(std::string_view text) {
  screen::clear_status_line(w);
  screen::set_status(w, text);
  // Matches no real call time, which forces the time to be drawn again.
  d.shown_call_time = 0xFFFFFFFF;
}

void OnlineSession::draw_title_and_status() {
  screen::clear_title(w);
  screen::set_title(w, kOnlineTitle);
  if (frame_shown()) show_status(kOnlineStatus);
}

void OnlineSession::draw_frame() {
  if (!frame_shown()) return;
  screen::draw_menu(w, kOnlineMenu, kNoSelection);
  draw_title_and_status();
}

}  // namespace modem
