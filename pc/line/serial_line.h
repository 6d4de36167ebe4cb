#pragma once
// The far side of a UART: whatever is plugged into the serial port (the Hayes
// modem, a loopback plug, a host tty or pty, a test script).
//
// The UART drives the line: it hands over each byte when its transmission on the
// wire is complete, and pulls received bytes one character time apart, so bytes
// move at the programmed speed. `poll` lets the line advance its own timers; the
// machine calls it at every instruction boundary and before asking `next_event`.
#include <cstdint>
#include <optional>

#include "pc/clock.h"

namespace pc {

// Line format as programmed into the UART.
struct LineFormat {
  std::uint32_t baud = 0;      // 0: divisor latch not yet set
  std::uint8_t data_bits = 8;  // 5..8
  std::uint8_t stop_bits = 1;  // 1 or 2
  char parity = 'N';           // 'N', 'O', 'E', 'M', 'S'

  // Bits on the wire per character, start bit included.
  unsigned bits_per_char() const { return 1u + data_bits + stop_bits + (parity == 'N' ? 0u : 1u); }
  // Time one character occupies on the wire.
  Nanos char_time() const {
    return baud == 0 ? kNever : static_cast<Nanos>(bits_per_char()) * kSecond / baud;
  }
};

// Modem-status inputs of the UART (MSR bits 4-7).
struct ModemStatusLines {
  bool cts = false;
  bool dsr = false;
  bool ri = false;
  bool dcd = false;
};

class SerialLine {
 public:
  virtual ~SerialLine() = default;

  // A byte left the UART's transmitter at time `now`.
  virtual void transmit(std::uint8_t byte, Nanos now) = 0;

  // The next byte the far side sends, if one is ready at `now`. The UART calls
  // this at most once per character time.
  virtual std::optional<std::uint8_t> receive(Nanos now) = 0;

  // Earliest time at or after `now` at which something changes on the line
  // (a byte becomes ready, a status line moves, a timer of the far side runs
  // out); kNever when nothing is scheduled. Used to skip idle virtual time and
  // to let the host sleep.
  virtual Nanos next_event(Nanos now) {
    (void)now;
    return kNever;
  }

  // Let the far side advance its own timers to `now`.
  virtual void poll(Nanos now) { (void)now; }

  // How many bytes the far side has ready for the receiver now, as far as it
  // knows: a run of them may be taken in a batch no longer than they last.
  // kUnknownBacklog when it cannot tell.
  static constexpr std::size_t kUnknownBacklog = static_cast<std::size_t>(-1);
  virtual std::size_t backlog() const { return kUnknownBacklog; }

  // Modem-control outputs (MCR bits 0, 1) and the break condition (LCR bit 6).
  virtual void set_dtr(bool on, Nanos now) {
    (void)on;
    (void)now;
  }
  virtual void set_rts(bool on, Nanos now) {
    (void)on;
    (void)now;
  }
  virtual void set_break(bool on, Nanos now) {
    (void)on;
    (void)now;
  }

  // The UART's line format changed (divisor latch or LCR written).
  virtual void set_format(const LineFormat& format, Nanos now) {
    (void)format;
    (void)now;
  }

  virtual ModemStatusLines status(Nanos now) const {
    (void)now;
    return {};
  }
};

}  // namespace pc
