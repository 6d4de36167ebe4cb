#pragma once
// The new-number entry: entry 0's number, whether it is dialed with the PBX
// prefix and the long-distance service, its speed, parity and login script,
// typed in field by field and then dialed.
#include <cstdint>

#include "pc/machine.h"

namespace modem {

// Hangs up, shows entry 0 in the pop-up window and takes keys until the user
// dials it (F2, or RETURN through the last field); returns when that dial
// screen returns. ESC and the invocation key leave the pop-up instead; what
// was changed until then stays in entry 0.
void new_number_entry(pc::Machine& m, std::uint16_t data_segment);

}  // namespace modem
