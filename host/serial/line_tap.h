#pragma once
// What crosses a COM port, seen from between the UART and what is plugged into
// it: every byte both ways (for the session log), the counts, and the lines and
// format the PC set (for the status line). Passes everything through unchanged.
#include <cstdint>
#include <functional>

#include "pc/line/serial_line.h"

namespace host {

enum class LineDirection { out, in };  // out: the PC sent it; in: the PC received it

class LineTap : public pc::SerialLine {
 public:
  // `inner` may be null (nothing plugged in): then nothing arrives and what is
  // sent is lost, and the tap still counts and reports it.
  explicit LineTap(pc::SerialLine* inner) : inner_(inner) {}

  // Every byte and every change of DTR, as it happens.
  std::function<void(LineDirection, std::uint8_t, pc::Nanos)> on_byte;
  std::function<void(bool dtr, pc::Nanos)> on_dtr;
  std::function<void(bool on, pc::Nanos)> on_break;

  void transmit(std::uint8_t byte, pc::Nanos now) override;
  std::optional<std::uint8_t> receive(pc::Nanos now) override;
  pc::Nanos next_event(pc::Nanos now) override {
    return inner_ ? inner_->next_event(now) : pc::kNever;
  }
  std::size_t backlog() const override { return inner_ ? inner_->backlog() : 0; }
  void poll(pc::Nanos now) override {
    if (inner_) inner_->poll(now);
  }
  void set_dtr(bool on, pc::Nanos now) override;
  void set_rts(bool on, pc::Nanos now) override;
  void set_break(bool on, pc::Nanos now) override;
  void set_format(const pc::LineFormat& format, pc::Nanos now) override;
  pc::ModemStatusLines status(pc::Nanos now) const override {
    return inner_ ? inner_->status(now) : pc::ModemStatusLines{};
  }

  std::uint64_t bytes_out() const { return bytes_out_; }
  std::uint64_t bytes_in() const { return bytes_in_; }
  bool dtr() const { return dtr_; }
  bool rts() const { return rts_; }
  const pc::LineFormat& format() const { return format_; }

 private:
  pc::SerialLine* inner_;
  std::uint64_t bytes_out_ = 0, bytes_in_ = 0;
  bool dtr_ = false, rts_ = false, break_ = false;
  pc::LineFormat format_;
};

}  // namespace host
