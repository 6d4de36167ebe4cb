#pragma once
// Between a COM port's UART and what is plugged into it: while a transfer
// runs, the protocol program has the far side for itself. What the program
// writes goes to the line one character time apart, as the UART would send
// it; what the far end sends goes to the program and not to the UART. The PC
// is not told: its receiver gets nothing, what it sends is dropped, and the
// modem lines stay as they are. Between transfers everything passes through,
// and the far end's bytes are watched for the start of a ZMODEM send.
//
// A far end that goes away during a transfer (the carrier drops after it was
// seen, as when the program on a pty's slave or at the end of a call ends)
// ends the line for the program once it has had every byte: the program is
// told, and what it still writes is dropped. Its last reply may never come: a
// program on a pty that flushes its terminal as it ends (lrzsz's sz after
// ZMODEM's closing "OO", rb after YMODEM's last ACK) has the kernel discard
// what dwpc had not read yet, and the program here would otherwise wait out
// its time-outs for it.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "host/transfers/zmodem_start_watch.h"
#include "pc/line/serial_line.h"

namespace host::transfers {

// The program's side of the line while it has it.
class LineUser {
 public:
  virtual ~LineUser() = default;
  // A byte from the far end.
  virtual void from_line(std::uint8_t byte, pc::Nanos now) = 0;
  // The next byte for the far end, if one is ready.
  virtual bool has_for_line() const = 0;
  virtual std::uint8_t take_for_line() = 0;
  virtual void poll(pc::Nanos now) = 0;
  // When it must be polled again by itself; kNever when only its descriptors
  // (or the line) can wake it.
  virtual pc::Nanos next_event(pc::Nanos now) = 0;
  // The far end has gone (its carrier dropped after it had one) and it has
  // had every byte the line brought: nothing more will come.
  virtual void line_ended(pc::Nanos now) = 0;
};

class TransferLine : public pc::SerialLine {
 public:
  // The speed a transfer runs at on a port whose speed the PC never set.
  static constexpr std::uint32_t kDefaultBaud = 9600;

  explicit TransferLine(pc::SerialLine* inner) : inner_(inner) {}

  // Hands the far side to `user`, or back to the PC (null).
  void attach(LineUser* user, pc::Nanos now);
  bool in_use() const { return user_ != nullptr; }
  // Bytes straight to the far end, outside the pacing (a cancel's CANs).
  void send_now(const std::string& bytes, pc::Nanos now);
  // A break of kBreakLength on the line (CTRL-] b), as the UART's break bit
  // would make it; the PC's own break holds on beyond it.
  static constexpr pc::Nanos kBreakLength = 250 * pc::kMillisecond;
  void send_break(pc::Nanos now);

  // The far end started a ZMODEM send; asked once per start.
  std::function<void()> on_zmodem_start;
  bool zmodem_start_waiting() const { return watch_.started(); }
  std::string accept_zmodem_start() { return watch_.accept(); }
  void decline_zmodem_start(pc::Nanos now) { watch_.decline(now, to_pc_); }

  const pc::LineFormat& format() const { return format_; }

  void transmit(std::uint8_t byte, pc::Nanos now) override;
  std::optional<std::uint8_t> receive(pc::Nanos now) override;
  pc::Nanos next_event(pc::Nanos now) override;
  std::size_t backlog() const override;
  void poll(pc::Nanos now) override;
  void set_dtr(bool on, pc::Nanos now) override { inner_->set_dtr(on, now); }
  void set_rts(bool on, pc::Nanos now) override { inner_->set_rts(on, now); }
  void set_break(bool on, pc::Nanos now) override;
  void set_format(const pc::LineFormat& format, pc::Nanos now) override;
  pc::ModemStatusLines status(pc::Nanos now) const override { return inner_->status(now); }

 private:
  pc::Nanos char_time() const;
  void move_bytes(pc::Nanos now);

  pc::SerialLine* inner_;
  LineUser* user_ = nullptr;
  bool far_seen_ = false;  // the far end had a carrier during this transfer
  bool ended_ = false;     // ... and has lost it: the program was told
  pc::LineFormat format_;
  pc::Nanos tx_due_ = 0, rx_due_ = 0;
  bool pc_break_ = false;
  pc::Nanos break_until_ = pc::kNever;  // a CTRL-] b break ends then
  ZmodemStartWatch watch_;
  std::deque<std::uint8_t> to_pc_;
};

}  // namespace host::transfers
