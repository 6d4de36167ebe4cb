#pragma once
// Marking mode: a cursor over the terminal's text selects a stretch of it,
// which ALT-F feeds to the application as keystrokes while the call waits.
#include "ktmodem/online/online_session.h"

namespace modem {

// Returns to on-line mode on F7 or Esc, with the terminal cursor where it
// was; F8, F9, ALT-F and the invocation key leave the pop-up and do not return.
void marking_mode(OnlineSession& s);

}  // namespace modem
