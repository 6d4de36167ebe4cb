// Voice dialing: the dial commands, and the DIALING screen that shows what was
// dialed and times it until the user picks up the handset and presses T.
#include <array>

#include "ktvoice/help_table.h"
#include "ktvoice/ktvoice_window.h"
#include "ktvoice/screens.h"
#include "ktvoice/voice_port.h"
#include "resident/bios_clock.h"
#include "screen/keys.h"
#include "screen/menu.h"
#include "screen/menu_keys.h"
#include "screen/window_ops.h"

namespace voice {

namespace {

// Dials an entry's number through the modem, then runs the screen that times the call.
// voice_dial_screen draws the number and codes, dials, and loops, refreshing the time and passing
// keys to take_key until that names the next screen or leaves the pop-up. DialScreen carries the
// entry and its codes through redials, while the menu selection and the call's start time live in
// the pop-up's data. voice_dial does the sending and needs no screen of its own.
constexpr std::array<std::string_view, 3> kDialMenu = {"F1HELP", "F2 NEW", "F3REPE"};
constexpr std::uint16_t kMenuItems = kDialMenu.size();
constexpr std::uint16_t kNewItem = 1;

constexpr std::string_view kDialingTitle = "  DIALING";
constexpr std::string_view kDialedTitle = "  DIALED ";
constexpr std::string_view kStatus = "T to Talk.  ESC to exit.";
// The modem goes on dialing after the commands are sent; keys wait that long.
constexpr std::int32_t kDialingSeconds = 4;

// On a Hayes-type modem the semicolon ends dialing in command state with the line still held, so
// another dial command can follow.
constexpr std::string_view kBackToCommandState = ";\r";
constexpr std::string_view kPause = ",";
constexpr std::string_view kEndOfCommand = "\r";

constexpr int kValueColumn = 15;
constexpr std::size_t kNumberShown = 16;

struct DialScreen {
  const VoicePopUp& p;
  int entry;
  // An unset code is one that is not sent; voice_dial also derives the shape of its command
  // sequence from this.
  std::optional<std::string_view> pbx;
  std::optional<std::string_view> access;

