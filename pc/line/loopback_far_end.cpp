/*
 * Queues the bytes sent and hands them back oldest first, as many as fit.
 */
#include "pc/line/loopback_far_end.h"

namespace pc {

void LoopbackFarEnd::send(std::span<const std::uint8_t> bytes) {
  // Bytes queued before the hang-up stay receivable.
  if (hung_up_) return;
  echo_.insert(echo_.end(), bytes.begin(), bytes.end());
}

std::size_t LoopbackFarEnd::receive(std::span<std::uint8_t> out) {
  std::size_t n = 0;
  while (n < out.size() && !echo_.empty()) {
    out[n++] = echo_.front();
    echo_.pop_front();
  }
  return n;
}

}  // namespace pc
