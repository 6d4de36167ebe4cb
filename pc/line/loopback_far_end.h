#pragma once
// A far end that sends back every byte it is sent, like a loopback plug on the
// remote modem. It stays on the line until the modem hangs up.
#include <deque>

#include "pc/line/far_end.h"

namespace pc {

class LoopbackFarEnd : public FarEnd {
 public:
  explicit LoopbackFarEnd(std::uint32_t line_speed = 1200) : line_speed_(line_speed) {}
  std::uint32_t line_speed() const override { return line_speed_; }
  void send(std::span<const std::uint8_t> bytes) override;
  std::size_t receive(std::span<std::uint8_t> out) override;
  bool alive() override { return !hung_up_; }
  void hang_up() override { hung_up_ = true; }
  Nanos next_event(Nanos now) override { return echo_.empty() ? kNever : now; }

 private:
  std::deque<std::uint8_t> echo_;
  bool hung_up_ = false;
  std::uint32_t line_speed_;
};

}  // namespace pc
