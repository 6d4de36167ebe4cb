#pragma once
// KTMODEM resident under an application of the test's own (which records the
// keys it reads), or under the shell; with the settings block patched in the
// executable before it is started, as modemcfg would leave it.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ktmodem/ktmodem_data.h"
#include "pc/program_image.h"
#include "tests/support/desk.h"

namespace modemtest {

// Rewrites KTMODEM.EXE on the desk's drive with `change` applied to its data.
inline void patch_image(desk::Desk& d, const std::function<void(modem::KtModemData&)>& change) {
  const std::string file = d.read_file("KTMODEM.EXE");
  auto image = pc::decode_program_image(std::vector<std::uint8_t>(file.begin(), file.end()));
  ASSERT_TRUE(image.has_value());
  ASSERT_EQ(image->data.size(), sizeof(modem::KtModemData));
  modem::KtModemData data;
  std::memcpy(&data, image->data.data(), sizeof data);
  change(data);
  std::memcpy(image->data.data(), &data, sizeof data);
  auto bytes = pc::encode_program_image(*image);
  d.write_file("KTMODEM.EXE", std::string(bytes.begin(), bytes.end()));
}

// KTMODEM installed with `tail`, then `application` (for instance a mode set),
// then key reads until the test ends.
struct Application {
  desk::Desk desk;
  std::vector<std::uint16_t> keys_read;
  std::function<void(pc::Machine&)> application;

  explicit Application(desk::DeskOptions options = {.boot_shell = false}) : desk(options) {}

  // The application is a program of its own, so that it runs on its own
  // stack as applications do.
  void start(std::string tail = "") {
    desk.add_program("KEYAPP", [this](pc::Machine& m, const pc::ProgramStart&) -> int {
      if (application) application(m);
      for (;;) {
        pc::Registers r = m.registers();
        r.ax = 0;
        m.interrupt(0x16, r);
        keys_read.push_back(r.ax);
      }
    });
    pc::Machine& m = desk.machine();
    m.start([&m, tail] {
      std::uint16_t error = 0;
      m.dos().exec("KTMODEM.EXE", tail, &error);
      m.dos().exec("KEYAPP.EXE", "", &error);
    });
    desk.run();
  }

  modem::KtModemData& data() { return desk.resident_data<modem::KtModemData>(); }
};

// Rows first to first + count - 1, trailing blanks dropped, joined by '\n'.
inline std::string rows(const desk::Desk& d, int first, int count) {
  std::string out;
  for (int r = first; r < first + count; ++r) {
    std::string line = d.row(r);
    line.erase(line.find_last_not_of(' ') + 1);
    out += line + "\n";
  }
  return out;
}

inline std::string chars(const desk::Desk& d, int row, int column, int n) {
  return d.text(row, column, n);
}

}  // namespace modemtest
