// The DIALING window: what is dialed, the call time, the redial timer, the
// window's keys, and the hand-over to on-line mode when the carrier comes.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "ktmodem/dialing/dialing.h"
#include "ktmodem/dialing/dialing_clock.h"
#include "ktmodem/dialing/dialing_entry.h"
#include "ktmodem/dialing/entry_display.h"
#include "ktmodem/help_table.h"
#include "ktmodem/ktmodem_window.h"
#include "ktmodem/main_screen.h"
#include "ktmodem/new_number.h"
#include "ktmodem/online/online.h"
#include "ktmodem/serial/serial_port_codes.h"
#include "resident/release_time_slice.h"
#include "resident/reslib.h"
#include "screen/key_codes.h"
#include "screen/keys.h"
#include "screen/menu.h"
#include "screen/menu_keys.h"
#include "screen/window_ops.h"

namespace modem {

namespace {

constexpr std::array<std::string_view, 3> kDialMenu = {"F1HELP", "F2 NEW", "F3REPE"};
constexpr std::uint16_t kMenuItems = kDialMenu.size();
constexpr std::uint16_t kNewItem = 1;

constexpr std::string_view kDialingTitle = "DIALING";
constexpr std::string_view kDialedTitle = " DIALED";
constexpr std::string_view kWaitingStatus = "Waiting for modem to connect.  ESC to exit.";
constexpr std::string_view kRetryingStatus = "No carrier detected.  Retrying.  ESC to exit.";
constexpr std::string_view kAfterHelpStatus = "ESC to exit";
constexpr std::string_view kRetryingInFront = "No carrier detected.  Retrying in ";
constexpr std::string_view kRetryingInBack = " seconds.  ESC to exit.";
// The modem's own wait for the carrier (S7); a longer redial interval leaves
// the user waiting after the modem has given up, so the window says how long.
constexpr std::int32_t kModemCarrierWaitSeconds = 45;

constexpr int kLabelColumn = 4;
constexpr int kValueColumn = 20;
constexpr int kParityLabelColumn = 40;
constexpr int kParityValueColumn = 54;
constexpr std::size_t kLoginShown = 50;
constexpr int kCursorRow = 10;
constexpr int kCursorColumn = 2;

struct DialScreen {
  pc::Machine& m;
  std::uint16_t ds;
  KtModemData& d;
  screen::Window w;
  SerialPortContext port;
  int n;
  std::uint16_t menu_selection = 0;
  std::int32_t attempt_start = 0;
  // The message line as the dialing state has it, and the count-down that
  // stands in for it once the modem has given up on this attempt.
  std::string_view message = kWaitingStatus;
  bool modem_gave_up = false;
  std::int32_t shown_retry_in = -1;

