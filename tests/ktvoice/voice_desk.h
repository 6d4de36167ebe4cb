#pragma once
// KTVOICE resident under the shell, a line on COM1 when the test gives one,
// and the helpers to read the window at any of its four places. Keys that
// reach a polling screen (dialing, talking) go in with `key`, which runs the
// machine for a while: those screens never wait for a key alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/user_terminal/key_names.h"
#include "ktvoice/ktvoice_data.h"
#include "pc/devices/keyboard_port.h"
#include "pc/devices/speaker.h"
#include "pc/line/serial_test_lines.h"
#include "pc/program_image.h"
#include "tests/support/desk.h"

namespace voicetest {

using pc::kMillisecond;
using pc::kSecond;
using pc::Nanos;

// Rewrites KTVOICE.EXE with `change` applied to its data, as voicecfg would.
inline void patch_image(desk::Desk& d, const std::function<void(voice::KtVoiceData&)>& change) {
  const std::string file = d.read_file("KTVOICE.EXE");
  auto image = pc::decode_program_image(std::vector<std::uint8_t>(file.begin(), file.end()));
  ASSERT_TRUE(image.has_value());
  ASSERT_EQ(image->data.size(), sizeof(voice::KtVoiceData));
  voice::KtVoiceData data;
  std::memcpy(&data, image->data.data(), sizeof data);
  change(data);
  std::memcpy(image->data.data(), &data, sizeof data);
  auto bytes = pc::encode_program_image(*image);
  d.write_file("KTVOICE.EXE", std::string(bytes.begin(), bytes.end()));
}

// Top row and left column of window_position 0-3.
struct Place {
  int row;
  int column;
};
inline constexpr Place kPlaces[4] = {{12, 0}, {12, 40}, {0, 40}, {0, 0}};

// Under an application of the test's own that records every key it reads,
// in place of the shell.
struct KeyApplication {};

class VoiceDesk {
 public:
  // KTVOICE installed with `tail` from the prompt; `before` patches the
  // executable first.
  explicit VoiceDesk(pc::SerialLine* line = nullptr, std::string tail = "",
                     const std::function<void(voice::KtVoiceData&)>& before = {}) {
    if (line != nullptr) d.machine().attach_serial(1, line);
    if (before) patch_image(d, before);
    d.type("ktvoice" + tail + "\r");
    d.type("cls\r");
  }
  VoiceDesk(KeyApplication, pc::SerialLine* line, std::string tail = "",
            const std::function<void(voice::KtVoiceData&)>& before = {})
      : d({.boot_shell = false}) {
    if (line != nullptr) d.machine().attach_serial(1, line);
    if (before) patch_image(d, before);
    d.add_program("KEYAPP", [this](pc::Machine& m, const pc::ProgramStart&) -> int {
      for (;;) {
        pc::Registers r = m.registers();
        r.ax = 0;
        m.interrupt(0x16, r);
        keys_read.push_back(r.ax);
      }
    });
    pc::Machine& m = d.machine();
    m.start([&m, tail] {
      std::uint16_t error = 0;
      m.dos().exec("KTVOICE.EXE", tail, &error);
      m.dos().exec("KEYAPP.EXE", "", &error);
    });
    d.run();
  }

  pc::Machine& machine() { return d.machine(); }
  voice::KtVoiceData& data() { return d.resident_data<voice::KtVoiceData>(); }
  settings::DialSettings& dial() { return data().settings.block.dial; }

  void pop_up() { d.press("ALT-V"); }
  // The key goes in and the machine runs for `time`.
  void key(std::string_view name, Nanos time = 200 * kMillisecond) { d.key(name, time); }
  void keys(std::string_view names, Nanos each = 200 * kMillisecond) { d.keys(names, each); }
  void advance(Nanos time) { d.advance(time); }
  std::uint64_t beeps() { return d.machine().speaker().tones_started(); }

  // Window rows and columns count from the window's top-left corner.
  Place place() { return kPlaces[data().window_position & 3]; }
  std::string text(int row, int column, int n) {
    const Place p = place();
    return d.text(p.row + row, p.column + column, n);
  }
  std::string trimmed(int row, int column, int n) {
    std::string out = text(row, column, n);
    out.erase(out.find_last_not_of(std::string(" \0", 2)) + 1);
    return out;
  }
  // Title, work-area row (from work-area column 0), status text, call time.
  std::string title() { return trimmed(1, 2, 12); }
  std::string work(int r) { return trimmed(3 + r, 1, 31); }
  std::string status() { return trimmed(10, 2, 29); }
  std::string call_time(int n = 5) { return text(10, 31, n); }
  std::uint8_t attribute(int row, int column) {
    const Place p = place();
    return d.cell(p.row + row, p.column + column).attribute;
  }
  // The highlighted menu item: its label in the text attribute.
  int selected_item(int items) {
    int selected = -1;
    for (int i = 0; i < items; ++i) {
      if (attribute(3 + i, 33) == data().text_attribute &&
          attribute(3 + i, 35) == data().highlight_attribute) {
        EXPECT_EQ(selected, -1) << "two items selected";
        selected = i;
      }
    }
    return selected;
  }
  std::pair<int, int> cursor() {
    const Place p = place();
    auto [r, c] = d.cursor();
    return {r - p.row, c - p.column};
  }

  desk::Desk d;
  std::vector<std::uint16_t> keys_read;
};

// Transmitted bytes in bursts: a burst starts after `gap` or more of silence.
struct Burst {
  double silence_before;  // seconds since the burst before
  std::string text;
};

inline std::vector<Burst> bursts(const pc::ScriptedLine& line, Nanos gap = 300 * kMillisecond) {
  std::vector<Burst> out;
  Nanos last = 0;
  for (const pc::ScriptedLine::Sent& s : line.transmitted()) {
    if (out.empty() || s.at - last >= gap)
      out.push_back({out.empty() ? 0.0 : static_cast<double>(s.at - last) / kSecond, ""});
    out.back().text.push_back(static_cast<char>(s.byte));
    last = s.at;
  }
  return out;
}

inline std::vector<std::string> burst_texts(const pc::ScriptedLine& line) {
  std::vector<std::string> out;
  for (const Burst& b : bursts(line)) out.push_back(b.text);
  return out;
}

}  // namespace voicetest

namespace voicetest {

// Runs in steps until `done` holds, then a little more so that the screen
// has been drawn to the end; false when `limit` passed first.
template <typename Done>
bool advance_until(VoiceDesk& v, Done done, Nanos limit, Nanos step = 50 * kMillisecond) {
  for (Nanos t = 0; t < limit; t += step) {
    if (done()) {
      v.advance(step);
      return true;
    }
    v.advance(step);
  }
  return done();
}

}  // namespace voicetest
