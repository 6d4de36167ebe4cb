#pragma once
// On-line mode: the terminal on a call. Received text goes through the terminal
// emulation to the screen, typed keys go to the remote, the carrier is watched,
// and the function keys offer help, hang-up, pause and exit.
//
// Entered from the dial screen when the carrier comes, from the main screen
// without dialing, and by the pop-up itself to take up a paused call.
#include <cstdint>

#include "pc/far_ptr.h"
#include "pc/machine.h"

namespace modem {

// Runs on-line mode until the call ends: the carrier is lost (after RETURN) or
// F5 hangs up. F8 (pause), F9 (exit) and the invocation key leave the pop-up
// and do not return. `login` is the auto-login script to run first; the null
// pointer or an empty text for none.
void online_mode(pc::Machine& m, std::uint16_t data_segment, pc::FarPtr login);

// Carries the terminal between the small window and the full screen: the
// other view goes up with the text of the terminal, the port reopened with the
// line kept. Menu bar, title and message line are the caller's to draw.
void switch_online_view(pc::Machine& m, std::uint16_t data_segment);

}  // namespace modem
