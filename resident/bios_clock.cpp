/*
 * Turns the BIOS tick count into seconds and intervals; a later reading smaller than the start
 * means midnight has passed, so one day's length is added.
 */
#include "resident/bios_clock.h"

namespace resident {

namespace {
constexpr std::uint32_t kTicksPerSecond = 18;
}  // namespace

std::uint32_t bios_ticks(pc::Machine& m) {
  pc::Registers r = m.registers();
  r.ax = 0x0000;
  m.interrupt(0x1A, r);
  return (static_cast<std::uint32_t>(r.cx) << 16) | r.dx;
}

std::int32_t clock_seconds(pc::Machine& m) {
  // Multiplying first keeps the precision: 1092 ticks give 10920 / 182 = 60 seconds.
  return static_cast<std::int32_t>(bios_ticks(m) * 10 / pc::bda::ticks_per_ten_seconds);
}

std::int32_t seconds_between(std::int32_t start, std::int32_t now) {
  return now >= start ? now - start : now + kClockSecondsPerDay - start;
}

std::uint32_t ticks_between(std::uint32_t start, std::uint32_t now) {
  return now >= start ? now - start : now + pc::bda::ticks_per_day - start;
}

void wait_seconds(pc::Machine& m, std::int16_t n) {
  if (n <= 0) return;
  const std::uint32_t start = bios_ticks(m);
  const std::uint32_t wanted = kTicksPerSecond * static_cast<std::uint32_t>(n);
  // Comparing elapsed ticks, not a target count, lets the wait cross midnight.
  while (ticks_between(start, bios_ticks(m)) < wanted) {
  }
}

}  // namespace resident
