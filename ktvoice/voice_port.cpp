/*
 * Drives the modem over the 8250 registers and uses INT 14h only to set the line parameters.
 * voice_port_reset samples the carrier and keeps the result in the data segment's data_call flag,
 * which makes sending and hanging up do nothing while it is set. ready_to_dial samples the carrier
 * again when the flag is set, and runs the reset before it allows a dial.
 */
#include "ktvoice/voice_port.h"

#include "ktvoice/ktvoice_window.h"
#include "pc/port_registers.h"

namespace voice {

namespace {

constexpr std::string_view kModemSetUp = "AT S8=1 S7=255\r";
constexpr std::uint8_t kPortParameter = 0x43;  // 300 baud, no parity, 1 stop bit, 8 bits

// 8250 registers and bits.
using Uart = pc::Uart8250Registers;
constexpr std::uint8_t kMcrDtrRts = Uart::mcr_dtr | Uart::mcr_rts;

// Both fields must name the same port: base 0x3F8 goes with DX 0, base 0x2F8 with DX 1.
struct Port {
  std::uint16_t base;
  std::uint16_t bios_port;  // DX for INT 14h
};

Port selected_port(pc::Machine& m, std::uint16_t ds) {
  return m.memory().read16(pc::FarPtr{ds, kCommPortOffset}) == 1 ? Port{0x3F8, 0} : Port{0x2F8, 1};
}

// Read, change and write back, so that the MCR bits in neither mask keep their state.
void update_mcr(pc::Machine& m, const Port& p, std::uint8_t clear, std::uint8_t set) {
  const std::uint16_t mcr = static_cast<std::uint16_t>(p.base + Uart::mcr);
  m.out(mcr, static_cast<std::uint8_t>((m.in(mcr) & ~clear) | set));
}

bool carrier_on(pc::Machine& m, const Port& p) {
  return (m.in(static_cast<std::uint16_t>(p.base + Uart::msr)) & Uart::msr_dcd) != 0;
}

}  // namespace

void voice_port_reset(pc::Machine& m, std::uint16_t ds) {
  const bool data_call = carrier_on(m, selected_port(m, ds));
  // The flag is stored before voice_send below, which would drop the set-up text if an earlier
  // data call still had it set.
  voice_data(m, ds).data_call = data_call ? 1 : 0;
  if (data_call) return;
  pc::Registers r = m.registers();
  r.ax = kPortParameter;  // AH 00h: initialise
  r.dx = selected_port(m, ds).bios_port;
  m.interrupt(0x14, r);
  voice_send(m, ds, kModemSetUp);
}

bool in_data_call(pc::Machine& m, std::uint16_t ds) { return voice_data(m, ds).data_call != 0; }

bool ready_to_dial(pc::Machine& m, std::uint16_t ds) {
  if (!in_data_call(m, ds)) return true;
  if (carrier_on(m, selected_port(m, ds))) return false;
  voice_port_reset(m, ds);
  return true;
}

void voice_send(pc::Machine& m, std::uint16_t ds, std::string_view text) {
  if (in_data_call(m, ds)) return;
  const Port p = selected_port(m, ds);
  for (char c : text) {
    update_mcr(m, p, 0, kMcrDtrRts);
    while ((m.in(static_cast<std::uint16_t>(p.base + Uart::lsr)) & Uart::lsr_thre) == 0)
      m.idle(pc::WaitReason::time);
    m.out(static_cast<std::uint16_t>(p.base + Uart::thr), static_cast<std::uint8_t>(c));
  }
}

void voice_hang_up(pc::Machine& m, std::uint16_t ds) {
  if (in_data_call(m, ds)) return;
  update_mcr(m, selected_port(m, ds), kMcrDtrRts, 0);
}

}  // namespace voice
