// INT 08h (timer tick), INT 1Ch (user tick hook) and INT 1Ah (time of day).
#include <algorithm>

#include "pc/bios/bios.h"
#include "pc/bios/bios_data.h"
#include "pc/devices/pit8253.h"
#include "pc/machine.h"
#include "pc/port_registers.h"

namespace pc::bios {

namespace {

// Adds ticks to the count at 0040:006C, rolling over at midnight with the flag.
void count_ticks(Memory& mem, std::uint64_t ticks) {
  std::uint64_t count = mem.read32(bda::base + bda::timer_count) + ticks;
  if (count >= bda::ticks_per_day) {
    count %= bda::ticks_per_day;
    mem.write8(bda::base + bda::timer_rollover, 1);
  }
  mem.write32(bda::base + bda::timer_count, static_cast<std::uint32_t>(count));
}

}  // namespace

Nanos next_clock_second(Machine& m) {
  m.catch_up_ticks();
  const std::uint32_t count = m.memory().read32(bda::base + bda::timer_count);
  const std::uint64_t second = static_cast<std::uint64_t>(count) * 10 / bda::ticks_per_ten_seconds;
  // The first count whose second is the next one.
  const std::uint64_t next = std::min<std::uint64_t>(
      ((second + 1) * bda::ticks_per_ten_seconds + 9) / 10, bda::ticks_per_day);
  return m.pit().tick_from_now(next > count ? next - count : 1);
}

void install_timer(Machine& m, std::shared_ptr<ClockPolling> polling) {
  // INT 08h, IRQ0: count the tick, roll over at midnight, call INT 1Ch, end the interrupt.
  const FarPtr int08 = m.add_handler(layout::bios_segment, [&m](Registers& r) {
    count_ticks(m.memory(), 1);
    m.interrupt(0x1C, r);
    m.out(Pic8259Registers::command_port, Pic8259Registers::non_specific_eoi);
  });
  m.set_vector(0x08, int08);
  m.set_bios_tick(int08, m.vector(0x1C),
                  [&m](std::uint64_t ticks) { count_ticks(m.memory(), ticks); });

  // INT 1Ah. AH 00h: read the clock -> CX:DX ticks since midnight, AL the
  // midnight flag (cleared by reading). AH 01h: set the clock from CX:DX.
  m.set_vector(0x1A, m.add_handler(layout::bios_segment, [&m, polling](Registers& r) {
    Memory& mem = m.memory();
    m.catch_up_ticks();
    switch (r.ah()) {
      case 0x00: {  // read the clock
        std::uint32_t count = mem.read32(bda::base + bda::timer_count);
        polling->same_reads = count == polling->last_read ? polling->same_reads + 1 : 0;
        // Reading the same count again and again is a program waiting for
        // time (once more is a program noting when it starts). Between key
        // polls, the key poll waits for the tick instead.
        if (polling->same_reads >= 2 && !polling->key_polled_since_read) {
          m.idle(WaitReason::time);
          m.catch_up_ticks();
          count = mem.read32(bda::base + bda::timer_count);
          if (count != polling->last_read) polling->same_reads = 0;
        }
        polling->last_read = count;
        polling->key_polled_since_read = false;
        polling->read_since_key_poll = true;
        r.cx = static_cast<std::uint16_t>(count >> 16);
        r.dx = static_cast<std::uint16_t>(count);
        r.set_al(mem.read8(bda::base + bda::timer_rollover));
        mem.write8(bda::base + bda::timer_rollover, 0);
        break;
      }
      case 0x01:  // set the clock
        mem.write32(bda::base + bda::timer_count, (static_cast<std::uint32_t>(r.cx) << 16) | r.dx);
        mem.write8(bda::base + bda::timer_rollover, 0);
        break;
      default:
        m.report_unimplemented("INT 1Ah function " + std::to_string(r.ah()));
        break;
    }
  }));
}

}  // namespace pc::bios
