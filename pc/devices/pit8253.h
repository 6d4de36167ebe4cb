#pragma once
// 8253 programmable interval timer, channels 0 (time of day) and 2 (speaker).
//
//  port  r/w  register
//  40h   rw   channel 0 counter (LSB then MSB)
//  42h   rw   channel 2 counter (LSB then MSB)
//  43h   w    control word: bits 7-6 channel, 5-4 access (3 = LSB then MSB), 3-1 mode
//
// The input clock is 1.193182 MHz; a counter of 0 means 65536. Channel 0 at 65536
// gives the BIOS tick, 18.2065 per second. Only the rates matter here: reading a
// counter returns its reload value.
#include <cstdint>
#include <functional>

#include "pc/clock.h"

namespace pc {

class Pit8253 {
 public:
  static constexpr std::uint32_t input_hz = 1193182;

  explicit Pit8253(Nanos now);

  std::uint8_t read(std::uint8_t offset);
  void write(std::uint8_t offset, std::uint8_t value, Nanos now);

  // Channel 0: a period has ended at or before `now` that take_tick has not taken.
  bool tick_due(Nanos now) const { return now >= next_tick_; }
  void take_tick() {
    ++ticks_taken_;
    next_tick_ = tick_time(ticks_taken_ + 1);
  }
  Nanos next_tick() const { return next_tick_; }
  // When the n-th tick from now is due (1: the next).
  Nanos tick_from_now(std::uint64_t n) const { return tick_time(ticks_taken_ + n); }
  Nanos tick_period() const;

  // Channel 2 output frequency in Hz (0 when not programmed).
  std::uint32_t channel2_hz() const;
  std::function<void()> on_channel2_change;

 private:
  Nanos tick_time(std::uint64_t n) const;
  std::uint32_t reload(int channel) const {
    return reload_[channel] == 0 ? 65536u : reload_[channel];
  }

  std::uint16_t reload_[3] = {0, 0, 0};
  bool low_byte_next_[3] = {true, true, true};
  std::uint16_t latch_low_[3] = {0, 0, 0};
  Nanos epoch_ = 0;                // time of the last channel 0 reprogramming
  std::uint64_t ticks_taken_ = 0;  // since epoch_
  Nanos next_tick_ = 0;
};

}  // namespace pc
