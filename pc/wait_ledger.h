#pragma once
// Whether a DOS-side wait may sleep, or must return at once because the
// program may still have work it has not looked at.
//
// A program's loop polls for work (its serial ring, the keyboard, the clock)
// and the machine turns a poll that found nothing into a sleep. That is right
// only once the program has looked at everything an interrupt may have left
// for it, and the machine cannot see a program's own ring. So each hardware
// interrupt delivered (a byte into a ring, a key, a hooked tick) lets the next
// wait of every kind return at once, one wait per interrupt: bytes that
// reached the ring together (after a busy stretch, a late host, or while
// another loop of the program was waiting) are each read by a loop that takes
// one byte a pass, as they are on a PC where the loop's polls never sleep.
// Kinds are counted apart, so that a loop waiting on the keyboard and the
// clock in turn gets a whole pass per interrupt, and a loop that starts after
// another still finds what came while the other one waited.
#include <algorithm>
#include <array>
#include <cstdint>

namespace pc {

class WaitLedger {
 public:
  static constexpr unsigned kinds = 4;
  // No more passes are owed than a program can have bytes or keys waiting in
  // its buffers (a serial ring of 1 KB, the BIOS keyboard ring); a kind not
  // waited on for long does not make its next waits spin for ever.
  static constexpr std::uint32_t max_owed = 1024;

  void interrupt_delivered() {
    for (std::uint32_t& n : owed_) n = std::min(n + 1, max_owed);
  }

  // A wait of `kind` begins: true when it must return at once.
  bool must_return(unsigned kind) {
    std::uint32_t& n = owed_[kind % kinds];
    if (n == 0) return false;
    --n;
    return true;
  }

  std::uint32_t owed(unsigned kind) const { return owed_[kind % kinds]; }

 private:
  std::array<std::uint32_t, kinds> owed_{};
};

}  // namespace pc
