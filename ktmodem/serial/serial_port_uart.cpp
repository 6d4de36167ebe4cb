// Everything that reaches the UART and the 8259: opening and closing the port,
// the receive interrupt handlers, transmission, the modem-control lines and
// the break.
#include "doslib/dos_calls.h"
#include "ktmodem/serial/serial_port.h"
#include "ktmodem/serial/serial_port_guard.h"
#include "pc/port_registers.h"
#include "resident/reslib_state.h"

namespace modem {

namespace {

using Uart = pc::Uart8250Registers;
using Pic = pc::Pic8259Registers;
constexpr std::uint8_t kMcrDtrRts = Uart::mcr_dtr | Uart::mcr_rts;
constexpr std::uint8_t kMcrOpen = kMcrDtrRts | Uart::mcr_out2;  // OUT2 lets the interrupt through

std::uint16_t reg(const SerialPortInfo& p, std::uint16_t offset) {
  return static_cast<std::uint16_t>(p.base + offset);
}

void update_register(pc::Machine& m, std::uint16_t port, std::uint8_t clear, std::uint8_t set) {
  m.out(port, static_cast<std::uint8_t>((m.in(port) & ~clear) | set));
}

void reset_ring_positions(SerialPortState& s) {
  s.rx_read_pos = 0;
  s.rx_write_pos = 0;
}

// One byte per interrupt; the interrupt identification register is not read.
void receive_interrupt(pc::Machine& m, std::uint16_t code_segment, std::uint16_t state_offset,
                       const SerialPortInfo& port) {
  // The timer and the keyboard may interrupt the rest.
  m.sti();
  m.in(reg(port, Uart::lsr));  // clears any overrun, parity, framing or break indication
  const std::uint8_t byte = m.in(reg(port, Uart::rbr));

  const std::uint16_t ds =
      m.memory().read16(pc::FarPtr{code_segment, resident::code::data_segment_word});
  auto& s = m.memory().object_at<SerialPortState>(pc::FarPtr{ds, state_offset});
  const std::uint16_t next = static_cast<std::uint16_t>((s.rx_write_pos + 1) % kRxRingSize);
  // A full ring drops the byte but keeps the count true, so the stop request
  // still follows the fill.
  if (next != s.rx_read_pos) {
    s.rx_ring[s.rx_write_pos] = byte;
    s.rx_write_pos = next;
    s.rx_count = static_cast<std::uint16_t>(s.rx_count.as_signed() + 1);
  }
  if (s.xon_xoff_enabled)
    s.flow_request = s.rx_count.as_signed() >= kFlowStopLevel ? kFlowStop : kFlowResume;
  // The stop goes out from here, so that the remote is stopped whatever screen
  // the pop-up shows meanwhile; on-line mode's reads let it go again. With
  // the transmitter busy the next byte tries again. In test mode nothing is
  // transmitted: the foreground shows the XOFF.
  if (s.xon_xoff_enabled && !s.test_mode && s.flow_request == kFlowStop &&
      s.last_flow_char != kXoff && (m.in(reg(port, Uart::lsr)) & Uart::lsr_thre) != 0) {
    m.out(reg(port, Uart::thr), kXoff);
    s.last_flow_char = kXoff;
  }

  m.cli();
  m.out(Pic::command_port, Pic::non_specific_eoi);
}

}  // namespace

const std::array<SerialPortInfo, 2> serial_ports{{
    {0x3F8, 0x10, 0x0C, 0, resident::code::com1_handler},
    {0x2F8, 0x08, 0x0B, 1, resident::code::com2_handler},
}};

const SerialPortInfo& port_for_comm_port(std::uint16_t comm_port) {
  return serial_ports[comm_port == 1 ? 0 : 1];
}

const SerialPortInfo& selected_port(const SerialPortContext& c) {
  return port_for_comm_port(c.m.memory().read16(pc::FarPtr{c.data_segment, c.comm_port_offset}));
}

SerialPortState& serial_state(const SerialPortContext& c) {
  return c.m.memory().object_at<SerialPortState>(pc::FarPtr{c.data_segment, c.state_offset});
}

void register_receive_handlers(pc::Machine& m, std::uint16_t code_segment,
                               std::uint16_t state_offset) {
  for (const SerialPortInfo& port : serial_ports) {
    m.register_handler(pc::FarPtr{code_segment, port.handler_offset},
                       [&m, code_segment, state_offset, &port](pc::Registers&) {
                         receive_interrupt(m, code_segment, state_offset, port);
                       });
  }
}

namespace {

// port_open's steps up to the ring: the BIOS initialisation, the vector, the
// 8259 and the UART's interrupt and modem-control lines.
void program_port(const SerialPortContext& c, std::uint8_t parameter) {
  pc::Machine& m = c.m;
  const SerialPortInfo& port = selected_port(c);

  pc::Registers r = m.registers();
  r.ax = parameter;  // AH 00h: initialise
  r.dx = port.bios_port;
  m.interrupt(0x14, r);

  m.cli();
  doslib::DosCalls(m).set_vector(port.vector, pc::FarPtr{c.code_segment, port.handler_offset});
  update_register(m, Pic::mask_port, port.irq_mask, 0);
  update_register(m, reg(port, Uart::lcr), Uart::lcr_dlab, 0);
  m.out(reg(port, Uart::ier), Uart::ier_erbfi);
  m.out(reg(port, Uart::mcr), kMcrOpen);
  m.sti();
}

void wait_until_sent(const SerialPortContext& c) {
  const std::uint16_t lsr = reg(selected_port(c), Uart::lsr);
  while ((c.m.in(lsr)&Uart::lsr_temt) == 0) c.m.idle(pc::WaitReason::time);
}

}  // namespace

void port_open(const SerialPortContext& c, std::uint8_t parameter) {
  program_port(c, parameter);
  InterruptsOff atomic(c.m);
  SerialPortState& s = serial_state(c);
  reset_ring_positions(s);
  s.rx_count = 0;
}

void port_reopen(const SerialPortContext& c, std::uint8_t parameter) {
  SerialPortState& s = serial_state(c);
  if (s.xon_xoff_enabled != 0 && s.test_mode == 0 && s.last_flow_char != kXoff) {
    port_write_byte(c, kXoff);
    s.last_flow_char = kXoff;
  }
  // The XOFF goes at the old speed, before the divisor changes.
  wait_until_sent(c);
  program_port(c, parameter);
}

void port_close(const SerialPortContext& c) {
  pc::Machine& m = c.m;
  const SerialPortInfo& port = selected_port(c);
  SerialPortState& s = serial_state(c);

  m.cli();
  update_register(m, Pic::mask_port, 0, port.irq_mask);
  update_register(m, reg(port, Uart::lcr), Uart::lcr_dlab, 0);
  m.out(reg(port, Uart::ier), 0x00);
  m.out(reg(port, Uart::mcr), s.keep_line_on_close ? kMcrDtrRts : 0x00);
  m.sti();

  // The count is left for port_open to clear.
  reset_ring_positions(s);
}

bool carrier_detected(const SerialPortContext& c) {
  return (c.m.in(reg(selected_port(c), Uart::msr)) & Uart::msr_dcd) != 0;
}

void drop_line(const SerialPortContext& c) {
  update_register(c.m, reg(selected_port(c), Uart::mcr), kMcrDtrRts, 0);
}

void port_write_byte(const SerialPortContext& c, std::uint8_t byte) {
  if (serial_state(c).test_mode) {
    if (c.test_mode_echo) c.test_mode_echo(byte);
    return;
  }
  const SerialPortInfo& port = selected_port(c);
  update_register(c.m, reg(port, Uart::mcr), 0, kMcrDtrRts);
  // The receive handler may send an XOFF: the look at the transmitter and the
  // write are one step, so that neither byte is written over the other.
  for (;;) {
    {
      InterruptsOff atomic(c.m);
      if ((c.m.in(reg(port, Uart::lsr)) & Uart::lsr_thre) != 0) {
        c.m.out(reg(port, Uart::thr), byte);
        return;
      }
    }
    c.m.idle(pc::WaitReason::time);
  }
}

void send_break(const SerialPortContext& c) {
  const std::uint16_t lcr = reg(selected_port(c), Uart::lcr);
  update_register(c.m, lcr, Uart::lcr_break, 0);
  delay_units(c.m, 10);
  update_register(c.m, lcr, 0, Uart::lcr_break);
}

void end_break(const SerialPortContext& c) {
  update_register(c.m, reg(selected_port(c), Uart::lcr), Uart::lcr_break, 0);
}

}  // namespace modem
