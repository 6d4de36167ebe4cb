#include "screen/keys.h"

namespace screen {

std::uint16_t read_key(pc::Machine& m) {
  pc::Registers r = m.registers();
  r.ax = 0x0000;
  m.interrupt(0x16, r);
  return r.ax;
}

bool key_waiting(pc::Machine& m) {
  pc::Registers r = m.registers();
  r.ax = 0x0100;
  m.interrupt(0x16, r);
  return !r.zf();
}

void beep(pc::Machine& m) {
  pc::Registers r = m.registers();
  r.ax = 0x0E07;
  r.bx = 0x0007;  // page 0, attribute 7
  m.interrupt(0x10, r);
}

}  // namespace screen