  const settings::DialSettings& dial() const { return p.d.settings.block.dial; }
  std::string_view number() const { return dial().entry_number[entry].view(); }
};

// The PBX prefix and the access number the entry's flags ask for, when set up.
void choose_codes(DialScreen& s) {
  const settings::DialSettings& dial = s.dial();
  s.pbx = std::nullopt;
  s.access = std::nullopt;
  if (dial.entry_pbx[s.entry] != 0 && !dial.pbx_prefix.view().empty())
    s.pbx = dial.pbx_prefix.view();
  if (dial.entry_ld[s.entry] != 0 && !dial.access_code.view().empty())
    s.access = dial.access_code.view();
}

void draw(const DialScreen& s) {
  const VoicePopUp& p = s.p;
  screen::clear_window_areas(p.w);
  screen::set_title(p.w, kDialingTitle);
  screen::set_status(p.w, kStatus);
  // The window has just been redrawn, so the time remembered as shown no longer matches what is on
  // it.
  forget_shown_call_time(p);
  screen::draw_menu(p.w, kDialMenu, p.d.dial_menu_selection);
  screen::window_text(p.w, "Number   :", 1, 1);
  screen::window_text(p.w, "PBX      :", 2, 1);
  screen::window_text(p.w, "LD Access:", 3, 1);
  screen::window_text(p.w, "LD Code  :", 4, 1);
  // Only the display is cut to 16 characters; voice_dial gets the whole number.
  work_text(p.w, s.number().substr(0, kNumberShown), 1, kValueColumn);
  work_text(p.w, s.pbx.value_or(""), 2, kValueColumn);
  work_text(p.w, s.access.value_or(""), 3, kValueColumn);
  // The user code is shown only together with an access number, just as voice_dial sends it only
  // then.
  work_text(p.w, s.access ? s.dial().user_code.view() : "", 4, kValueColumn);
}

// Dials, then times the modem's own dialing with the keys left waiting (ESC
// apart).
void dial_and_wait(DialScreen& s) {
  const VoicePopUp& p = s.p;
  choose_codes(s);
  voice_dial(p, s.pbx, s.access, s.dial().user_code.view(), s.number());
  const std::int32_t start = resident::clock_seconds(p.m);
  p.d.voice_call_start = static_cast<std::uint32_t>(start);
  while (resident::seconds_between(start, resident::clock_seconds(p.m)) < kDialingSeconds)
    leave_on_esc(p);
}

void repeat(DialScreen& s) {
  screen::set_title(s.p.w, kDialingTitle);
  dial_and_wait(s);
  screen::set_title(s.p.w, kDialedTitle);
}

// Help about what is being done: the first number or a preset dialed, or a
// new number when "F2 NEW" is highlighted.
int help_page(const DialScreen& s) {
  if (s.p.d.dial_menu_selection % kMenuItems == kNewItem) return kHelpNewNumberPage;
  return s.entry == settings::kNewNumberEntry ? kHelpDialFirstPage : kHelpDialPresetPage;
}

void help(const DialScreen& s) {
  screen::show_help(s.p.w, voice_help(), help_page(s));
  screen::set_title(s.p.w, kDialingTitle);
  screen::set_status(s.p.w, kStatus);
  forget_shown_call_time(s.p);
}

void select_item(const DialScreen& s, std::uint16_t step) {
  s.p.d.dial_menu_selection =
      static_cast<std::uint16_t>((s.p.d.dial_menu_selection + step) % kMenuItems);
  screen::draw_menu(s.p.w, kDialMenu, s.p.d.dial_menu_selection);
}

// A key of the screen; nullopt when the screen stays.
std::optional<VoiceScreen> take_key(DialScreen& s, std::uint16_t key) {
  const VoicePopUp& p = s.p;
  const std::uint8_t scan = screen::key_scan_code(key);
  switch (scan) {
    case kF1:
      help(s);
      return std::nullopt;
    case kF2:
      voice_send(p.m, p.ds, kEndOfCommand);
      return VoiceScreen::new_number;
    case kF3:
      repeat(s);
      return std::nullopt;
    default:
      break;
  }
  if (screen::take_menu_key(p.w, key,
                            [&](int step) { select_item(s, step > 0 ? 1 : kMenuItems - 1); }))
    return std::nullopt;
  if (is_invocation_key(p, key)) leave_with_invocation_key(p);
  switch (screen::key_character(key)) {
    case 'T':
    case 't':
      return VoiceScreen::talking;
    case kCtrlE:
      switch (p.d.dial_menu_selection % kMenuItems) {
        case 0:
          help(s);
          return std::nullopt;
        case kNewItem:
          return VoiceScreen::new_number;
        default:
          repeat(s);
          return std::nullopt;
      }
    case kEsc:
      voice_send(p.m, p.ds, kEndOfCommand);
      leave(p);
    default:
      screen::beep(p.m);
      return std::nullopt;
  }
}

}  // namespace

void leave_on_esc(const VoicePopUp& p) {
  if (!screen::take_typed_key(p.m,
                              [](std::uint16_t key) { return screen::key_character(key) == kEsc; }))
    return;
  voice_send(p.m, p.ds, kEndOfCommand);
  leave(p);
}

void wait_watching_esc(const VoicePopUp& p, std::int16_t n) {
  constexpr std::uint32_t kTicksPerSecond = 18;
  const std::uint32_t start = resident::bios_ticks(p.m);
  const std::uint32_t wanted = n > 0 ? kTicksPerSecond * static_cast<std::uint32_t>(n) : 0;
  do {
    leave_on_esc(p);
  } while (resident::ticks_between(start, resident::bios_ticks(p.m)) < wanted);
}

void voice_dial(const VoicePopUp& p, std::optional<std::string_view> pbx,
                std::optional<std::string_view> access, std::string_view user,
                std::string_view number) {
  const settings::DialSettings& dial = p.d.settings.block.dial;
  const std::string_view dial_command = dial.dial_command.view();
  // Sending a command at 300 baud takes as long as a wait: ESC is looked for
  // before each byte.
  const auto send = [&p](std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      leave_on_esc(p);
      voice_send(p.m, p.ds, text.substr(i, 1));
    }
  };
  const auto wait_for_service = [&] {
    wait_watching_esc(p, static_cast<std::int16_t>(dial.ld_delay));
  };

  voice_hang_up(p.m, p.ds);
  wait_watching_esc(p, 1);
  send(dial_command);
  if (pbx) {
    send(*pbx);
    for (std::uint16_t i = 0; i < dial.pbx_delay; ++i) send(kPause);
  }
  // The service's access number, the number and the user code go in separate
  // commands, so that each waits for the service's dial tone in our time.
  if (access) {
    send(*access);
    send(kBackToCommandState);
    wait_for_service();
    send(dial_command);
  }
  send(number);
  if (access) {
    send(kBackToCommandState);
    wait_for_service();
    send(dial_command);
    send(user);
  }
  send(kEndOfCommand);
}

VoiceScreen voice_dial_screen(const VoicePopUp& p, int entry) {
  DialScreen s{.p = p, .entry = entry, .pbx = std::nullopt, .access = std::nullopt};
  // What is stored is the offset of the entry's number, not its index.
  p.d.dialed_number = entry_number_offset(entry);
  // Needed before draw, which shows the codes; dial_and_wait would choose them too late for that.
  choose_codes(s);
  draw(s);
  dial_and_wait(s);
  screen::set_title(p.w, kDialedTitle);
  for (;;) {
    screen::window_cursor(p.w, kStatusCursorRow, kStatusCursorColumn);
    show_voice_call_time(p.m, p.ds);
    // The key is read only when one is waiting, so that the loop keeps coming round to refresh the
    // call time.
    if (!screen::key_waiting(p.m)) continue;
    if (auto next = take_key(s, screen::read_key(p.m))) return *next;
  }
}

}  // namespace voice
