#pragma once
// KTMODEM resident under the shell with a line on COM1 and the pop-up open on
// the main screen; settings are changed in the resident copy's memory. Keys
// that start or steer dialing are pressed with `key`, which runs the machine
// for a given time: the dial loop polls and never waits for a key alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/user_terminal/key_names.h"
#include "ktmodem/ktmodem_data.h"
#include "ktmodem/ktmodem_window.h"
#include "pc/bios/bios_data.h"
#include "pc/devices/keyboard_port.h"
#include "pc/line/serial_test_lines.h"
#include "tests/support/desk.h"

namespace dialtest {

using pc::kMillisecond;
using pc::kSecond;
using pc::Nanos;

// One BIOS tick; wait_seconds(n) lasts 18 n of them.
inline constexpr double kTickSeconds = 65536.0 / 1193182.0;

inline double seconds(Nanos t) { return static_cast<double>(t) / kSecond; }

class DialDesk {
 public:
  explicit DialDesk(pc::SerialLine& line) {
    d.machine().attach_serial(1, &line);
    d.type("ktmodem\r");
    d.type("cls\r");
  }

  pc::Machine& machine() { return d.machine(); }
  modem::KtModemData& data() { return d.resident_data<modem::KtModemData>(); }
  settings::ModemSettingsBlock& block() { return data().settings.block; }
  settings::DialSettings& dial() { return block().dial; }

  void pop_up() { d.press("ALT-M"); }
  // The key goes in and the machine runs for `time`.
  void key(std::string_view name, Nanos time = 100 * kMillisecond) { d.key(name, time); }
  void advance(Nanos time) { d.advance(time); }
  // Runs in steps until `done` holds; false when `limit` passed first.
  template <typename Done>
  bool advance_until(Done done, Nanos limit, Nanos step = 100 * kMillisecond) {
    for (Nanos t = 0; t < limit; t += step) {
      if (done()) return true;
      d.advance(step);
    }
    return done();
  }

  // Rows of the window: trailing blanks dropped.
  std::string row(int r) {
    std::string line = d.row(r);
    line.erase(line.find_last_not_of(' ') + 1);
    return line;
  }
  // Characters (code page 437) of a row from a column on.
  std::string text(int r, int column, int n) { return d.text(r, column, n); }
  std::string trimmed(int r, int column, int n) { return d.trimmed(r, column, n); }
  // The small window's title, message line and call time at the top position.
  std::string title() { return trimmed(1, 2, 9); }
  std::string status() { return trimmed(10, 2, 59); }
  std::string call_time() { return text(10, 61, 5); }

  // Key words waiting in the BIOS keyboard buffer.
  std::vector<std::uint16_t> typed_ahead() {
    const pc::Memory& mem = d.machine().memory();
    std::vector<std::uint16_t> keys;
    std::uint16_t head = mem.read16(pc::bda::base + pc::bda::kbd_head);
    const std::uint16_t tail = mem.read16(pc::bda::base + pc::bda::kbd_tail);
    const std::uint16_t start = mem.read16(pc::bda::base + pc::bda::kbd_start);
    const std::uint16_t end = mem.read16(pc::bda::base + pc::bda::kbd_end);
    while (head != tail) {
      keys.push_back(mem.read16(pc::bda::base + head));
      head = static_cast<std::uint16_t>(head + 2 == end ? start : head + 2);
    }
    return keys;
  }

  desk::Desk d;
};

// Transmitted bytes in bursts: a burst starts after `gap` or more of silence.
struct Burst {
  double silence_before;  // seconds since the last byte of the burst before
  std::string text;
};

inline std::vector<Burst> bursts(const pc::ScriptedLine& line, Nanos gap = 300 * kMillisecond) {
  std::vector<Burst> out;
  Nanos last = 0;
  for (const pc::ScriptedLine::Sent& s : line.transmitted()) {
    if (out.empty() || s.at - last >= gap)
      out.push_back({out.empty() ? 0.0 : seconds(s.at - last), ""});
    out.back().text.push_back(static_cast<char>(s.byte));
    last = s.at;
  }
  return out;
}

// Times at which DTR went off.
inline std::vector<Nanos> hang_ups(const pc::ScriptedLine& line) {
  std::vector<Nanos> out;
  for (const pc::ScriptedLine::Change& c : line.changes())
    if (c.signal == pc::ScriptedLine::Signal::dtr && !c.on) out.push_back(c.at);
  return out;
}

inline std::uint16_t key_word(std::string_view name) {
  return host::key_word_from_name(name).value_or(0);
}

}  // namespace dialtest
