#pragma once
// Preset 1 dialed at 1200 baud, in the window, on a scripted line whose
// carrier is already there, with the auto-login script under test.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>

#include "pc/line/serial_test_lines.h"
#include "tests/ktmodem/online/online_desk.h"

namespace logintest {

using onlinetest::kMillisecond;
using onlinetest::kSecond;
using onlinetest::Nanos;

class LoginDesk {
 public:
  LoginDesk() : k(&line) {}

  // Dials and runs until the script has had time to start: it begins one
  // second after on-line mode. `at_on_line` runs the moment on-line mode shows.
  void call(std::string_view script, const std::function<void()>& at_on_line = {}) {
    k.block().dial.entry_number[1].assign("5551234");
    k.block().entry_baud[1] = 0x80;
    k.block().entry_screen[1] = 0;
    k.block().entry_login[1].assign(script);
    line.set_dcd(true);
    k.key("ALT-M");
    k.key("F3", 10 * kMillisecond);
    for (Nanos t = 0; t < 20 * kSecond && k.title() != "ON-LINE"; t += 10 * kMillisecond)
      k.advance(10 * kMillisecond);
    ASSERT_EQ(k.title(), "ON-LINE");
    online_at = k.machine().now();
    if (at_on_line) at_on_line();
    k.advance(1200 * kMillisecond);
    // What on-line mode transmits follows the dial command.
    const std::string all = line.transmitted_text();
    const std::size_t dialed = all.rfind("5551234\r");
    ASSERT_NE(dialed, std::string::npos);
    on_line_from = dialed + 8;
  }

  // Transmitted since the script started, without the XON of the receive
  // handshake.
  std::string sent() const {
    std::string out;
    for (std::size_t i = on_line_from; i < line.transmitted().size(); ++i)
      if (line.transmitted()[i].byte != 0x11)
        out.push_back(static_cast<char>(line.transmitted()[i].byte));
    return out;
  }
  // Seconds from the start of on-line mode to the first byte transmitted.
  double first_sent_after() const {
    for (std::size_t i = on_line_from; i < line.transmitted().size(); ++i)
      if (line.transmitted()[i].byte != 0x11)
        return static_cast<double>(line.transmitted()[i].at - online_at) / kSecond;
    return -1;
  }
  bool script_over() { return k.title() == "ON-LINE"; }

  pc::ScriptedLine line;
  onlinetest::OnlineDesk k;
  std::size_t on_line_from = 0;
  Nanos online_at = 0;
};

}  // namespace logintest
