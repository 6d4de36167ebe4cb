// What runs at every press of the invocation key: the number at the
// application's cursor into entry 0, the window, the modem reset, and the
// chain of screens from the main screen on.
#include "ktvoice/ktvoice_main.h"
#include "ktvoice/ktvoice_window.h"
#include "ktvoice/screens.h"
#include "ktvoice/voice_port.h"
#include "resident/reslib.h"
#include "screen/keys.h"
#include "screen/number_capture.h"
#include "screen/window_ops.h"

namespace voice {

VoicePopUp voice_pop_up(pc::Machine& m, std::uint16_t ds) {
  return {m, ds, voice_data(m, ds), voice_window(m, ds)};
}

void run_screens(pc::Machine& m, std::uint16_t ds) {
  const VoicePopUp p = voice_pop_up(m, ds);
  p.d.current_screen = static_cast<std::uint16_t>(VoiceScreen::main);
  for (;;) {
    VoiceScreen next = VoiceScreen::main;
    switch (static_cast<VoiceScreen>(static_cast<std::uint16_t>(p.d.current_screen))) {
      case VoiceScreen::main:
        next = main_screen(p);
        break;
      case VoiceScreen::dialing:
        // Nothing is dialed into a data call: the main screen says why.
        if (ready_to_dial(m, ds)) {
          next = voice_dial_screen(p, p.d.dialed_entry & 3);
        } else {
          screen::beep(m);
        }
        break;
      case VoiceScreen::talking:
        next = voice_talk_screen(p);
        break;
      case VoiceScreen::new_number:
        next = voice_new_number(p);
        break;
    }
    p.d.current_screen = static_cast<std::uint16_t>(next);
  }
}

void pop_up_entry(pc::Machine& m, std::uint16_t ds) {
  const screen::Window w = voice_window(m, ds);
  // The number is read from the application's screen, so this has to happen before the window is
  // opened over it.
  screen::capture_number(w, entry_number_offset(settings::kNewNumberEntry));
  screen::open_window(w);
  voice_port_reset(m, ds);
  run_screens(m, ds);
}

bool is_invocation_key(const VoicePopUp& p, std::uint16_t key) {
  return screen::key_character(key) == 0 &&
         screen::key_scan_code(key) == p.d.reslib.invocation_scan_code;
}

// Closes the window and hangs up first, because the call after that hands control to the
// application, with the invocation key fed to it.
void leave_with_invocation_key(const VoicePopUp& p) {
  close_voice_window(p.m, p.ds);
  resident::feed_invocation_key_and_return(p.m, p.ds);
}

void leave(const VoicePopUp& p) {
  close_voice_window(p.m, p.ds);
  resident::return_to_application(p.m, p.ds);
}

}  // namespace voice
