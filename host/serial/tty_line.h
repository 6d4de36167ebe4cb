#pragma once
// A host serial device (`tty:/dev/ttyUSB0`) as the far side of a UART: the
// UART's line format becomes the device's speed, data bits, parity and stop
// bits; DTR, RTS and break go to the real lines; DCD, CTS, DSR and RI come from
// them.
//
// The device is opened raw with CLOCAL (reading never waits for DCD, which is
// reported as a modem-status input instead) and HUPCL (closing it drops DTR).
// A device that does without some of this (a pty has no modem-control lines and
// keeps 8 data bits without parity) still works: each refusal is noted once in
// problems(), and without modem-control lines CTS, DSR and DCD read as on and
// RI as off, as on a three-wire cable.
#include <termios.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/serial/fd_channel.h"
#include "pc/line/serial_line.h"

namespace host {

// The termios speed for a line speed: the exact one, else the nearest.
speed_t speed_for_baud(std::uint32_t baud);
std::uint32_t baud_for_speed(speed_t speed);
// c_cflag's character-format bits (CSIZE, CSTOPB, PARENB, PARODD, CMSPAR) for a format.
tcflag_t format_cflag(const pc::LineFormat& format);

class TtyLine : public pc::SerialLine {
 public:
  // nullptr and *error when the device cannot be opened or is not a terminal.
  static std::unique_ptr<TtyLine> open(const std::string& device, std::string* error);

  void transmit(std::uint8_t byte, pc::Nanos now) override;
  std::optional<std::uint8_t> receive(pc::Nanos now) override;
  pc::Nanos next_event(pc::Nanos now) override;
  void poll(pc::Nanos now) override;
  void set_dtr(bool on, pc::Nanos now) override;
  void set_rts(bool on, pc::Nanos now) override;
  void set_break(bool on, pc::Nanos now) override;
  void set_format(const pc::LineFormat& format, pc::Nanos now) override;
  // As sampled at the last poll.
  pc::ModemStatusLines status(pc::Nanos now) const override;

  bool has_modem_lines() const { return has_modem_lines_; }
  // What the device refused, each kind once.
  const std::vector<std::string>& problems() const { return problems_; }
  int wait_fd() const;

 private:
  explicit TtyLine(int fd);
  void note(const std::string& problem);
  void set_modem_line(int bit, bool on, const char* name);
  void sample_modem_lines();

  FdChannel channel_;
  bool has_modem_lines_ = true;
  pc::ModemStatusLines lines_;
  std::vector<std::string> problems_;
};

}  // namespace host
