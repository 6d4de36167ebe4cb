#pragma once
// The auto-login script of a call, run against on-line mode's port, terminal,
// keyboard and message line.
#include "ktmodem/online/online_session.h"
#include "pc/far_ptr.h"

namespace modem {

// Runs the script at `login` (at most one settings field long; a field
// without a closing zero ends at its last byte). Title and message line are
// left cleared for on-line mode to draw.
void run_online_login(OnlineSession& s, pc::FarPtr login);

}  // namespace modem
