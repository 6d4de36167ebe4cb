#pragma once
// Watches what the far end sends the PC for the start of a ZMODEM send (the
// hex header "**", CAN, "B00" that sz puts on the line), so that the desk can
// offer to receive it. Bytes that may begin it are held for a moment, so that
// a start is caught before any of it reaches the PC, and a declined one
// reaches the PC unchanged. A plain state machine fed with bytes and times.
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "pc/clock.h"

namespace host::transfers {

class ZmodemStartWatch {
 public:
  static constexpr std::string_view kStart{
      "**\x18"
      "B00",
      6};
  // A byte that may begin a start waits this long for the next.
  static constexpr pc::Nanos kHold = 100 * pc::kMillisecond;
  // After a start is declined the sender asks again a few times: starts are
  // let through until none has come for this long.
  static constexpr pc::Nanos kQuiet = 30 * pc::kSecond;

  // A byte from the far end at `now`; what the PC may have now is appended.
  void feed(std::uint8_t byte, pc::Nanos now, std::deque<std::uint8_t>& to_pc);
  // Held bytes whose time is up go on to the PC.
  void expire(pc::Nanos now, std::deque<std::uint8_t>& to_pc);
  // When held bytes go on by themselves; kNever when none are held (or a
  // start waits for its answer).
  pc::Nanos deadline() const;

  // A whole start has come and waits for the user's answer.
  bool started() const { return started_; }
  // Accepted: the start's bytes, for the receiving program.
  std::string accept();
  // Declined: the start's bytes go on to the PC.
  void decline(pc::Nanos now, std::deque<std::uint8_t>& to_pc);

 private:
  void release(std::deque<std::uint8_t>& to_pc);

  std::string held_;
  pc::Nanos held_since_ = 0;
  bool started_ = false;
  pc::Nanos ignore_until_ = -1;
};

}  // namespace host::transfers
