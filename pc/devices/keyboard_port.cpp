/*
 * Delivers queued keys one at a time, the next after acknowledge pops the front.
 */
#include "pc/devices/keyboard_port.h"

namespace pc {

void KeyboardPort::press(std::uint16_t key_word) {
  queue_.push_back(key_word);
  if (queue_.size() == 1) raise();
}

void KeyboardPort::acknowledge() {
  if (queue_.empty()) return;
  queue_.pop_front();
  if (on_irq) on_irq(false);
  if (!queue_.empty()) raise();
}

void KeyboardPort::raise() {
  if (!on_irq) return;
  // Low first, so that an edge-triggered controller sees a rising edge.
  on_irq(false);
  on_irq(true);
}

}  // namespace pc
