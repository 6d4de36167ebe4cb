#pragma once
// A far end that sends its text at line speed as soon as it is told to, and
// honours XOFF and XON at once.
#include <cstdint>
#include <optional>
#include <string>

#include "pc/line/serial_line.h"

namespace onlinetest {

class FlowControlledSender : public pc::SerialLine {
 public:
  explicit FlowControlledSender(std::string text) : text_(std::move(text)) {}

  void start() { started_ = true; }
  void set_dcd(bool on) { dcd_ = on; }
  std::size_t sent() const { return pos_; }
  std::size_t text_size() const { return text_.size(); }
  // The flow-control characters heard since the sending started.
  const std::string& flow() const { return flow_; }

  void transmit(std::uint8_t byte, pc::Nanos) override {
    if (byte != 0x11 && byte != 0x13) return;
    stopped_ = byte == 0x13;
    if (started_) flow_.push_back(static_cast<char>(byte));
  }
  std::optional<std::uint8_t> receive(pc::Nanos) override {
    if (!sending()) return std::nullopt;
    return static_cast<std::uint8_t>(text_[pos_++]);
  }
  pc::Nanos next_event(pc::Nanos now) override { return sending() ? now : pc::kNever; }
  pc::ModemStatusLines status(pc::Nanos) const override {
    return {.cts = true, .dsr = true, .dcd = dcd_};
  }

 private:
  bool sending() const { return started_ && !stopped_ && pos_ < text_.size(); }

  std::string text_;
  std::size_t pos_ = 0;
  bool started_ = false;
  bool stopped_ = false;
  bool dcd_ = true;
  std::string flow_;
};

}  // namespace onlinetest
