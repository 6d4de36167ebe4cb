// On-line mode's course: the set-up, the loop of passes (received text, the
// carrier, one key), and the end of the call.
#include "ktmodem/online/online.h"

#include <array>
#include <optional>
#include <span>

#include "ktmodem/dialing/dialing_clock.h"
#include "ktmodem/ktmodem_window.h"
#include "ktmodem/login/online_login.h"
#include "ktmodem/online/online_session.h"
#include "ktmodem/terminal/terminal_keys.h"
#include "ktmodem/transfer/transfer.h"
#include "resident/release_time_slice.h"
#include "screen/keys.h"
#include "screen/window_ops.h"

namespace modem {

namespace {

constexpr std::uint8_t kReturn = 0x0D;
// A key typed while dialing waits this long after the connection, and a
// RETURN among those keys this long before the next key goes.
constexpr std::int16_t kPendingKeyDelaySeconds = 3;
constexpr std::int16_t kAfterPendingReturnDelay = 2;

bool text_empty(pc::Machine& m, pc::FarPtr text) {
  return text == pc::FarPtr{} || m.memory().read8(text.linear()) == 0;
}

// The window gives way to the full screen with the line kept.
void go_full_screen(OnlineSession& s) {
  set_keep_line_on_close(s.port, true);
  close_modem_window(s.m, s.ds);
  s.w.set_full_screen(true);
  screen::open_window(s.w);
  s.reopen_port();
}

// The ANSI terminal takes what has come in runs, drawing once for each.
void take_received_runs(OnlineSession& s) {
  std::array<std::uint8_t, 256> run{};
  for (;;) {
    std::size_t n = 0;
    for (std::int16_t c; n < run.size() && (c = comm_read_byte(s.port)) != -1;)
      run[n++] = static_cast<std::uint8_t>(c);
    if (n == 0) return;
    term_display_bytes(s.terminal, std::span(run).first(n));
    if (s.online.transfer_state == kTransferCapturing)
      for (std::size_t i = 0; i < n; ++i) capture_byte(s, run[i]);
  }
}

void take_received(OnlineSession& s) {
  if (s.test_mode()) return;
  if (ansi_in_use(s.terminal)) {
    take_received_runs(s);
    return;
  }
  for (std::int16_t c = comm_read_byte(s.port); c != -1; c = comm_read_byte(s.port)) {
    s.show(static_cast<std::uint8_t>(c));
    if (s.online.transfer_state == kTransferCapturing)
      capture_byte(s, static_cast<std::uint8_t>(c));
  }
}

// A text file goes one byte per pass, and nothing after its last byte.
void send_text(OnlineSession& s) {
  if (s.online.transfer_state != kTransferSendingText) return;
  const std::int16_t next = text_send_next_byte(s);
  if (next == -1) return;
  const auto c = static_cast<std::uint8_t>(next);
  if (s.test_mode()) {
    s.show(c);
    return;
  }
  port_write_byte(s.port, c);
  if (s.online.echo_on) s.show(c);
}

// True when the call has ended: the user has read the message and pressed RETURN.
bool carrier_lost(OnlineSession& s) {
  if (s.online.carrier_check_off != 0 || s.test_mode() || carrier_detected(s.port)) return false;
  s.show_status(kCarrierLostStatus);
  while (screen::key_character(screen::read_key(s.m)) != kReturn) {
  }
  stop_text_transfer(s);
  return true;
}

struct KeySource {
  // The key taken last came from `pending_key` and was a RETURN.
  bool after_pending_return = false;
};

// The key typed while dialing comes first; none when nothing waits.
std::optional<std::uint16_t> next_key(OnlineSession& s, KeySource& source) {
  if (s.d.pending_key != 0) {
    const std::uint16_t key = s.d.pending_key;
    s.d.pending_key = 0;
    source.after_pending_return = screen::key_character(key) == kReturn;
    return key;
  }
  if (!term_key_ready(s.online.terminal, s.d.current_terminal, s.keys)) return std::nullopt;
  if (source.after_pending_return) wait_seconds(s.m, kAfterPendingReturnDelay);
  source.after_pending_return = false;
  return term_read_key(s.online.terminal, s.d.current_terminal, s.keys);
}

// A call taken up by the pop-up itself ends with the pop-up's window closed,
// as the pop-up opened it.
void end_call(OnlineSession& s) {
  if (s.online.resumed_at_popup == 0) return;
  set_keep_line_on_close(s.port, false);
  s.online.resumed_at_popup = 0;
  s.online.resuming_call = 0;
  close_modem_window(s.m, s.ds);
}

}  // namespace

void online_enter(OnlineSession& s) {
  s.restart_port();
  const bool resuming = s.online.resuming_call != 0;
  if (resuming && s.online.paused_full_screen != 0) {
    screen::clear_status_line(s.w);
  } else {
    screen::clear_window_areas(s.w);
  }
  s.draw_frame();
  s.cursor_to_terminal();
  if (resuming) {
    if (s.online.paused_full_screen != 0) {
      s.online.paused_full_screen = 0;
    } else {
      screen::save_work_area(s.w);
    }
  } else {
    s.online.terminal.term_row = 0;
    s.online.terminal.term_col = 0;
    s.d.call_start = static_cast<std::uint32_t>(clock_seconds(s.m));
    s.d.shown_call_time = 0xFFFFFFFF;
  }
  // The ANSI terminal's screen outlives the pop-up: a call taken up again
  // shows it as it was, a new call starts on a new terminal.
  if (ansi_in_use(s.terminal)) {
    if (resuming) {
      ansi_redraw(s.terminal);
    } else {
      ansi_new_call(s.terminal);
    }
    s.cursor_to_terminal();
  }
  if (s.d.pending_key != 0) wait_seconds(s.m, kPendingKeyDelaySeconds);
}

void online_mode(pc::Machine& m, std::uint16_t ds, pc::FarPtr login) {
  OnlineSession s(m, ds);
  if (s.online.resuming_call == 0 && s.d.current_screen_mode != 0 && !s.w.full_screen())
    go_full_screen(s);
  online_enter(s);
  if (!text_empty(m, login)) {
    run_online_login(s, login);
    s.draw_title_and_status();
  }

  KeySource source;
  for (;;) {
    if (s.online.current_menus_off == 0) show_call_time(m, ds, clock_seconds(m));
    s.cursor_to_terminal();
    take_received(s);
    send_text(s);
    if (carrier_lost(s)) break;
    // With no text to send, the time until the next key, byte or second of
    // the call time is given away rather than spent polling.
    if (s.online.transfer_state != kTransferSendingText && s.d.pending_key == 0)
      resident::release_time_slice(m);
    const std::optional<std::uint16_t> key = next_key(s, source);
    if (key && take_online_key(s, *key) == KeyOutcome::call_ended) break;
  }
  end_call(s);
}

}  // namespace modem
