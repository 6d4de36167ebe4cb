#pragma once
// A pseudo-terminal as the far side of a UART (`pty`): any host program that
// opens the slave (minicom, lrzsz, a script) is the remote end of the serial
// line. Bytes it writes reach the UART at line speed (the UART takes them one
// character time apart; meanwhile they wait here and in the kernel, which
// holds the writer back); bytes the UART transmits are written to the master.
//
// The line is raw (no echo, no translation) until the program opening the
// slave sets modes of its own. While no program has the slave open, what the
// UART transmits is lost, as on an unplugged cable, and CTS, DSR and DCD are
// off; while one has it open they are on (a null-modem cable with its
// handshake lines looped at the host's end). RI stays off; DTR, RTS and break
// have nowhere to go on a pty. The UART's speed is set on the pty, so programs
// that ask for it see it.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "host/serial/fd_channel.h"
#include "pc/line/serial_line.h"

namespace host {

class PtyLine : public pc::SerialLine {
 public:
  // nullptr and *error when no pseudo-terminal can be had.
  static std::unique_ptr<PtyLine> open(std::string* error);

  void transmit(std::uint8_t byte, pc::Nanos now) override;
  std::optional<std::uint8_t> receive(pc::Nanos now) override;
  pc::Nanos next_event(pc::Nanos now) override;
  void poll(pc::Nanos now) override;
  void set_format(const pc::LineFormat& format, pc::Nanos now) override;
  // As of the last poll.
  pc::ModemStatusLines status(pc::Nanos now) const override;

  ~PtyLine() override;

  // A symbolic link at `link` to the slave, as socat's link= makes one, removed
  // again with the line. A link already there (left by a dwpc that was
  // killed) is replaced; anything else there is refused with *error.
  bool make_link(const std::filesystem::path& link, std::string* error);

  const std::string& slave_name() const { return slave_name_; }
  bool slave_open() const { return slave_open_; }
  // What the host loop waits on; -1 while no program has the slave open (the
  // master then reads as hung up for ever; an opening is seen by polling,
  // every slave_poll_interval).
  static constexpr pc::Nanos slave_poll_interval = 100 * pc::kMillisecond;
  int wait_fd() const;
  // The host loop saw wait_fd readable.
  void readable() { master_.mark_readable(); }

 private:
  PtyLine(int master, std::string slave_name);
  void read(pc::Nanos now, bool force);

  FdChannel master_;
  std::string slave_name_;
  std::filesystem::path link_;
  bool slave_open_ = false;
};

}  // namespace host
