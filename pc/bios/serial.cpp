// INT 14h: serial port service over the 8250 registers.
#include <array>

#include "pc/bios/bios.h"
#include "pc/bios/bios_data.h"
#include "pc/devices/uart8250.h"
#include "pc/machine.h"

namespace pc::bios {

namespace {

// Divisors for a 1.8432 MHz UART clock, by bits 7-5 of the parameter byte.
constexpr std::array<std::uint16_t, 8> kDivisors = {1047, 768, 384, 192, 96, 48, 24, 12};

using U = Uart8250;
constexpr std::uint8_t kLsrErrors = U::lsr_oe | U::lsr_pe | U::lsr_fe | U::lsr_bi;
constexpr std::uint8_t kTimedOut = 0x80;  // AH bit 7
constexpr Nanos kTimeout = kSecond;

}  // namespace

void install_serial(Machine& m) {
  m.set_vector(0x14, m.add_handler(layout::bios_segment, [&m](Registers& r) {
    if (r.dx > 3) return;
    std::uint16_t base = m.memory().read16(bda::base + bda::com_ports + r.dx * 2u);
    if (base == 0) return;
    auto reg = [base](std::uint8_t offset) { return static_cast<std::uint16_t>(base + offset); };
    auto status = [&] {
      r.set_ah(m.in(reg(U::lsr)));
      r.set_al(m.in(reg(U::msr)));
    };
    switch (r.ah()) {
      case 0x00: {  // initialise: AL = speed (7-5), parity (4-3), stop bits (2), word length (1-0)
        std::uint16_t divisor = kDivisors[r.al() >> 5];
        m.out(reg(U::lcr), U::lcr_dlab);
        m.out(reg(U::dll), static_cast<std::uint8_t>(divisor));
        m.out(reg(U::dlm), static_cast<std::uint8_t>(divisor >> 8));
        m.out(reg(U::lcr), r.al() & 0x1F);
        m.out(reg(U::ier), 0x00);
        status();
        break;
      }
      case 0x01: {  // send AL; AH bit 7 set on time-out
        std::uint8_t ch = r.al();
        m.out(reg(U::mcr), U::mcr_dtr | U::mcr_rts);
        Nanos end = m.now() + kTimeout;
        bool ready = false;
        while (!(ready = (m.in(reg(U::lsr)) & U::lsr_thre)) && m.now() < end)
          m.idle(WaitReason::time);
        if (ready) m.out(reg(U::thr), ch);
        status();
        r.set_al(ch);
        if (!ready) r.set_ah(r.ah() | kTimedOut);
        break;
      }
      case 0x02: {  // receive -> AL; AH line status errors, bit 7 on time-out
        m.out(reg(U::mcr), U::mcr_dtr);
        Nanos end = m.now() + kTimeout;
        // Reading LSR clears its error bits: what the wait saw is the status.
        std::uint8_t lsr = 0;
        std::uint8_t errors = 0;
        while (!((lsr = m.in(reg(U::lsr))) & U::lsr_dr) && m.now() < end) {
          errors |= lsr & kLsrErrors;
          m.idle(WaitReason::time);
        }
        const bool ready = (lsr & U::lsr_dr) != 0;
        errors |= lsr & kLsrErrors;
        r.set_al(ready ? m.in(reg(U::rbr)) : 0);
        r.set_ah(static_cast<std::uint8_t>(errors | (ready ? 0 : kTimedOut)));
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
