/*
 * Holds back bytes that match the beginning of kStart and passes on the rest in order. Once a
 * whole start is held, all further bytes are kept too, until accept() hands them over or decline()
 * releases them.
 */
#include "host/transfers/zmodem_start_watch.h"

#include <utility>

namespace host::transfers {

void ZmodemStartWatch::feed(std::uint8_t byte, pc::Nanos now, std::deque<std::uint8_t>& to_pc) {
  if (started_) {
    held_.push_back(static_cast<char>(byte));
    return;
  }
  held_.push_back(static_cast<char>(byte));
  // With "**" held, a third "*" sends the first one on and keeps "**", which may still begin a
  // start.
  while (!held_.empty() && kStart.substr(0, held_.size()) != held_) {
    // Not a start after all: its first byte goes on, the rest may begin one.
    to_pc.push_back(static_cast<std::uint8_t>(held_.front()));
    held_.erase(0, 1);
  }
  // The hold is timed from the single first byte; later ones do not renew it.
  if (held_.size() == 1) held_since_ = now;
  if (held_.size() < kStart.size()) return;
  if (now < ignore_until_) {
    // Each start let through renews the quiet time.
    ignore_until_ = now + kQuiet;
    release(to_pc);
    return;
  }
  started_ = true;
}

void ZmodemStartWatch::expire(pc::Nanos now, std::deque<std::uint8_t>& to_pc) {
  if (!started_ && !held_.empty() && now >= held_since_ + kHold) release(to_pc);
}

pc::Nanos ZmodemStartWatch::deadline() const {
  return started_ || held_.empty() ? pc::kNever : held_since_ + kHold;
}

std::string ZmodemStartWatch::accept() {
  started_ = false;
  return std::exchange(held_, {});
}

void ZmodemStartWatch::decline(pc::Nanos now, std::deque<std::uint8_t>& to_pc) {
  started_ = false;
  ignore_until_ = now + kQuiet;
  release(to_pc);
}

void ZmodemStartWatch::release(std::deque<std::uint8_t>& to_pc) {
  to_pc.insert(to_pc.end(), held_.begin(), held_.end());
  held_.clear();
}

}  // namespace host::transfers
