/*
 * Reads the BIOS tick count through interrupt 1Ah and turns it into seconds and differences that
 * stay right across one midnight.
 */
#include "ktmodem/dialing/dialing_clock.h"

namespace modem {

std::uint32_t bios_ticks(pc::Machine& m) {
  pc::Registers r = m.registers();
  r.ax = 0x0000;
  m.interrupt(0x1A, r);
  return (static_cast<std::uint32_t>(r.cx) << 16) | r.dx;
}

// 182 ticks count as 10 seconds and the fraction is dropped.
std::int32_t clock_seconds(pc::Machine& m) { return static_cast<std::int32_t>(bios_ticks(m) * 10 / 182); }

std::int32_t seconds_between(std::int32_t start, std::int32_t now) {
  return now >= start ? now - start : now + kClockSecondsPerDay - start;
}

std::uint32_t ticks_between(std::uint32_t start, std::uint32_t now) {
  return now >= start ? now - start : now + pc::bda::ticks_per_day - start;
}

}  // namespace modem
