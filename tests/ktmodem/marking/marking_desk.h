#pragma once
// KTMODEM resident under an application that records every key it reads, on
// line from the main screen with a scripted remote on COM1: the remote's text
// is on the terminal, marking mode is a key away, and what ALT-F feeds is
// what the application reads.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/user_terminal/key_names.h"
#include "pc/devices/keyboard_port.h"
#include "pc/line/serial_test_lines.h"
#include "tests/ktmodem/main_screen_fixture.h"

namespace markingtest {

using pc::kMillisecond;
using pc::kSecond;
using pc::Nanos;

// The key the frame leaves in the keyboard buffer when a pop-up ends.
inline constexpr std::uint16_t kDummyKey = 0xFF00;

class MarkingDesk {
 public:
  // On line in the small window, or in the full screen, with the terminal type given.
  explicit MarkingDesk(bool full_screen = false, std::uint16_t terminal = 0) {
    app.desk.machine().attach_serial(1, &line);
    app.start();
    app.data().settings.block.entry_screen[0] = full_screen ? 1 : 0;
    app.data().settings.block.entry_terminal[0] = terminal;
    app.data().current_terminal = terminal;
    key("ALT-M");
    key("F6", 4 * kSecond);
  }

  // The remote's text on the terminal; entry 0 is on line at 300 baud, 30
  // characters a second.
  void receive(std::string_view text) {
    line.send(text);
    app.desk.advance(static_cast<Nanos>(text.size()) * 40 * kMillisecond + 500 * kMillisecond);
  }
  // Keys by name, separated by blanks, each followed by `time`.
  void keys(std::string_view names, Nanos time = 50 * kMillisecond) { app.desk.keys(names, time); }
  void key(std::string_view name, Nanos time = 50 * kMillisecond) { app.desk.key(name, time); }

  // Text typed, each character as its key.
  void type(std::string_view text) {
    for (char c : text) {
      app.desk.machine().keyboard().press(host::key_word_from_char(static_cast<std::uint8_t>(c)));
      app.desk.advance(50 * kMillisecond);
    }
  }

  // Keys the application read since the last call.
  std::vector<std::uint16_t> fed() {
    std::vector<std::uint16_t> out(app.keys_read.begin() + static_cast<std::ptrdiff_t>(read_before),
                                   app.keys_read.end());
    read_before = app.keys_read.size();
    return out;
  }

  modem::KtModemData& data() { return app.data(); }
  std::string title() { return trimmed(1, 2, 9); }
  // Work-area cells of the small window at its first position.
  desk::Cell work_cell(int row, int column) { return app.desk.cell(3 + row, 1 + column); }
  std::string status() { return trimmed(10, 2, 70); }
  std::string trimmed(int row, int column, int n) { return app.desk.trimmed(row, column, n); }

  pc::ScriptedLine line;
  modemtest::Application app;
  std::size_t read_before = 0;
};

// The key words a text is fed as: every byte a key of its own with scan code
// 0, a backslash as the backslash key (scan code 62h); then the dummy key.
inline std::vector<std::uint16_t> fed_as(std::string_view text) {
  std::vector<std::uint16_t> keys;
  for (char c : text) keys.push_back(c == '\\' ? 0x625C : static_cast<std::uint8_t>(c));
  keys.push_back(kDummyKey);
  return keys;
}

}  // namespace markingtest
