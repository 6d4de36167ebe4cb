// The real-time driver with a real clock and real descriptors, but no
// terminal: how runs end, and keys arriving faster than the BIOS ring holds.
#include "host/desk_loop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <string>

#include "e2e_support.h"
#include "host/user_terminal/key_names.h"
#include "pc/bios/bios.h"
#include "pc/boot.h"
#include "pc/machine.h"

namespace e2e {
namespace {

class RealTimeMachine : public ::testing::Test {
 protected:
  RealTimeMachine() {
    pc::MachineConfig config;
    config.clock = pc::Clock::Kind::real_time;
    config.drive_c = drive_.path();
    m_ = std::make_unique<pc::Machine>(config);
    pc::boot(*m_);
  }

  host::DeskResult run(int input_fd = -1) {
    host::DeskIo io;
    io.input_fd = input_fd;
    io.input_is_terminal = false;
    host::DeskLoop loop(*m_, signals_, std::move(io));
    return loop.run();
  }

  std::uint16_t read_key() {
    pc::Registers r = m_->registers();
    r.set_ah(0x00);
    m_->interrupt(0x16, r);
    return r.ax;
  }

  TempFolder drive_;
  std::unique_ptr<pc::Machine> m_;
  host::SignalWatch signals_;
};

TEST_F(RealTimeMachine, AStoppedMachineEndsTheRunWithItsDiagnostic) {
  m_->start([this] { m_->stop("the program broke"); });
  host::DeskResult r = run();
  EXPECT_EQ(r.end, host::DeskEnd::stopped);
  EXPECT_EQ(r.diagnostic, "the program broke");
}

TEST_F(RealTimeMachine, ATerminatingSignalEndsTheRunOfAWaitingMachine) {
  m_->start([this] {
    std::raise(SIGTERM);
    read_key();  // waits for good
  });
  host::DeskResult r = run();
  EXPECT_EQ(r.end, host::DeskEnd::signal);
  EXPECT_EQ(r.signal, SIGTERM);
}

// A paste of 600 characters into a full DOS line, which beeps for an eighth
// of a second at every further key with interrupts off: the delays sleep
// (a handful of driver rounds, not a spin), and the paste is given up after
// what the BIOS ring holds instead of beeping for over a minute.
TEST_F(RealTimeMachine, APasteThePcRefusesIsGivenUpAndItsBeepsSleep) {
  const std::string pasted(600, 'x');
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], pasted.data(), pasted.size()), static_cast<ssize_t>(pasted.size()));
  int keys = 0;
  // Three seconds by the BIOS clock, as a DOS program times them.
  auto ticks = [&] {
    pc::Registers r = m_->registers();
    r.set_ah(0x00);
    m_->interrupt(0x1A, r);
    return (static_cast<std::uint32_t>(r.cx) << 16) | r.dx;
  };
  m_->start([&] {
    const std::uint32_t start = ticks();
    while (ticks() - start < 3 * 18) {
      pc::Registers r = m_->registers();
      r.set_ah(0x01);
      m_->interrupt(0x16, r);
      if (r.zf()) continue;
      read_key();
      ++keys;
      m_->cli();  // as inside INT 21h
      pc::bios::beep(*m_);
      m_->sti();
    }
  });
  host::DeskIo io;
  io.input_fd = fds[0];
  io.input_is_terminal = false;
  int rounds = 0;
  io.after_round = [&] { ++rounds; };
  host::DeskLoop loop(*m_, signals_, std::move(io));
  host::DeskResult r = loop.run();
  close(fds[0]);
  close(fds[1]);
  EXPECT_EQ(r.end, host::DeskEnd::dos_finished);
  EXPECT_LE(keys, 17);  // the ring's 15, the key in the port, the one that beeped first
  EXPECT_LT(rounds, 1000);
}

TEST_F(RealTimeMachine, KeysBeyondWhatTheRingHoldsArriveInOrder) {
  const std::string typed = "a burst of keys longer than the fifteen the BIOS ring holds\n";
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  ASSERT_EQ(write(fds[1], typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  close(fds[1]);
  std::string received;
  m_->start([&] {
    for (;;) {
      std::uint16_t key = read_key();
      if (key == host::key_word_from_name("ENTER")) return;
      received.push_back(static_cast<char>(key & 0xFF));
    }
  });
  host::DeskResult r = run(fds[0]);
  close(fds[0]);
  EXPECT_EQ(r.end, host::DeskEnd::dos_finished);
  EXPECT_EQ(received + "\n", typed);
}

}  // namespace
}  // namespace e2e
