/*
 * Measures real time on the host's steady clock from the moment of construction, and moves virtual
 * time on request.
 */
#include "pc/clock.h"

#include <chrono>

namespace pc {

namespace {
Nanos host_monotonic() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

Clock::Clock(Kind kind) : kind_(kind) {
  if (kind_ == Kind::real_time) real_origin_ = host_monotonic();
}

Nanos Clock::host_now() const { return host_monotonic() - real_origin_; }

void Clock::advance_to(Nanos t) {
  // A time at or before the current one is ignored.
  if (kind_ == Kind::virtual_time && t > virtual_now_) virtual_now_ = t;
}

}  // namespace pc
