// The TALKING screen: the modem lets go of the line, the call goes on through
// the handset, and the call is timed; F feeds the number and the call time to
// the application.
#include <algorithm>
#include <array>
#include <cstring>

#include "ktvoice/help_table.h"
#include "ktvoice/ktvoice_window.h"
#include "ktvoice/screens.h"
#include "ktvoice/voice_port.h"
#include "resident/bios_clock.h"
#include "resident/release_time_slice.h"
#include "resident/reslib.h"
#include "screen/call_time.h"
#include "screen/keys.h"
#include "screen/menu.h"
#include "screen/menu_keys.h"
#include "screen/window_ops.h"

namespace voice {

namespace {

constexpr std::array<std::string_view, 2> kTalkMenu = {"F1HELP", "F2 NEW"};
constexpr std::uint16_t kMenuItems = kTalkMenu.size();

constexpr std::string_view kTitle = "  TALKING";
constexpr std::string_view kStatus = "ESC to exit.";
constexpr std::string_view kStatusAfterHelp = "ESC to exit";
constexpr std::uint8_t kFKey = 0x21;
constexpr pc::u8 kBackslashScanCode = 0x2B;

void start_talking(const VoicePopUp& p) {
  screen::clear_menu_column(p.w);
  screen::clear_title(p.w);
  screen::clear_status_line(p.w);
  screen::set_title(p.w, kTitle);
  screen::set_status(p.w, kStatus);
  screen::draw_menu(p.w, kTalkMenu, p.d.talk_menu_selection);
  // The modem stops waiting for a carrier and hangs up; the handset keeps the call.
  voice_send(p.m, p.ds, "\r");
  p.d.voice_call_start = static_cast<std::uint32_t>(resident::clock_seconds(p.m));
  forget_shown_call_time(p);
}

void help(const VoicePopUp& p) {
  screen::show_help(p.w, voice_help(), kHelpNewNumberPage);
  screen::set_title(p.w, kTitle);
  screen::set_status(p.w, kStatusAfterHelp);
  forget_shown_call_time(p);
}

// A key of the screen; nullopt when the screen stays.
std::optional<VoiceScreen> take_key(const VoicePopUp& p, std::uint16_t key) {
  const std::uint8_t scan = screen::key_scan_code(key);
  switch (scan) {
    case kF1:
      help(p);
      return std::nullopt;
    case kF2:
      return VoiceScreen::new_number;
    case kFKey:
      feed_call(p);
    default:
      break;
  }
  // Two items: numpad + and - both go to the other one.
  if (screen::take_menu_key(p.w, key, [&](int) {
        p.d.talk_menu_selection =
            static_cast<std::uint16_t>((p.d.talk_menu_selection + 1) % kMenuItems);
        screen::draw_menu(p.w, kTalkMenu, p.d.talk_menu_selection);
      }))
    return std::nullopt;
  if (is_invocation_key(p, key)) leave_with_invocation_key(p);
  switch (screen::key_character(key)) {
    case 'T':
    case 't':
      start_talking(p);
      return std::nullopt;
    case kCtrlE:
      if (p.d.talk_menu_selection % kMenuItems != 0) return VoiceScreen::new_number;
      help(p);
      return std::nullopt;
    case kEsc:
      leave(p);
    default:
      screen::beep(p.m);
      return std::nullopt;
  }
}

}  // namespace

VoiceScreen voice_talk_screen(const VoicePopUp& p) {
  start_talking(p);
  for (;;) {
    screen::window_cursor(p.w, kStatusCursorRow, kStatusCursorColumn);
    show_voice_call_time(p.m, p.ds);
    // The time until a key or the next second of the call time is given away.
    resident::release_time_slice(p.m);
    if (!screen::key_waiting(p.m)) continue;
    if (auto next = take_key(p, screen::read_key(p.m))) return *next;
  }
}

void feed_call(const VoicePopUp& p) {
  // A call over midnight counts from zero again, as its display did.
  const std::int32_t elapsed = std::max<std::int32_t>(
      0, resident::clock_seconds(p.m) - static_cast<std::int32_t>(p.d.voice_call_start));
  std::array<char, 8> buffer;
  const std::string_view time = screen::call_time_text(elapsed, buffer);
  const std::string_view number =
      p.m.memory().object_at<settings::DialText>(pc::FarPtr{p.ds, p.d.dialed_number}).view();

  std::array<pc::u8, kFeedTextSize>& text = p.d.feed_text;
  text.fill(0);
  std::size_t n = 0;
  for (char c : number) {
    // The feed's escape byte itself goes as the escape of its own key.
    if (static_cast<pc::u8>(c) == resident::feed_escape) {
      text[n++] = resident::feed_escape;
      text[n++] = resident::feed_escape;
      text[n++] = kBackslashScanCode;
    } else {
      text[n++] = static_cast<pc::u8>(c);
    }
  }
  text[n++] = ' ';
  std::memcpy(text.data() + n, time.data(), time.size());

  close_voice_window(p.m, p.ds);
  resident::feed_text_and_return(p.m, p.ds,
                                 static_cast<std::uint16_t>(offsetof(KtVoiceData, feed_text)));
}

}  // namespace voice
