#pragma once
// The serial driver's one state record, shared by the receive interrupt handler
// and the pop-up. It lives in KTMODEM's data segment for the life of the
// resident program; the driver's functions keep nothing else between calls.
#include <array>
#include <cstddef>
#include <cstdint>

#include "pc/le_types.h"

namespace modem {

inline constexpr std::size_t kRxRingSize = 1024;
// Held bytes from which the remote sender is asked to stop (half the ring).
inline constexpr std::int16_t kFlowStopLevel = 512;

inline constexpr pc::u8 kXon = 0x11;
inline constexpr pc::u8 kXoff = 0x13;

// Values of `flow_request`.
inline constexpr pc::u8 kFlowNone = 0;
inline constexpr pc::u8 kFlowStop = 1;
inline constexpr pc::u8 kFlowResume = 2;

struct SerialPortState {
  std::array<pc::u8, kRxRingSize> rx_ring;
  pc::le16 rx_read_pos;   // index into rx_ring; written only by the foreground
  pc::le16 rx_write_pos;  // index into rx_ring; written only by the receive handler
  pc::le16 rx_count;      // signed: bytes held, kept by both sides
  // These two are one word: the handshake toggle writes both at once.
  pc::u8 xon_xoff_enabled;
  pc::u8 flow_request;
  pc::u8 last_flow_char;  // 0 none yet, kXon or kXoff
  pc::u8 keep_line_on_close;
  pc::u8 port_speed_code;
  pc::u8 port_line_code;
  pc::le16 test_mode;
};

static_assert(alignof(SerialPortState) == 1);
static_assert(offsetof(SerialPortState, rx_ring) == 0);
static_assert(offsetof(SerialPortState, rx_read_pos) == 1024);
static_assert(offsetof(SerialPortState, rx_write_pos) == 1026);
static_assert(offsetof(SerialPortState, rx_count) == 1028);
static_assert(offsetof(SerialPortState, xon_xoff_enabled) == 1030);
static_assert(offsetof(SerialPortState, flow_request) == 1031);
static_assert(offsetof(SerialPortState, last_flow_char) == 1032);
static_assert(offsetof(SerialPortState, keep_line_on_close) == 1033);
static_assert(offsetof(SerialPortState, port_speed_code) == 1034);
static_assert(offsetof(SerialPortState, port_line_code) == 1035);
static_assert(offsetof(SerialPortState, test_mode) == 1036);
static_assert(sizeof(SerialPortState) == 1038);

// The record as the program image holds it at load time.
inline constexpr SerialPortState initial_serial_port_state() {
  SerialPortState s{};
  s.xon_xoff_enabled = 1;
  s.port_speed_code = 0xFF;  // AUTO
  s.port_line_code = 0x03;   // 8 data bits, no parity, 1 stop bit
  return s;
}

}  // namespace modem
