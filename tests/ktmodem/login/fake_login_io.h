#pragma once
// The login script's surroundings as a plain object on a virtual clock, for
// random scripts: a remote that sends given bytes, a user who types given keys
// and, from a given time on, holds Esc down. Every call costs a millisecond.
// The fake throws when its clock passes a deadline, so that a runaway script
// ends the run instead of hanging it.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "ktmodem/dialing/dialing_clock.h"
#include "ktmodem/login/login_script.h"

namespace logintest {

// The script under test is followed by this in memory: a runner that reads
// past the script's end transmits its marker byte.
inline constexpr std::uint8_t kGuardMarker = 0xEE;
inline const std::string kGuard = "\")S(\"\xEE\")S(\"\xEE\")";

class FakeLoginIo final : public modem::LoginIo {
 public:
  // Thrown by the clock once it passes `deadline_ms`: the script ran away.
  struct Runaway {};
  struct Key {
    std::int64_t at_ms;
    std::uint16_t word;
  };

  FakeLoginIo(std::string remote, std::vector<Key> keys, std::int64_t esc_from_ms)
      : remote_(std::move(remote)), keys_(std::move(keys)), esc_from_ms_(esc_from_ms) {}

  void transmit(std::uint8_t byte) override {
    tick();
    sent.push_back(static_cast<char>(byte));
  }
  std::int16_t receive() override {
    tick();
    if (next_remote_ == remote_.size()) return -1;
    return static_cast<std::uint8_t>(remote_[next_remote_++]);
  }
  void show(std::uint8_t) override { tick(); }
  bool key_waiting() override {
    tick();
    return (next_key_ < keys_.size() && keys_[next_key_].at_ms <= now_ms) || now_ms >= esc_from_ms_;
  }
  std::uint16_t read_key() override {
    tick();
    // Blocks: time runs on to the next key.
    if (next_key_ < keys_.size()) {
      now_ms = std::max(now_ms, keys_[next_key_].at_ms);
      const std::uint16_t w = keys_[next_key_++].word;
      if (static_cast<std::uint8_t>(w) != 0x1B) ++keys_read;
      return w;
    }
    now_ms = std::max(now_ms, esc_from_ms_);
    return 0x011B;
  }
  void wait_seconds(std::int16_t n) override {
    tick();
    if (n > 0) now_ms += 1000LL * n;
  }
  std::int32_t clock_seconds() override {
    tick();
    return static_cast<std::int32_t>((start_of_day_ms + now_ms) / 1000 %
                                     modem::kClockSecondsPerDay);
  }
  void beep() override { tick(); }
  bool message_line_shown() override {
    tick();
    return true;
  }
  void set_message(std::string_view) override { tick(); }
  void set_title(std::string_view) override { tick(); }

  std::string sent;
  std::int64_t now_ms = 0;
  std::int64_t calls = 0;
  std::int64_t deadline_ms = INT64_MAX;
  std::int64_t keys_read = 0;  // keys other than Esc taken by the script
  // A day's clock shortly before midnight, so that time limits cross it.
  std::int64_t start_of_day_ms = (modem::kClockSecondsPerDay - 10) * 1000LL;

 private:
  void tick() {
    ++calls;
    ++now_ms;
    if (now_ms > deadline_ms) throw Runaway{};
  }

  std::string remote_;
  std::size_t next_remote_ = 0;
  std::vector<Key> keys_;
  std::size_t next_key_ = 0;
  std::int64_t esc_from_ms_;
};

}  // namespace logintest
