// The foreground side of the receive ring, the XON/XOFF handshake and the
// driver's flags.
#include <cstddef>

#include "ktmodem/serial/serial_port.h"
#include "ktmodem/serial/serial_port_guard.h"

namespace modem {

// Takes the oldest byte as 0 to 255, so -1 can only mean an empty ring, which is when the two
// positions are equal. Interrupts stay off throughout because the receive handler also changes
// rx_count: an increment landing between this read and write would be lost.
std::int16_t port_read_byte(const SerialPortContext& c) {
  InterruptsOff atomic(c.m);
  SerialPortState& s = serial_state(c);
  if (s.rx_read_pos == s.rx_write_pos) return -1;
  s.rx_count = static_cast<std::uint16_t>(s.rx_count.as_signed() - 1);
  const std::uint8_t byte = s.rx_ring[s.rx_read_pos];
  // Wraps at the end of the ring: from 1023 the next position is 1024 % 1024 = 0.
  s.rx_read_pos = static_cast<std::uint16_t>((s.rx_read_pos + 1) % kRxRingSize);
  return byte;
}

bool port_has_input(const SerialPortContext& c) {
  const SerialPortState& s = serial_state(c);
  return s.rx_read_pos != s.rx_write_pos;
}

namespace {

// Recording the character lets the callers skip a repeat of the one sent last.
void send_flow_char(const SerialPortContext& c, std::uint8_t ch) {
  port_write_byte(c, ch);
  serial_state(c).last_flow_char = ch;
}

}  // namespace

std::int16_t comm_read_byte(const SerialPortContext& c) {
  SerialPortState& s = serial_state(c);
  if (s.xon_xoff_enabled) {
    if (s.flow_request == kFlowStop && s.last_flow_char != kXoff) {
      send_flow_char(c, kXoff);
    } else if (s.flow_request == kFlowResume && s.last_flow_char != kXon) {
      send_flow_char(c, kXon);
    }
  }
  const std::int16_t ch = port_read_byte(c);
  // A stopped sender delivers no byte that would make the receive handler renew flow_request, so
  // the emptied ring is what releases it.
  if (s.xon_xoff_enabled && ch == -1 && s.last_flow_char != kXon) {
    s.flow_request = kFlowResume;
    send_flow_char(c, kXon);
  }
  return ch;
}

// A null pointer writes nothing, and text without a terminating zero ends after 65536 bytes.
void port_write_string(const SerialPortContext& c, pc::FarPtr text) {
  if (text == pc::FarPtr{}) return;
  for (std::uint32_t n = 0; n < 0x10000; ++n, text = text + 1) {
    const std::uint8_t ch = c.m.memory().read8(text);
    if (ch == 0) return;
    port_write_byte(c, ch);
  }
}

void port_write_string(const SerialPortContext& c, const char* text) {
  if (text == nullptr) return;
  for (; *text != '\0'; ++text) port_write_byte(c, static_cast<std::uint8_t>(*text));
}

void set_keep_line_on_close(const SerialPortContext& c, bool keep) {
  serial_state(c).keep_line_on_close = keep ? 1 : 0;
}

void set_xon_xoff(const SerialPortContext& c, bool enabled) {
  // Relies on the two bytes being adjacent: either setting also zeroes flow_request, while
  // last_flow_char stays.
  const auto offset =
      static_cast<std::uint16_t>(c.state_offset + offsetof(SerialPortState, xon_xoff_enabled));
  // Low byte the flag, high byte flow_request.
  c.m.memory().write16(pc::FarPtr{c.data_segment, offset}, enabled ? 0x0001 : 0x0000);
}

}  // namespace modem
