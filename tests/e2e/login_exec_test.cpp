// Preset 1's auto-login script logs in to a real login on the far end: the
// desk dials through the Hayes modem and an exec: entry of the phone book to a
// program that prompts "login:" the moment it starts, as a real login does,
// then "Password:" without echo, and then runs a shell.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "far_end_login.h"
#include "host/serial/serial_backend.h"
#include "host/user_terminal/key_names.h"
#include "ktmodem/ktmodem_data.h"
#include "pc/devices/keyboard_port.h"
#include "serial_test_guest.h"
#include "tests/support/desk.h"

namespace {

using pc::kSecond;

constexpr std::string_view kPassword = "sesame";

// Characters of a row of the small window at its first position.
std::string chars(desk::Desk& d, int row, int column, int n) {
  std::string out;
  for (int c = column; c < column + n; ++c)
    out.push_back(static_cast<char>(d.cell(row, c).character));
  return out;
}

std::string work_area(desk::Desk& d) {
  std::string rows;
  for (int r = 3; r < 9; ++r) rows += chars(d, r, 1, 71) + "\n";
  return rows;
}

TEST(LoginExec, PresetOnesScriptLogsInToARealLoginByItself) {
  const std::string script = e2e::login_script(kPassword);
  ASSERT_LE(script.size(), 127u);
  desk::Desk d;
  d.write_file("farend.sh", e2e::login_program(kPassword));
  d.write_file("phonebook.txt", "555-0001  exec:sh " + (d.drive() / "farend.sh").string() + "\n");
  std::string error;
  host::SerialBackend backend = host::make_serial_backend("modem", d.drive(), &error);
  ASSERT_TRUE(backend.line) << error;
  d.machine().attach_serial(1, backend.line.get());
  d.type("ktmodem\r");
  d.type("cls\r");

  pc::Machine& m = d.machine();
  settings::ModemSettingsBlock& block = d.resident_data<modem::KtModemData>().settings.block;
  block.dial.entry_number[1].assign("555-0001");
  block.entry_baud[1] = 0xA0;  // 2400 baud
  block.entry_screen[1] = 0;
  block.entry_terminal[1] = 0;
  block.entry_login[1].assign(script);

  for (std::string_view key : {"ALT-M", "F3"}) m.keyboard().press(*host::key_word_from_name(key));
  const auto logged_in = [&] { return work_area(d).find("in-42") != std::string::npos; };
  const bool done = serial_test::run_against_host(m, backend, logged_in, 30 * kSecond);
  ASSERT_FALSE(m.stopped()) << m.diagnostic();
  EXPECT_TRUE(done) << work_area(d);
  EXPECT_NE(work_area(d).find("login:"), std::string::npos) << "the first prompt was seen\n"
                                                            << work_area(d);
  EXPECT_EQ(work_area(d).find("sesame"), std::string::npos) << "the password was not echoed\n"
                                                            << work_area(d);
  EXPECT_EQ(chars(d, 1, 2, 7), "ON-LINE") << "the script has ended";

  // F9 hangs up and ends the far end.
  m.keyboard().press(*host::key_word_from_name("F9"));
  EXPECT_TRUE(serial_test::run_against_host(
      m, backend, [&] { return backend.wait_fds().empty(); }, 10 * kSecond));
}

}  // namespace
