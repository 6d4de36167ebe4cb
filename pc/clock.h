#pragma once
// Machine time. Virtual time (tests) advances only when told; real time follows the
// host's monotonic clock. Both count nanoseconds from boot.
#include <cstdint>

namespace pc {

using Nanos = std::int64_t;

constexpr Nanos kMicrosecond = 1000;
constexpr Nanos kMillisecond = 1000 * kMicrosecond;
constexpr Nanos kSecond = 1000 * kMillisecond;
constexpr Nanos kNever = INT64_MAX;

class Clock {
 public:
  enum class Kind { virtual_time, real_time };

  explicit Clock(Kind kind);

  Kind kind() const { return kind_; }
  bool is_virtual() const { return kind_ == Kind::virtual_time; }

  // Current machine time.
  Nanos now() const { return kind_ == Kind::virtual_time ? virtual_now_ : host_now(); }

  // Virtual time only: move forward (never backward).
  void advance_to(Nanos t);
  void advance_by(Nanos d) { advance_to(now() + d); }

 private:
  Nanos host_now() const;
  Kind kind_;
  Nanos virtual_now_ = 0;
  Nanos real_origin_ = 0;
};

}  // namespace pc
