// The serial-device back-end, against a pty slave as the device: the line
// format in termios, bytes both ways, and the soft reports for what a pty
// does not do (modem-control lines, data bits and parity).
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "backend_test_support.h"
#include "host/serial/tty_line.h"

namespace host {
namespace {

using backend_test::host_now;
using backend_test::wait_for;
using ::testing::Contains;
using ::testing::HasSubstr;

// Checks how a serial device is driven from a pc::LineFormat: first the plain mappings to cflag
// bits and host speeds, then a TtyLine opened on a pty slave. The fixture keeps the master as the
// other end of the wire and reads the modes back through a second descriptor on the slave. What
// the device cannot do is collected in the line's problems, which the tests count and search.
pc::LineFormat format(std::uint32_t baud, std::uint8_t data_bits, char parity,
                      std::uint8_t stop_bits) {
  pc::LineFormat f;
  f.baud = baud;
  f.data_bits = data_bits;
  f.parity = parity;
  f.stop_bits = stop_bits;
  return f;
}

struct CflagCase {
  pc::LineFormat format;
  tcflag_t bits;
};

TEST(TtyFormat, DataBitsParityAndStopBitsMapToCflag) {
  // Compared for equality, so a stray extra bit fails as well. With CMSPAR set, PARODD selects
  // mark parity and its absence space parity, hence the difference between 'M' and 'S'.
  const CflagCase cases[] = {
      {format(9600, 8, 'N', 1), CS8},
      {format(1200, 7, 'E', 1), CS7 | PARENB},
      {format(300, 7, 'O', 2), CS7 | CSTOPB | PARENB | PARODD},
      {format(110, 5, 'M', 1), CS5 | PARENB | PARODD | CMSPAR},
      {format(2400, 6, 'S', 2), CS6 | CSTOPB | PARENB | CMSPAR},
  };
  for (const CflagCase& c : cases)
    EXPECT_EQ(format_cflag(c.format), c.bits) << c.format.data_bits << c.format.parity;
}

TEST(TtyFormat, EachPcSpeedHasItsHostSpeedAndOthersTheNearest) {
  // Nearest means among the PC speeds: 200000 is closer to 230400 (30400 off) than to 115200
  // (84800 off), yet gives B115200. 16457 is 2743 from 19200 but 6857 from 9600.
  const std::pair<std::uint32_t, speed_t> cases[] = {
      {110, B110},
      {150, B150},
      {300, B300},
      {600, B600},
      {1200, B1200},
      {2400, B2400},
      {4800, B4800},
      {9600, B9600},
      {19200, B19200},
      {115200, B115200},
      {16457, B19200} /* divisor 7 */,
      {1, B110},
      {200000, B115200},
  };
  for (auto [baud, speed] : cases) EXPECT_EQ(speed_for_baud(baud), speed) << baud;
}

struct TtyBackendTest : ::testing::Test {
  int master = -1;
  std::string slave_name;
  std::unique_ptr<TtyLine> line;

  TtyBackendTest() {
    // O_NONBLOCK lets the read in the byte test return at once when nothing has come, so its wait
    // can retry.
    master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    grantpt(master);
    unlockpt(master);
    slave_name = ptsname(master);
    std::string error;
    line = TtyLine::open(slave_name, &error);
    EXPECT_TRUE(line) << error;
  }
  ~TtyBackendTest() override {
    // Members are destroyed only after this body, so without the reset the line would outlive the
    // master and see its terminal hung up.
    line.reset();
    ::close(master);
  }
  termios device_modes() const {
    termios t{};
    // Termios settings belong to the terminal, not to a descriptor, so a fresh open sees what the
    // line has set.
    int fd = ::open(slave_name.c_str(), O_RDWR | O_NOCTTY);
    tcgetattr(fd, &t);
    ::close(fd);
    return t;
  }
};

TEST_F(TtyBackendTest, OpensRawAndSaysThatAPtyHasNoModemLines) {
  termios t = device_modes();
  // Echo would send the master its own bytes back, and canonical mode would hold input until a
  // line end.
  EXPECT_EQ(t.c_lflag & (ECHO | ICANON), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
  EXPECT_TRUE(t.c_cflag & CLOCAL);
  EXPECT_FALSE(line->has_modem_lines());
  ASSERT_EQ(line->problems().size(), 1u);
  EXPECT_THAT(line->problems()[0], HasSubstr("no modem-control lines"));
  pc::ModemStatusLines s = line->status(0);
  EXPECT_TRUE(s.cts && s.dsr && s.dcd);
  EXPECT_FALSE(s.ri);
}

TEST_F(TtyBackendTest, TheLineFormatGoesToTermiosAndWhatThePtyKeepsIsReported) {
  line->set_format(format(1200, 7, 'E', 1), 0);
  termios t = device_modes();
  EXPECT_EQ(cfgetospeed(&t), B1200);
  EXPECT_EQ(cfgetispeed(&t), B1200);
  // A pty keeps 8 data bits and no parity whatever it is told.
  EXPECT_THAT(line->problems(), Contains("the device does not take 7E1 and runs 8N1"));

  // Counted after the 7E1 report: neither the 8N1 format, which the pty can do, nor the zero speed
  // may add another.
  std::size_t problems = line->problems().size();
  line->set_format(format(9600, 8, 'N', 1), 0);
  EXPECT_EQ(cfgetospeed(&(t = device_modes())), B9600);
  line->set_format(format(0, 8, 'N', 1), 0);  // divisor latch not set: left as it was
  EXPECT_EQ(cfgetospeed(&(t = device_modes())), B9600);
  EXPECT_EQ(line->problems().size(), problems);

  line->set_format(format(16457, 8, 'N', 1), 0);
  EXPECT_THAT(line->problems(), Contains("no host speed of 16457 baud; using 19200"));
}

TEST_F(TtyBackendTest, BytesPassBothWaysAndTheLineCallsAPtyRefusesDoNotStopIt) {
  // The results are not checked here; the problem count at the end shows that these calls added no
  // report.
  line->set_dtr(true, 0);
  line->set_rts(false, 0);
  line->set_break(true, 0);
  line->set_break(false, 0);
  for (char c : std::string("ok\r\xff")) line->transmit(static_cast<std::uint8_t>(c), host_now());
  std::string at_device;
  ASSERT_TRUE(wait_for([&] {
    char buffer[64];
    long n = ::read(master, buffer, sizeof buffer);
    if (n > 0) at_device.append(buffer, n);
    return at_device.size() >= 4;
  }));
  EXPECT_EQ(at_device, "ok\r\xff");

  ASSERT_EQ(::write(master, "in\n", 3), 3);
  std::string got;
  ASSERT_TRUE(wait_for(
      [&] {
        if (std::optional<std::uint8_t> b = line->receive(host_now())) got += static_cast<char>(*b);
        return got.size() >= 3;
      },
      {line->wait_fd()}));
  EXPECT_EQ(got, "in\n");
  EXPECT_EQ(line->problems().size(), 1u);  // only the missing modem lines
}

}  // namespace
}  // namespace host
