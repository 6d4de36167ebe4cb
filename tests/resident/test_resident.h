#pragma once
// A small resident program for the frame's tests: ResLibState at 0, then the
// answer area and an identity, a feed text area, a work area, and the
// installation area.
#include <functional>
#include <string>

#include "pc/devices/keyboard_port.h"
#include "resident/reslib.h"
#include "tests/support/desk.h"

namespace residenttest {

constexpr std::uint16_t kIdentity = sizeof(resident::ResLibState) + 3;
constexpr std::uint8_t kIdentityLength = 8;
constexpr std::uint16_t kFeedText = kIdentity + kIdentityLength + 8;
// Free for a test's own texts and images (file names, the error box).
constexpr std::uint16_t kWorkArea = kFeedText + 128;
constexpr std::uint16_t kWorkAreaSize = 1024;
constexpr std::uint16_t kInstallStart = kWorkArea + kWorkAreaSize;

using PopUp = std::function<void(pc::Machine&, std::uint16_t ds)>;

// Registers TSRTEST.EXE: installs with the scan code given as the tail
// (decimal) and runs `pop_up` at every activation.
inline void add_test_resident(desk::Desk& d, PopUp* pop_up, const char* name = "TSRTEST",
                              const char* identity = "\0\0TESTRS") {
  std::vector<std::uint8_t> data(kInstallStart + 16, 0);
  for (int i = 0; i < kIdentityLength; ++i)
    data[kIdentity + i] = static_cast<std::uint8_t>(identity[i]);
  d.add_program(
      name,
      [pop_up](pc::Machine& m, const pc::ProgramStart& s) -> int {
        int scan = std::stoi(s.tail.empty() ? "50" : s.tail);
        resident::install_resident(
            m, s,
            {.scan_code = static_cast<std::uint8_t>(scan),
             .identity_offset = kIdentity,
             .identity_length = kIdentityLength,
             .stack_size = 1024,
             .installation_start = kInstallStart,
             .pop_up_entry = [pop_up](pc::Machine& mm, std::uint16_t ds) { (*pop_up)(mm, ds); }});
      },
      data, (2048 + 1024) / 16 + 16);
}

// Writes a feed text into the resident copy's data.
inline void put_feed_text(pc::Machine& m, std::uint16_t ds, const std::string& text) {
  m.memory().write_block(pc::FarPtr{ds, kFeedText}.linear(), text.data(), text.size());
  m.memory().write8(pc::FarPtr{ds, static_cast<std::uint16_t>(kFeedText + text.size())}, 0);
}

// Starts the DOS side: TSRTEST with the scan code as its tail, then the
// application's body; runs until the machine waits.
inline void start_application(desk::Desk& d, const std::function<void(pc::Machine&)>& body,
                              const char* tail = "50") {
  pc::Machine& m = d.machine();
  m.start([&m, body, tail] {
    std::uint16_t error = 0;
    m.dos().exec("TSRTEST.EXE", tail, &error);
    body(m);
  });
  d.run();
}

inline std::uint16_t key(pc::Machine& m, std::uint8_t function) {
  pc::Registers r = m.registers();
  r.set_ah(function);
  m.interrupt(0x16, r);
  return function == 1 && r.zf() ? 0 : r.ax;
}

}  // namespace residenttest