  const settings::ModemSettingsBlock& block() const { return d.settings.block; }
};

// ---- drawing --------------------------------------------------------------------

// The status line is cleared first, so that a shorter text leaves nothing
// behind; the call time on it then comes back with the next pass.
void show_message(DialScreen& s, std::string_view text) {
  screen::clear_status_line(s.w);
  screen::set_status(s.w, text);
  s.d.shown_call_time = 0xFFFFFFFF;
}

void set_message(DialScreen& s, std::string_view text) {
  s.message = text;
  s.shown_retry_in = -1;
  show_message(s, text);
}

void labelled(const DialScreen& s, int row, std::string_view label, std::string_view value) {
  screen::window_text(s.w, label, row, kLabelColumn);
  screen::window_text(s.w, value, row, kValueColumn);
}

void draw_entry(const DialScreen& s) {
  const settings::ModemSettingsBlock& b = s.block();
  const bool pbx = entry_pbx(s.m, s.ds, s.n) != pc::FarPtr{};
  const bool long_distance = entry_access(s.m, s.ds, s.n) != pc::FarPtr{};
  labelled(s, 0, "Number   :", b.dial.entry_number[s.n].view());
  labelled(s, 1, "PBX      :", pbx ? b.dial.pbx_prefix.view() : "");
  labelled(s, 2, "LD Access:", long_distance ? b.dial.access_code.view() : "");
  labelled(s, 3, "LD Code  :", long_distance ? b.dial.user_code.view() : "");
  labelled(s, 4, "Baud Rate:", baud_text(b.entry_baud[s.n]));
  screen::window_text(s.w, "Parity   :", 4, kParityLabelColumn);
  screen::window_text(s.w, parity_letter(b.entry_parity[s.n]), 4, kParityValueColumn);
  labelled(s, 5, "Login    :", b.entry_login[s.n].view().substr(0, kLoginShown));
}

void draw(DialScreen& s) {
  screen::clear_window_areas(s.w);
  screen::draw_menu(s.w, kDialMenu, s.menu_selection);
  screen::set_title(s.w, kDialingTitle);
  set_message(s, kWaitingStatus);
  draw_entry(s);
  screen::window_cursor(s.w, kCursorRow, kCursorColumn);
}

// ---- attempts -------------------------------------------------------------------

bool key_waiting(pc::Machine& m) {
  pc::Registers r = m.registers();
  r.ax = 0x0100;
  m.interrupt(0x16, r);
  return !r.zf();
}

void discard_typed_keys(pc::Machine& m) {
  while (key_waiting(m)) screen::read_key(m);
}

void set_entry_port_codes(DialScreen& s) {
  s.d.serial.port_line_code = s.block().entry_parity[s.n];
  s.d.serial.port_speed_code = s.block().entry_baud[s.n];
}

// The redial timer starts once the commands are sent and dial_entry's wait is over.
void dial(DialScreen& s) {
  const settings::ModemSettingsBlock& b = s.block();
  dial_entry(s.m, s.ds, s.n, pc::FarPtr{s.ds, kUserCodeOffset},
             pc::FarPtr{s.ds, entry_number_offset(s.n)}, b.entry_baud[s.n], b.entry_parity[s.n],
             DialWaits::esc_leaves);
  s.attempt_start = clock_seconds(s.m);
  s.modem_gave_up = false;
}

void redial(DialScreen& s, bool retrying_message) {
  discard_typed_keys(s.m);
  s.d.pending_key = 0;
  if (retrying_message) {
    set_message(s, kRetryingStatus);
  } else if (s.shown_retry_in != -1) {
    // The count-down was for the attempt that ends now.
    set_message(s, s.message);
  }
  screen::set_title(s.w, kDialingTitle);
  set_entry_port_codes(s);
  dial(s);
  screen::set_title(s.w, kDialedTitle);
}

// Result codes (NO CARRIER and the like) are thrown away here.
void take_modem_byte(DialScreen& s) {
  if (port_read_byte(s.port) == -1) return;
  if (s.block().redial_interval > kModemCarrierWaitSeconds) s.modem_gave_up = true;
}

void show_retry_count_down(DialScreen& s, std::int32_t now) {
  if (!s.modem_gave_up) return;
  const std::int32_t left =
      std::max<std::int32_t>(0, s.block().redial_interval - seconds_between(s.attempt_start, now));
  if (left == s.shown_retry_in) return;
  s.shown_retry_in = left;
  show_message(s,
               std::string(kRetryingInFront) + std::to_string(left) + std::string(kRetryingInBack));
}

void connect(DialScreen& s) {
  if (s.block().entry_baud[s.n] == kSpeedAuto) read_connect_result(s.m, s.ds);
  select_entry_display(s.m, s.ds, s.n);
  online_mode(s.m, s.ds, pc::FarPtr{s.ds, entry_login_offset(s.n)});
}

// ---- keys -----------------------------------------------------------------------

using namespace screen::key_codes;

void help(DialScreen& s) {
  const int page = s.menu_selection == kNewItem       ? kHelpDialNumberPage
                   : s.n == settings::kNewNumberEntry ? kHelpNewNumberPage
                                                      : kHelpDialPresetPage;
  screen::show_help(s.w, modem_help(), page);
  screen::set_title(s.w, kDialedTitle);
  set_message(s, kAfterHelpStatus);
}

// The typed number is dialed in a dial screen of its own; when that one
// returns, this one goes on.
void new_number(DialScreen& s) {
  new_number_entry(s.m, s.ds);
  if (s.w.full_screen()) {
    s.w.set_full_screen(false);
    screen::show_small_window(s.w);
  }
  s.d.dial_number = entry_number_offset(s.n);
  draw(s);
  screen::set_title(s.w, kDialedTitle);
}

void repeat(DialScreen& s) { redial(s, false); }

constexpr std::array<void (*)(DialScreen&), kMenuItems> kItems = {help, new_number, repeat};

void select_item(DialScreen& s, std::uint16_t step) {
  s.menu_selection = static_cast<std::uint16_t>((s.menu_selection + step) % kMenuItems);
  screen::draw_menu(s.w, kDialMenu, s.menu_selection);
}

bool scan_code_key(DialScreen& s, std::uint16_t key) {
  const std::uint8_t scan = screen::key_scan_code(key);
  if (scan >= kF1 && scan <= kF3) {
    kItems[scan - kF1](s);
    return true;
  }
  return screen::take_menu_key(s.w, key,
                               [&](int step) { select_item(s, step > 0 ? 1 : kMenuItems - 1); },
                               {{kCursorRow, kCursorColumn}});
}

bool character_key(DialScreen& s, std::uint8_t character) {
  switch (character) {
    case kEsc:
      close_modem_window(s.m, s.ds);
      resident::return_to_application(s.m, s.ds);
    case kReturn:
    case kCtrlE:
      kItems[s.menu_selection % kMenuItems](s);
      return true;
    default:
      return false;
  }
}

// The keys the window acts on, whatever is typed ahead for on-line mode.
constexpr std::array<std::uint8_t, 3> kCommandScanCodes = {kF1, kF2, kF3};
constexpr std::array<std::uint8_t, 3> kCommandCharacters = {kEsc, kReturn, kCtrlE};

bool is_command_key(const DialScreen& s, std::uint16_t key) {
  const std::uint8_t scan = screen::key_scan_code(key);
  const std::uint8_t character = screen::key_character(key);
  if (character == 0 && scan == s.d.reslib.invocation_scan_code) return true;
  if (screen::is_menu_key(key)) return true;
  if (std::find(kCommandScanCodes.begin(), kCommandScanCodes.end(), scan) !=
      kCommandScanCodes.end())
    return true;
  return std::find(kCommandCharacters.begin(), kCommandCharacters.end(), character) !=
         kCommandCharacters.end();
}

void take_key(DialScreen& s, std::uint16_t key) {
  const std::uint8_t scan = screen::key_scan_code(key);
  const std::uint8_t character = screen::key_character(key);
  if (scan_code_key(s, key)) return;
  if (character == 0 && scan == s.d.reslib.invocation_scan_code) {
    close_modem_window(s.m, s.ds);
    resident::feed_invocation_key_and_return(s.m, s.ds);
  }
  if (character_key(s, character)) return;
  // Typed ahead for the remote: on-line mode takes it first.
  s.d.pending_key = key;
}

}  // namespace

void dial_screen(pc::Machine& m, std::uint16_t ds, int n) {
  DialScreen s{.m = m,
               .ds = ds,
               .d = modem_data(m, ds),
               .w = modem_window(m, ds),
               .port = serial_context(m, ds),
               .n = n};
  s.d.pending_key = 0;
  s.d.dial_number = entry_number_offset(n);
  draw(s);
  set_entry_port_codes(s);
  modem_init(m, ds, DialWaits::esc_leaves);
  dial(s);
  s.d.call_start = static_cast<std::uint32_t>(s.attempt_start);
  screen::set_title(s.w, kDialedTitle);

  for (;;) {
    if (carrier_detected(s.port)) {
      connect(s);
      return;
    }
    const std::int32_t now = clock_seconds(m);
    show_call_time(m, ds, now);
    if (seconds_between(s.attempt_start, now) > s.block().redial_interval) {
      redial(s, true);
      continue;
    }
    take_modem_byte(s);
    show_retry_count_down(s, now);
    // A count-down just shown cleared the call time: it is back before the
    // time until a key, a byte (the carrier's CONNECT or the modem giving up)
    // or the next second of the call time is given away.
    show_call_time(m, ds, now);
    resident::release_time_slice(m);
    if (!key_waiting(m)) continue;
    if (s.d.pending_key == 0) {
      take_key(s, screen::read_key(m));
      continue;
    }
    // Behind a key kept for on-line mode the window's own keys still work.
    // The keys typed in front of one wait aside meanwhile, so that help does
    // not read them, and go back into the buffer for on-line mode, unless
    // the key redialed, which throws the typed keys away.
    std::vector<std::uint16_t> held;
    if (auto key = screen::take_typed_key(
            m, [&s](std::uint16_t k) { return is_command_key(s, k); }, &held)) {
      take_key(s, *key);
      if (s.d.pending_key != 0) screen::put_keys_back(m, held);
    }
  }
}

}  // namespace modem
