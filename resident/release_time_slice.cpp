#include "resident/release_time_slice.h"

namespace resident {

void release_time_slice(pc::Machine& m) {
  pc::Registers r = m.registers();
  r.ax = 0x1680;
  m.interrupt(0x2F, r);
}

}  // namespace resident
