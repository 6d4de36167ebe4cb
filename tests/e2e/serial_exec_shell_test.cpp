// A program on the virtual PC dials a real shell through the Hayes modem and
// an exec: entry of the phone book, types a command and reads the shell's
// answer through COM1 at 2400 baud.
//
// The machine runs in virtual time; the shell is a real process, so its bytes
// come in host time. The driver lets host time pass only while the machine
// waits for them (serial_test::run_against_host); on the PC's side they then
// arrive with exactly the byte timing of the line.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "host/serial/serial_backend.h"
#include "pc/boot.h"
#include "pc/machine.h"
#include "serial_test_guest.h"

namespace {

using pc::kMillisecond;
using pc::kSecond;
using pc::Nanos;

TEST(SerialExecShell, AShellOnTheFarEndAnswersThroughTheModemAtLineSpeed) {
  std::string pattern = (std::filesystem::temp_directory_path() / "dw_e2e_XXXXXX").string();
  std::filesystem::path drive = mkdtemp(pattern.data());
  // A prompt of our own, to type only once the shell is ready, as a user does.
  std::ofstream(drive / "phonebook.txt") << "555-0001  exec:PS1='sh> ' /bin/sh -i\n";
  std::string error;
  host::SerialBackend backend = host::make_serial_backend("modem", drive, &error);
  ASSERT_TRUE(backend.line) << error;

  pc::Machine m{pc::MachineConfig{}};
  pc::boot(m);
  m.attach_serial(1, backend.line.get());
  serial_test::GuestUart com1(m);
  bool done = false;
  std::size_t connect_at = std::string::npos, hello_at = std::string::npos,
              no_carrier_at = std::string::npos;
  std::size_t fds_in_call = 0;
  m.start([&] {
    com1.open(0xA3);  // 2400 baud, 8N1
    com1.put("ATDT 555-0001\r");
    connect_at = com1.wait_for("CONNECT\r\n", 60 * kSecond);
    if (connect_at != std::string::npos && com1.carrier() &&
        com1.wait_for("sh> ", 60 * kSecond) != std::string::npos) {
      com1.put("echo hello\r");
      // The terminal echoes the command line; the shell's answer follows it.
      if (com1.wait_for("echo hello\r\n", 60 * kSecond) != std::string::npos)
        hello_at = com1.wait_for("hello\r\n", 60 * kSecond);
      fds_in_call = backend.wait_fds().size();
      com1.drop_dtr();
      no_carrier_at = com1.wait_for("NO CARRIER\r\n", 10 * kSecond);
    }
    done = true;
  });
  ASSERT_TRUE(serial_test::run_against_host(m, backend, [&] { return done; })) << com1.received;
  ASSERT_FALSE(m.stopped()) << m.diagnostic();

  ASSERT_NE(connect_at, std::string::npos) << com1.received;
  ASSERT_NE(hello_at, std::string::npos) << com1.received;
  EXPECT_NE(no_carrier_at, std::string::npos) << com1.received;
  EXPECT_EQ(fds_in_call, 2u);  // the shell's output and its end

  // No byte came faster than the line carries it; the answer, written at once
  // by the shell, came exactly one character time per byte.
  const Nanos char_time = 10 * kSecond / 2400;
  for (std::size_t i = 1; i < com1.arrivals.size(); ++i)
    EXPECT_GE(com1.arrivals[i] - com1.arrivals[i - 1], char_time - serial_test::kArrivalJitter)
        << "byte " << i;
  for (std::size_t i = hello_at + 1; i < hello_at + 7; ++i)
    EXPECT_NEAR(com1.arrivals[i] - com1.arrivals[i - 1], char_time, serial_test::kArrivalJitter)
        << "byte " << i;

  // Hanging up ended the shell and reaped it.
  EXPECT_TRUE(backend.wait_fds().empty());
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  std::filesystem::remove_all(drive);
}

}  // namespace
