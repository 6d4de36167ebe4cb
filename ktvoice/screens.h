#pragma once
// The screens of a KTVOICE pop-up. They form one chain, held as a state in the
// data segment rather than as nested calls: each screen runs until the next
// one takes over and says which, or until the pop-up ends (which never
// returns). No screen comes back to the one it came from.
#include <cstdint>
#include <optional>
#include <string_view>

#include "ktvoice/ktvoice_data.h"
#include "screen/key_codes.h"
#include "screen/window.h"

namespace voice {

enum class VoiceScreen : std::uint16_t {
  main = 0,
  dialing = 1,  // dials `dialed_entry`
  talking = 2,
  new_number = 3,
};

// What every screen works with.
struct VoicePopUp {
  pc::Machine& m;
  std::uint16_t ds;
  KtVoiceData& d;
  screen::Window w;
};

VoicePopUp voice_pop_up(pc::Machine& m, std::uint16_t data_segment);

// Runs the chain from the main screen until the pop-up ends.
[[noreturn]] void run_screens(pc::Machine& m, std::uint16_t data_segment);

VoiceScreen main_screen(const VoicePopUp& p);
VoiceScreen voice_dial_screen(const VoicePopUp& p, int entry);
VoiceScreen voice_talk_screen(const VoicePopUp& p);
VoiceScreen voice_new_number(const VoicePopUp& p);

// Sends the dial commands: on hook for a second, then the dial command with the
// PBX prefix and its pauses, and with an access number the three commands of
// the long-distance service, `ld_delay` seconds apart. nullopt is none.
void voice_dial(const VoicePopUp& p, std::optional<std::string_view> pbx,
                std::optional<std::string_view> access, std::string_view user,
                std::string_view number);

// ESC typed ahead while the dialer sends or waits: the dial is stopped as on
// the DIALED screen (a carriage return, the window closed, the modem on hook)
// and the pop-up ends. Other keys stay typed ahead.
void leave_on_esc(const VoicePopUp& p);
// wait_seconds (n seconds of ticks, 18 to the second) looking for ESC meanwhile.
void wait_watching_esc(const VoicePopUp& p, std::int16_t n);

// Feeds the dialed number and the call time to the application and ends the pop-up.
[[noreturn]] void feed_call(const VoicePopUp& p);

// ---- what the screens share ---------------------------------------------------

// The keys the screens read the same way; numpad + and -, CTRL ← and CTRL →
// and CTRL-C are screen::take_menu_key's.
using screen::key_codes::kCtrlE;
using screen::key_codes::kEsc;
using screen::key_codes::kF1;
using screen::key_codes::kF2;
using screen::key_codes::kF3;
using screen::key_codes::kF6;

// Character 0 with the invocation scan code.
bool is_invocation_key(const VoicePopUp& p, std::uint16_t key);
// Closes the window and hands the application the invocation key.
[[noreturn]] void leave_with_invocation_key(const VoicePopUp& p);
// Closes the window and returns to the application.
[[noreturn]] void leave(const VoicePopUp& p);

// The status line's call time is drawn again at the next show.
inline void forget_shown_call_time(const VoicePopUp& p) { p.d.shown_call_time = 0xFFFFFFFF; }

}  // namespace voice
