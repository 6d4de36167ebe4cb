// The pty back-end: a host program on the slave is the far end of the line.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "backend_test_support.h"
#include "host/serial/pty_line.h"
#include "pc/devices/uart8250.h"

namespace host {
namespace {

using backend_test::host_now;
using backend_test::wait_for;

struct PtyBackendTest : ::testing::Test {
  std::unique_ptr<PtyLine> line;
  int slave = -1;

  PtyBackendTest() {
    std::string error;
    line = PtyLine::open(&error);
    EXPECT_TRUE(line) << error;
  }
  ~PtyBackendTest() override { close_slave(); }

  // As a host program opens it: without changing its modes.
  void open_slave() { slave = ::open(line->slave_name().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK); }
  void close_slave() {
    if (slave >= 0) ::close(slave);
    slave = -1;
  }
  void write_slave(std::string_view text) const {
    ASSERT_EQ(::write(slave, text.data(), text.size()), long(text.size()));
  }
  std::string read_slave() const {
    char buffer[256];
    long n = ::read(slave, buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, n) : std::string();
  }
  void transmit(std::string_view text) {
    for (char c : text) line->transmit(static_cast<std::uint8_t>(c), host_now());
  }
  // Takes bytes from the line until `count` came.
  std::string receive(std::size_t count) {
    std::string got;
    wait_for(
        [&] {
          if (std::optional<std::uint8_t> b = line->receive(host_now()))
            got += static_cast<char>(*b);
          return got.size() >= count;
        },
        {line->wait_fd()});
    return got;
  }
  bool carrier() const {
    pc::ModemStatusLines s = line->status(0);
    EXPECT_EQ(s.cts, s.dcd);
    EXPECT_EQ(s.dsr, s.dcd);
    EXPECT_FALSE(s.ri);
    return s.dcd;
  }
  bool wait_for_carrier(bool on) {
    return wait_for([&] {
      line->poll(host_now());
      return carrier() == on;
    });
  }
};

TEST_F(PtyBackendTest, TheHandshakeLinesAreOnWhileAProgramHasTheSlaveOpen) {
  line->poll(host_now());
  EXPECT_FALSE(carrier());
  EXPECT_EQ(line->wait_fd(), -1);
  open_slave();
  ASSERT_TRUE(wait_for_carrier(true));
  EXPECT_GE(line->wait_fd(), 0);
  close_slave();
  ASSERT_TRUE(wait_for_carrier(false));
  EXPECT_EQ(line->wait_fd(), -1);
}

TEST_F(PtyBackendTest, BytesPassRawBothWays) {
  open_slave();
  ASSERT_TRUE(wait_for_carrier(true));
  write_slave("a\rb\n\x03\xff");
  EXPECT_EQ(receive(6), "a\rb\n\x03\xff");
  transmit("x\r\n\x11");
  std::string got;
  ASSERT_TRUE(wait_for([&] {
    got += read_slave();
    return got.size() >= 4;
  }));
  EXPECT_EQ(got, "x\r\n\x11");
  // No echo came back.
  line->poll(host_now() + pc::kSecond);
  EXPECT_FALSE(line->receive(host_now() + pc::kSecond));
}

TEST_F(PtyBackendTest, WhatIsSentWhileNoProgramListensIsLost) {
  transmit("lost");
  open_slave();
  ASSERT_TRUE(wait_for_carrier(true));
  transmit("kept");
  std::string got;
  ASSERT_TRUE(wait_for([&] {
    got += read_slave();
    return got.size() >= 4;
  }));
  EXPECT_EQ(got, "kept");
}

TEST_F(PtyBackendTest, TheUartsSpeedIsSetOnThePty) {
  pc::LineFormat format;
  format.baud = 2400;
  line->set_format(format, 0);
  open_slave();
  termios t{};
  ASSERT_EQ(tcgetattr(slave, &t), 0);
  EXPECT_EQ(cfgetospeed(&t), B2400);
}

// A writer on the slave that is faster than the line: the UART still takes
// the bytes one character time apart.
TEST_F(PtyBackendTest, AFastWriterReachesTheUartAtLineSpeed) {
  open_slave();
  ASSERT_TRUE(wait_for_carrier(true));
  pc::Uart8250 uart;
  uart.write(pc::Uart8250::lcr, 0x83, 0);  // 8N1, divisor latch
  uart.write(pc::Uart8250::dll, 12, 0);    // 9600 baud
  uart.write(pc::Uart8250::dlm, 0, 0);
  uart.write(pc::Uart8250::lcr, 0x03, 0);
  uart.attach(line.get(), 0);
  const std::string text = "0123456789abcdefghij";
  write_slave(text);
  const pc::Nanos char_time = 10 * pc::kSecond / 9600;
  std::string got;
  std::vector<pc::Nanos> at;
  // The bytes wait in the kernel already, so virtual time can run freely.
  for (pc::Nanos t = 0; t < pc::kSecond && got.size() < text.size(); t += 10 * pc::kMicrosecond) {
    if (uart.read(pc::Uart8250::lsr, t) & pc::Uart8250::lsr_dr) {
      got += static_cast<char>(uart.read(pc::Uart8250::rbr, t));
      at.push_back(t);
    }
  }
  ASSERT_EQ(got, text);
  // Once the bytes were in, one each character time on the line's own clock,
  // to within the 10 us the reads are apart, with no drift.
  EXPECT_GE(at[1] - at[0], char_time - 10 * pc::kMicrosecond);
  for (std::size_t i = 2; i < at.size(); ++i)
    EXPECT_NEAR(at[i] - at[1], static_cast<pc::Nanos>(i - 1) * char_time, 10 * pc::kMicrosecond)
        << i;
}

}  // namespace
}  // namespace host
