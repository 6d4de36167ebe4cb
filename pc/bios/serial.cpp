// INT 14h: serial port service over the 8250 registers.
#include <array>

#include "pc/bios/bios.h"
#include "pc/bios/bios_data.h"
#include "pc/machine.h"

namespace pc::bios {

namespace {

// Divisors for a 1.8432 MHz UART clock, by bits 7-5 of the parameter byte.
constexpr std::array<std::uint16_t, 8> kDivisors = {1047, 768, 384, 192, 96, 48, 24, 12};

constexpr std::uint8_t kLsrDataReady = 0x01;
constexpr std::uint8_t kLsrThre = 0x20;
constexpr Nanos kTimeout = kSecond;

}  // namespace

void install_serial(Machine& m) {
  m.set_vector(0x14, m.add_handler(layout::bios_segment, [&m](Registers& r) {
    if (r.dx > 3) return;
    std::uint16_t base = m.memory().read16(bda::base + bda::com_ports + r.dx * 2u);
    if (base == 0) return;
    auto status = [&] {
      r.set_ah(m.in(static_cast<std::uint16_t>(base + 5)));
      r.set_al(m.in(static_cast<std::uint16_t>(base + 6)));
    };
    switch (r.ah()) {
      case 0x00: {  // initialise: AL = speed (7-5), parity (4-3), stop bits (2), word length (1-0)
        std::uint16_t divisor = kDivisors[r.al() >> 5];
        m.out(static_cast<std::uint16_t>(base + 3), 0x80);  // divisor latch access
        m.out(base, static_cast<std::uint8_t>(divisor));
        m.out(static_cast<std::uint16_t>(base + 1), static_cast<std::uint8_t>(divisor >> 8));
        m.out(static_cast<std::uint16_t>(base + 3), r.al() & 0x1F);
        m.out(static_cast<std::uint16_t>(base + 1), 0x00);
        status();
        break;
      }
      case 0x01: {  // send AL; AH bit 7 set on time-out
        std::uint8_t ch = r.al();
        m.out(static_cast<std::uint16_t>(base + 4), 0x03);
        Nanos end = m.now() + kTimeout;
        bool ready = false;
        while (!(ready = (m.in(static_cast<std::uint16_t>(base + 5)) & kLsrThre)) && m.now() < end)
          m.idle(WaitReason::time);
        if (ready) m.out(base, ch);
        status();
        r.set_al(ch);
        if (!ready) r.set_ah(r.ah() | 0x80);
        break;
      }
      case 0x02: {  // receive -> AL; AH line status, bit 7 on time-out
        m.out(static_cast<std::uint16_t>(base + 4), 0x01);
        Nanos end = m.now() + kTimeout;
        bool ready = false;
        while (!(ready = (m.in(static_cast<std::uint16_t>(base + 5)) & kLsrDataReady)) && m.now() < end)
          m.idle(WaitReason::time);
        std::uint8_t lsr = m.in(static_cast<std::uint16_t>(base + 5));
        r.set_al(ready ? m.in(base) : 0);
        r.set_ah(static_cast<std::uint8_t>((lsr & 0x1E) | (ready ? 0 : 0x80)));
        break;
      }
      case 0x03:  // status -> AH line, AL modem
        status();
        break;
      default:
        m.report_unimplemented("INT 14h function " + std::to_string(r.ah()));
        break;
    }
  }));
}

}  // namespace pc::bios
