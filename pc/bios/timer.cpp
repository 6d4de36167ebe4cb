// INT 08h (timer tick), INT 1Ch (user tick hook) and INT 1Ah (time of day).
#include "pc/bios/bios.h"
#include "pc/bios/bios_data.h"
#include "pc/machine.h"

namespace pc::bios {

void install_timer(Machine& m) {
  // INT 08h, IRQ0: count the tick, roll over at midnight, call INT 1Ch, end the interrupt.
  m.set_vector(0x08, m.add_handler(layout::bios_segment, [&m](Registers& r) {
    Memory& mem = m.memory();
    std::uint32_t count = mem.read32(bda::base + bda::timer_count) + 1;
    if (count >= bda::ticks_per_day) {
      count = 0;
      mem.write8(bda::base + bda::timer_rollover, 1);
    }
    mem.write32(bda::base + bda::timer_count, count);
    m.interrupt(0x1C, r);
    m.out(0x20, 0x20);
  }));

  // INT 1Ah. AH 00h: read the clock -> CX:DX ticks since midnight, AL the
  // midnight flag (cleared by reading). AH 01h: set the clock from CX:DX.
  auto last_read = std::make_shared<std::uint32_t>(0xFFFFFFFF);
  m.set_vector(0x1A, m.add_handler(layout::bios_segment, [&m, last_read](Registers& r) {
    Memory& mem = m.memory();
    switch (r.ah()) {
      case 0x00: {
        std::uint32_t count = mem.read32(bda::base + bda::timer_count);
        // A second read that sees the same count is a program waiting for time.
        if (count == *last_read) {
          m.idle(WaitReason::time);
          count = mem.read32(bda::base + bda::timer_count);
        }
        *last_read = count;
        r.cx = static_cast<std::uint16_t>(count >> 16);
        r.dx = static_cast<std::uint16_t>(count);
        r.set_al(mem.read8(bda::base + bda::timer_rollover));
        mem.write8(bda::base + bda::timer_rollover, 0);
        break;
      }
      case 0x01:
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
