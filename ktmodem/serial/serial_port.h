#pragma once
// KTMODEM's serial port driver: interrupt-driven reception into the ring of
// SerialPortState, polled transmission, the modem-control lines, the break,
// receive-side XON/XOFF, and the two waiting primitives.
//
// The port is the one the settings block's `comm_port` names at the moment of
// each call: 1 selects COM1, every other value COM2. All state is in emulated
// memory; a SerialPortContext only says where it is.
#include <array>
#include <cstdint>
#include <functional>

#include "ktmodem/serial/serial_port_state.h"
#include "pc/clock.h"
#include "pc/machine.h"

namespace modem {

struct SerialPortContext {
  pc::Machine& m;
  std::uint16_t data_segment;
  std::uint16_t state_offset;      // SerialPortState in the data segment
  std::uint16_t comm_port_offset;  // the settings block's 16-bit `comm_port`
  std::uint16_t code_segment;      // holds the receive handlers and, at word 0, the data segment
  // Takes what test mode transmits, to be shown as if received; with none set
  // the bytes are dropped.
  std::function<void(std::uint8_t)> test_mode_echo;
};

struct SerialPortInfo {
  std::uint16_t base;            // 8250 registers
  std::uint8_t irq_mask;         // bit at the 8259's mask register
  std::uint8_t vector;           // interrupt vector of the IRQ line
  std::uint16_t bios_port;       // DX for INT 14h
  std::uint16_t handler_offset;  // receive handler in the code segment
};

// COM1, COM2.
extern const std::array<SerialPortInfo, 2> serial_ports;

// The port a `comm_port` value selects.
const SerialPortInfo& port_for_comm_port(std::uint16_t comm_port);
// The port the context's settings select now.
const SerialPortInfo& selected_port(const SerialPortContext& c);

SerialPortState& serial_state(const SerialPortContext& c);

// Registers the two receive handlers at code_segment:com1_handler and
// :com2_handler. Each finds the data segment in code_segment word 0 and the
// state at state_offset there. Done once at start-up; port_open points the
// vectors at them.
void register_receive_handlers(pc::Machine& m, std::uint16_t code_segment,
                               std::uint16_t state_offset);

// Initialises the port with the BIOS parameter byte (speed code OR line code),
// hooks its vector, unmasks its IRQ, enables the received-data interrupt,
// raises DTR, RTS and OUT2, and empties the ring. Reopening repeats all steps.
void port_open(const SerialPortContext& c, std::uint8_t parameter);
// Opens the port again with new codes and keeps what the ring holds. With the
// handshake on (and not in test mode) the remote is held with an XOFF first,
// sent whole at the old speed; comm_read_byte lets it go again as usual.
void port_reopen(const SerialPortContext& c, std::uint8_t parameter);
// Masks the IRQ and disables the UART's interrupt; DTR and RTS stay on only with
// `keep_line_on_close`. Empties the ring positions.
void port_close(const SerialPortContext& c);

// The next received byte (0-255), or -1 when the ring is empty. Never waits.
std::int16_t port_read_byte(const SerialPortContext& c);
bool port_has_input(const SerialPortContext& c);
// port_read_byte inside the receive-side XON/XOFF handshake.
std::int16_t comm_read_byte(const SerialPortContext& c);

// Transmits one byte, waiting for the transmitter without limit; raises DTR and
// RTS first. In test mode hands the byte to test_mode_echo instead.
void port_write_byte(const SerialPortContext& c, std::uint8_t byte);
// A zero-terminated text at far address `text` (at most one segment); a null
// pointer (0000:0000) sends nothing.
void port_write_string(const SerialPortContext& c, pc::FarPtr text);
// The same for a text of the program's own; nullptr sends nothing.
void port_write_string(const SerialPortContext& c, const char* text);

bool carrier_detected(const SerialPortContext& c);
// DTR and RTS off: the modem hangs up. The next write or open raises them.
void drop_line(const SerialPortContext& c);
// Clears the break bit, waits delay_units(10), sets it: the line stays in the
// break condition until the port is next opened.
void send_break(const SerialPortContext& c);
// Ends a break: the break bit cleared, the rest of the line control kept.
void end_break(const SerialPortContext& c);

void set_keep_line_on_close(const SerialPortContext& c, bool keep);
// The handshake toggle: `xon_xoff_enabled` and a cleared `flow_request` in one
// word write.
void set_xon_xoff(const SerialPortContext& c, bool enabled);

// Waits n seconds of BIOS clock ticks, counted 18 to the second. Survives the
// clock's return to zero at midnight. n <= 0 returns at once.
void wait_seconds(pc::Machine& m, std::int16_t n);
// Busy-waits n fixed units. A unit is chosen so that 100 units make a second:
// the transfer's timed_read(n), 100 n unsuccessful reads with one unit between,
// then lasts n seconds.
inline constexpr pc::Nanos kDelayUnit = 10 * pc::kMillisecond;
void delay_units(pc::Machine& m, std::uint16_t n);

}  // namespace modem
