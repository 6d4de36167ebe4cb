#pragma once
// The keyboard as the BIOS sees it: key words from the host enter here and raise
// IRQ1 one at a time; the BIOS keyboard interrupt reads them and fills the ring in
// the BIOS data area.
//
//  port  r/w  register
//  60h   r    scan code of the key being delivered
//  6Ah   r    its character (a port of this machine: the host gives whole key
//             words, so the BIOS needs no shift-state translation)
//  61h   w    bit 7 set acknowledges the key (as the PC's keyboard reset pulse)
#include <cstdint>
#include <deque>
#include <functional>

namespace pc {

class KeyboardPort {
 public:
  // A key pressed on the host: character in the low byte, scan code in the high.
  void press(std::uint16_t key_word);
  bool has_keys() const { return !queue_.empty(); }
  std::size_t queued() const { return queue_.size(); }

  std::uint8_t read_scan_code() const {
    return queue_.empty() ? 0 : static_cast<std::uint8_t>(queue_.front() >> 8);
  }
  std::uint8_t read_character() const {
    return queue_.empty() ? 0 : static_cast<std::uint8_t>(queue_.front());
  }
  // The BIOS has taken the current key.
  void acknowledge();

  // IRQ1 output.
  std::function<void(bool)> on_irq;

 private:
  void raise();
  std::deque<std::uint16_t> queue_;
};

}  // namespace pc
