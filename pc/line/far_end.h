#pragma once
// Whatever answers a call the Hayes modem places: a program, a TCP peer, a
// loopback, a test script. The modem owns it for the length of the call.
//
// Everything is non-blocking. Far ends driven by the machine's clock (scripts)
// learn the time through `poll` and announce their timers through
// `next_event`; far ends fed by the host (processes, sockets) report bytes that
// are already waiting and otherwise return kNever.
#include <cstddef>
#include <cstdint>
#include <span>

#include "pc/clock.h"

namespace pc {

class FarEnd {
 public:
  virtual ~FarEnd() = default;

  // Bytes the modem puts on the line towards the far end.
  virtual void send(std::span<const std::uint8_t> bytes) = 0;

  // Copies up to out.size() bytes the far end has sent; 0 when none is waiting.
  virtual std::size_t receive(std::span<std::uint8_t> out) = 0;

  // False once the far end has hung up. Bytes it sent before may still be
  // waiting in `receive`.
  virtual bool alive() = 0;

  // The modem lets go of the call. Called once, whether or not the far end is
  // still alive; the far end is destroyed right after.
  virtual void hang_up() = 0;

  // Earliest time at or after `now` at which bytes become ready or the far end
  // changes state; `now` when bytes are waiting already; kNever when idle.
  virtual Nanos next_event(Nanos now) {
    (void)now;
    return kNever;
  }

  // Advance the far end's own timers to `now`. The modem calls this before it
  // sends, receives or asks `alive`.
  virtual void poll(Nanos now) { (void)now; }

  // The speed the far end's modem answers at. The suite's modems are 1200-baud
  // Hayes modems, so a call connects at 1200 unless the far end says 300.
  virtual std::uint32_t line_speed() const { return 1200; }

  // Bytes `receive` has ready now; SIZE_MAX when the far end cannot tell.
  virtual std::size_t ready() const { return static_cast<std::size_t>(-1); }
};

}  // namespace pc
