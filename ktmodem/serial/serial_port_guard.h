#pragma once
// Interrupts off for a foreground read-modify-write of what the receive handler
// also changes; the previous interrupt flag comes back afterwards, as
// PUSHF / CLI ... POPF would leave it.
#include "pc/machine.h"

namespace modem {

class InterruptsOff {
 public:
  explicit InterruptsOff(pc::Machine& m) : m_(m), were_enabled_(m.interrupts_enabled()) {
    m_.cli();
  }
  ~InterruptsOff() {
    if (were_enabled_) m_.sti();
  }
  InterruptsOff(const InterruptsOff&) = delete;
  InterruptsOff& operator=(const InterruptsOff&) = delete;

 private:
  pc::Machine& m_;
  bool were_enabled_;
};

}  // namespace modem
