// The driver's waiting primitives: whole seconds by the BIOS clock, and short
// busy-wait units.
#include "ktmodem/serial/serial_port.h"
#include "pc/bios/bios_data.h"

namespace modem {

namespace {

constexpr std::uint32_t kTicksPerSecond = 18;

std::uint32_t read_ticks(pc::Machine& m) {
  pc::Registers r = m.registers();
  r.ax = 0x0000;
  m.interrupt(0x1A, r);
  return (static_cast<std::uint32_t>(r.cx) << 16) | r.dx;
}

}  // namespace

void wait_seconds(pc::Machine& m, std::int16_t n) {
  if (n <= 0) return;
  const std::uint32_t start = read_ticks(m);
  const std::uint32_t wanted = kTicksPerSecond * static_cast<std::uint32_t>(n);
  // Elapsed ticks, not an equal count: the count goes back to zero at midnight.
  for (;;) {
    const std::uint32_t now = read_ticks(m);
    const std::uint32_t elapsed = now >= start ? now - start : now + pc::bda::ticks_per_day - start;
    if (elapsed >= wanted) return;
  }
}

void delay_units(pc::Machine& m, std::uint16_t n) { m.delay(n * kDelayUnit); }

}  // namespace modem
