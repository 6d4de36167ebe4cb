#pragma once
// The multitaskers' idle call (INT 2Fh AX=1680h): a loop that has found
// nothing to do gives its time away until a key, a byte or the clock's next
// second. Harmless where nothing answers it.
#include "pc/machine.h"

namespace resident {

void release_time_slice(pc::Machine& m);

}  // namespace resident
