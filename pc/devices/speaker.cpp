/*
 * Reports a tone only when sounding() changes, comparing its result before and after each port or
 * frequency update.
 */
#include "pc/devices/speaker.h"

namespace pc {

void Speaker::write(std::uint8_t value) {
  bool was = sounding();
  port_b_ = value;
  notify(was);
}

void Speaker::set_frequency(std::uint32_t hz) {
  bool was = sounding();
  frequency_ = hz;
  notify(was);
}

void Speaker::notify(bool was) {
  bool is = sounding();
  if (is == was) return;
  if (is) ++tones_started_;
  if (on_tone) on_tone(is, frequency_);
}

}  // namespace pc
