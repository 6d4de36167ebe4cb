#pragma once
// What the parts of on-line mode share while it runs: the window, the port, the
// terminal drawn on the window, and the frame around it (menu bar, title and
// message line).
#include <cstdint>
#include <string_view>

#include "ktmodem/ktmodem_data.h"
#include "ktmodem/serial/serial_port.h"
#include "ktmodem/terminal/ansi_terminal.h"
#include "ktmodem/terminal/terminal_display.h"
#include "ktmodem/terminal/toolkit_terminal_screen.h"
#include "pc/machine.h"
#include "screen/window.h"

namespace modem {

inline constexpr std::string_view kOnlineTitle = "ON-LINE";
inline constexpr std::string_view kOnlineStatus = "F1 for Help.  F9 to EXIT.";
inline constexpr std::string_view kCarrierLostStatus = "Carrier lost.  Press RETURN to continue.";

// The terminal refers to the surface, the surface to the port and the port's
// test-mode echo back to the terminal, so a session stays where it was made.
class OnlineSession {
 public:
  OnlineSession(pc::Machine& m, std::uint16_t data_segment);
  OnlineSession(const OnlineSession&) = delete;
  OnlineSession& operator=(const OnlineSession&) = delete;

  pc::Machine& m;
  std::uint16_t ds;
  KtModemData& d;
  OnlineState& online;
  screen::Window w;
  SerialPortContext port;
  ToolkitTerminalScreen surface;
  AnsiHome ansi_home;
  Terminal terminal;
  BiosTerminalKeys keys;

  bool test_mode() const { return d.serial.test_mode != 0; }
  // Menu bar, title and message line are drawn in the window, and in the full
  // screen unless the menus are off.
  bool frame_shown() const { return !w.full_screen() || online.current_menus_off == 0; }

  // Opens the port (again) with the current speed and line codes.
  void reopen_port();
  // The same with every byte received kept: the ring goes on as it was, and
  // the remote is held with XOFF across the reopen where the handshake is on.
  void reopen_port_keeping_input();
  // Closes and reopens the port with the line kept: the ring starts empty and
  // the call goes on.
  void restart_port();

  // The hardware cursor to the terminal cursor.
  void cursor_to_terminal();
  // The ANSI terminal's screen drawn again, fitted to the view (after
  // anything that drew over it or changed the view); nothing for the others.
  void redraw_terminal();
  // Shows a byte on the terminal as if it had been received.
  void show(std::uint8_t c) { term_display(terminal, c); }

  // Menu bar, title and message line, where they are shown.
  void draw_frame();
  // Title and, where it is shown, the message line.
  void draw_title_and_status();
  // The message line cleared and given a text; the call time comes back with
  // the next pass.
  void show_status(std::string_view text);

 private:
  // The BIOS parameter byte of the current codes.
  std::uint8_t port_parameter() const;
};

}  // namespace modem

namespace modem {

// The steps of on-line mode, each in a file of its own.

// The set-up at the start of on-line mode: a clean receive ring with the line
// kept, the on-line window, and either the paused call's terminal contents back
// or a new call (terminal cursor home, the call time from now).
void online_enter(OnlineSession& s);

// The switch between the small window and the full screen.
void switch_view(OnlineSession& s);

// F8's steps short of the return to the application: the line kept, the
// terminal's text put by for the next pop-up, the window closed.
void pause_and_close(OnlineSession& s);
// F9's: the window closed with the line dropped, so the modem hangs up.
void leave_call(OnlineSession& s);

enum class KeyOutcome {
  go_on,
  call_ended,  // F5: the line is dropped, on-line mode ends
};
// One key of on-line mode: a function key's command, or a character for the remote.
KeyOutcome take_online_key(OnlineSession& s, std::uint16_t key);

}  // namespace modem
