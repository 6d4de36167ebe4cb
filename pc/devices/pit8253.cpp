/*
 * Assembles port bytes into 16-bit reload values and derives channel 0's tick times from an epoch.
 * Reads and writes share one low/high toggle per channel, which a control word sets back to low.
 */
#include "pc/devices/pit8253.h"

namespace pc {

Pit8253::Pit8253(Nanos now) : epoch_(now) { next_tick_ = tick_time(1); }

Nanos Pit8253::tick_period() const { return static_cast<Nanos>(reload(0)) * kSecond / input_hz; }

Nanos Pit8253::tick_time(std::uint64_t n) const {
  // Exact rational time of the n-th period, so that no rounding error builds up
  // over a day of ticks.
  std::uint64_t input_ticks = n * reload(0);
  // Whole seconds are split off so the product cannot overflow: the remainder is below input_hz,
  // keeping it under 1.2e15.
  return epoch_ + static_cast<Nanos>(input_ticks / input_hz) * kSecond +
         static_cast<Nanos>((input_ticks % input_hz) * kSecond / input_hz);
}

std::uint8_t Pit8253::read(std::uint8_t offset) {
  if (offset > 2) return 0xFF;
  int ch = offset;
  std::uint8_t v = low_byte_next_[ch] ? static_cast<std::uint8_t>(reload_[ch])
                                      : static_cast<std::uint8_t>(reload_[ch] >> 8);
  low_byte_next_[ch] = !low_byte_next_[ch];
  return v;
}

void Pit8253::write(std::uint8_t offset, std::uint8_t value, Nanos now) {
  if (offset == 3) {
    int ch = value >> 6;
    if (ch < 3) low_byte_next_[ch] = true;
    return;
  }
  int ch = offset;
  if (low_byte_next_[ch]) {
    latch_low_[ch] = value;
    low_byte_next_[ch] = false;
    return;
  }
  low_byte_next_[ch] = true;
  reload_[ch] = static_cast<std::uint16_t>(latch_low_[ch] | (value << 8));
  if (ch == 0) {
    // Must precede tick_time, which counts periods from epoch_.
    epoch_ = now;
    ticks_taken_ = 0;
    next_tick_ = tick_time(1);
  } else if (ch == 2 && on_channel2_change) {
    on_channel2_change();
  }
}

// A zero reload reports silence, not 65536's 18 Hz; 1193 gives 1000 Hz, rounded down.
std::uint32_t Pit8253::channel2_hz() const { return reload_[2] == 0 ? 0 : input_hz / reload(2); }

}  // namespace pc
