#pragma once
// The setups opened over the main screen or over on-line mode, on a scripted
// line on COM1: what their message line and menu show.
#include <gtest/gtest.h>

#include <string>

#include "pc/line/serial_test_lines.h"
#include "tests/ktmodem/online/online_desk.h"

namespace setuptest {

using onlinetest::kMillisecond;
using onlinetest::kSecond;
using onlinetest::Nanos;
using onlinetest::OnlineDesk;

// Runs in steps until `done` holds; false when `limit` passed first.
template <typename Done>
bool advance_until(OnlineDesk& k, Done done, Nanos limit, Nanos step = 100 * kMillisecond) {
  for (Nanos t = 0; t < limit; t += step) {
    if (done()) return true;
    k.advance(step);
  }
  return done();
}

// On line from the main screen (no call needed), in the window or the full
// screen by entry 0's screen mode.
inline void go_online(OnlineDesk& k, bool full_screen = false) {
  k.block().entry_screen[0] = full_screen ? 1 : 0;
  k.key("ALT-M");
  k.key("F6");
  ASSERT_TRUE(advance_until(
      k, [&] { return k.online().carrier_check_off == 1 && k.data().full_screen == full_screen; },
      10 * kSecond));
  // The modem set-up is sent before the terminal starts; let it pass.
  k.advance(3 * kSecond);
}

// The small window's message line at the first position, as far as the
// setups write it.
inline std::string message_line(OnlineDesk& k) { return k.trimmed(10, 2, 70); }

// The menu as the small window shows it at the first position, six items.
inline std::string small_menu(OnlineDesk& k) {
  std::string out;
  for (int i = 0; i < 6; ++i) out += k.text(3 + i, 73, 6) + (i < 5 ? " " : "");
  return out;
}

// The full screen's menu line, six items.
inline std::string full_menu(OnlineDesk& k) {
  std::string out;
  for (int i = 0; i < 6; ++i) out += k.text(23, 10 * i, 6) + (i < 5 ? " " : "");
  return out;
}

}  // namespace setuptest
