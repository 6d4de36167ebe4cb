// The keys of on-line mode: the function keys' commands by scan code, the
// invocation key, and every other key as a character for the remote.
#include <array>

#include "ktmodem/help_table.h"
#include "ktmodem/ktmodem_window.h"
#include "ktmodem/marking/marking.h"
#include "ktmodem/online/online_session.h"
#include "ktmodem/setups/setups.h"
#include "ktmodem/transfer/transfer.h"
#include "resident/reslib.h"
#include "resident/reslib_state.h"
#include "screen/key_codes.h"
#include "screen/keys.h"
#include "screen/menu.h"
#include "screen/window_ops.h"

namespace modem {

namespace {

using namespace screen::key_codes;

KeyOutcome help(OnlineSession& s) {
  screen::show_help(s.w, modem_help(), kHelpOnLinePage);
  s.draw_title_and_status();
  s.redraw_terminal();
  return KeyOutcome::go_on;
}

// What a transfer's prompts and progress drew over goes back from the ANSI
// terminal's emulator.
KeyOutcome send_file(OnlineSession& s) {
  file_send_key(s);
  s.redraw_terminal();
  return KeyOutcome::go_on;
}

KeyOutcome receive_file(OnlineSession& s) {
  file_receive_key(s);
  s.redraw_terminal();
  return KeyOutcome::go_on;
}

// Opening the port again applies the new codes; what arrived meanwhile
// waits in the ring.
KeyOutcome communications_setup(OnlineSession& s) {
  comm_setup(s.m, s.ds);
  s.reopen_port_keeping_input();
  s.draw_frame();
  s.cursor_to_terminal();
  s.redraw_terminal();
  return KeyOutcome::go_on;
}

KeyOutcome display_setup_key(OnlineSession& s) {
  const std::uint16_t menus_off = s.online.current_menus_off;
  const bool other_view = display_setup(s.m, s.ds) != 0;
  // The menu line and the message line either go or come back: what stood
  // there is of no use in either case.
  if (s.online.current_menus_off != menus_off) {
    screen::clear_menu_column(s.w);
    screen::clear_status_line(s.w);
  }
  if (other_view) switch_view(s);
  s.draw_frame();
  s.cursor_to_terminal();
  // The menu line gone or back changes the ANSI terminal's size.
  s.redraw_terminal();
  return KeyOutcome::go_on;
}

KeyOutcome hang_up(OnlineSession& s) {
  stop_text_transfer(s);
  drop_line(s.port);
  return KeyOutcome::call_ended;
}

// The modem keeps the call; the next pop-up takes it up again where it stood.
[[noreturn]] KeyOutcome pause_call(OnlineSession& s) {
  pause_and_close(s);
  resident::return_to_application(s.m, s.ds);
}

KeyOutcome marking(OnlineSession& s) {
  stop_text_transfer(s);
  marking_mode(s);
  s.draw_frame();
  s.cursor_to_terminal();
  s.redraw_terminal();
  return KeyOutcome::go_on;
}

[[noreturn]] KeyOutcome exit_pop_up(OnlineSession& s) {
  leave_call(s);
  resident::return_to_application(s.m, s.ds);
}

KeyOutcome move(OnlineSession& s, std::uint16_t step) {
  screen::move_window(s.w, static_cast<std::uint16_t>((s.d.window_position + step) % 4));
  s.cursor_to_terminal();
  return KeyOutcome::go_on;
}

KeyOutcome move_next(OnlineSession& s) { return move(s, 1); }
KeyOutcome move_previous(OnlineSession& s) { return move(s, 3); }

struct ScanKey {
  std::uint8_t scan;
  KeyOutcome (*run)(OnlineSession&);
};

constexpr std::array<ScanKey, 11> kScanKeys = {{
    {kF1, help},
    {kF2, send_file},
    {kF3, receive_file},
    {kF4, communications_setup},
    {kF5, hang_up},
    {kF6, display_setup_key},
    {kF7, marking},
    {kF8, pause_call},
    {kF9, exit_pop_up},
    {kCtrlRight, move_next},
    {kCtrlLeft, move_previous},
}};

// Extended keys without a command have character code 0 and so send 00h.
void transmit(OnlineSession& s, std::uint8_t c) {
  if (s.test_mode()) {
    s.show(c);
  } else {
    port_write_byte(s.port, c);
  }
  if (s.online.echo_on) s.show(c);
}

}  // namespace

void pause_and_close(OnlineSession& s) {
  set_keep_line_on_close(s.port, true);
  s.online.call_paused = 1;
  stop_text_transfer(s);
  s.online.paused_full_screen = s.d.full_screen;
  // The terminal's text waits in the content image until the call goes on.
  if (!s.w.full_screen()) screen::save_work_area(s.w);
  s.online.resumed_at_popup = 0;
  s.online.resuming_call = 1;
  close_modem_window(s.m, s.ds);
}

// Closing the port with the line not kept drops DTR: the modem hangs up.
void leave_call(OnlineSession& s) {
  set_keep_line_on_close(s.port, false);
  s.online.resumed_at_popup = 0;
  s.online.resuming_call = 0;
  stop_text_transfer(s);
  close_modem_window(s.m, s.ds);
}

KeyOutcome take_online_key(OnlineSession& s, std::uint16_t key) {
  // What another resident program's pop-up leaves behind when it closes over
  // on-line mode: no key of the user's, nothing for the remote.
  if (key == resident::kDummyKey) return KeyOutcome::go_on;
  const std::uint8_t scan = screen::key_scan_code(key);
  const std::uint8_t character = screen::key_character(key);
  for (const ScanKey& k : kScanKeys)
    if (k.scan == scan) return k.run(s);
  if (character == 0 && scan == s.d.reslib.invocation_scan_code) {
    leave_call(s);
    resident::feed_invocation_key_and_return(s.m, s.ds);
  }
  // ANSI: keys as an xterm sends them; F1-F10 stay as in the other types.
  const bool function_key = character == 0 && scan >= kF1 && scan <= kF10;
  if (ansi_in_use(s.terminal) && !function_key) {
    for (char c : ansi_key_bytes(s.terminal, key)) transmit(s, static_cast<std::uint8_t>(c));
    return KeyOutcome::go_on;
  }
  transmit(s, character);
  return KeyOutcome::go_on;
}

}  // namespace modem
