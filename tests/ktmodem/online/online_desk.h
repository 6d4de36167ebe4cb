#pragma once
// KTMODEM resident under the shell with a line on COM1, for on-line mode:
// keys go in one at a time and the machine runs on for a given time (the
// on-line loop polls the line and the clock, it never waits for a key alone).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "host/user_terminal/key_names.h"
#include "ktmodem/ktmodem_data.h"
#include "pc/bios/bios_data.h"
#include "pc/devices/keyboard_port.h"
#include "pc/line/serial_line.h"
#include "tests/support/desk.h"

namespace onlinetest {

using pc::kMillisecond;
using pc::kSecond;
using pc::Nanos;

class OnlineDesk {
 public:
  explicit OnlineDesk(pc::SerialLine* line = nullptr, desk::DeskOptions options = {}) : d(options) {
    if (line != nullptr) d.machine().attach_serial(1, line);
    d.type("ktmodem\r");
    d.type("cls\r");
  }

  pc::Machine& machine() { return d.machine(); }
  std::uint16_t ds() { return d.resident_segment(); }
  modem::KtModemData& data() { return d.resident_data<modem::KtModemData>(); }
  modem::OnlineState& online() { return data().online; }
  settings::ModemSettingsBlock& block() { return data().settings.block; }

  // The key goes in and the machine runs for `time`.
  void key(std::string_view name, Nanos time = 100 * kMillisecond) { d.key(name, time); }
  // Each key has the time a character takes at 300 baud.
  void type(std::string_view text) {
    for (char c : text) {
      d.machine().keyboard().press(host::key_word_from_char(static_cast<std::uint8_t>(c)));
      d.advance(40 * kMillisecond);
    }
  }
  void advance(Nanos time) { d.advance(time); }

  // Characters (code page 437) of a row from a column on, and the same with
  // trailing blanks dropped.
  std::string text(int r, int column, int n) { return d.text(r, column, n); }
  std::string trimmed(int r, int column, int n) { return d.trimmed(r, column, n); }
  // The small window at its first position: title, work-area rows, message
  // line and call time.
  std::string title() { return trimmed(1, 2, 9); }
  std::string work_row(int r) { return trimmed(3 + r, 1, 71); }
  std::string status() { return trimmed(10, 2, 59); }
  std::string call_time() { return text(10, 61, 5); }
  // The call time since `call_start` by the BIOS clock now, as shown.
  std::string expected_call_time() {
    const std::uint32_t ticks = machine().memory().read32(pc::bda::base + pc::bda::timer_count);
    const std::uint32_t elapsed = ticks * 10 / 182 - data().call_start;
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u", elapsed / 60, elapsed % 60);
    return text;
  }
  // The full-screen view's rows.
  std::string full_row(int r) { return trimmed(r, 0, 80); }

  desk::Desk d;
};

}  // namespace onlinetest
