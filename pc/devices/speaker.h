#pragma once
// PC speaker behind port 61h (8255 port B).
//
//  port  r/w  bits
//  61h   rw   bit 0 timer 2 gate, bit 1 speaker data; both set: the speaker sounds
//             the tone of PIT channel 2
#include <cstdint>
#include <functional>

namespace pc {

class Speaker {
 public:
  std::uint8_t read() const { return port_b_; }
  void write(std::uint8_t value);
  // Channel 2's frequency changed (Hz, 0 = none).
  void set_frequency(std::uint32_t hz);

  bool sounding() const { return (port_b_ & 3) == 3 && frequency_ != 0; }
  std::uint32_t frequency() const { return frequency_; }
  // Called whenever the speaker starts or stops sounding: (on, Hz).
  std::function<void(bool, std::uint32_t)> on_tone;
  // Count of tones started since boot.
  std::uint64_t tones_started() const { return tones_started_; }

 private:
  void notify(bool was);
  std::uint8_t port_b_ = 0;
  std::uint32_t frequency_ = 0;
  std::uint64_t tones_started_ = 0;
};

}  // namespace pc
