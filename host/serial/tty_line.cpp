/*
 * Drives a host terminal device as the far side of an emulated serial line. Bytes pass through
 * channel_ both ways; reading the device also flushes queued output and refreshes the cached modem
 * lines that status() returns. A baud rate and format are translated through small tables into
 * termios bits, applied, then read back to see what the device kept. Setup calls that fail are
 * turned into text in problems_ rather than stopping the line; only open() can refuse outright.
 */
#include "host/serial/tty_line.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace host {

namespace {

struct Speed {
  std::uint32_t baud;
  speed_t speed;
};

// Kept in rising order: speed_for_baud settles ties in favour of the earlier entry.
constexpr Speed kSpeeds[] = {
    {110, B110},     {150, B150},     {300, B300},       {600, B600},   {1200, B1200},
    {1800, B1800},   {2400, B2400},   {4800, B4800},     {9600, B9600}, {19200, B19200},
    {38400, B38400}, {57600, B57600}, {115200, B115200},
};

struct ParityBits {
  char parity;
  tcflag_t bits;
};

// Mark and space parity are the sticky forms of odd and even.
constexpr ParityBits kParities[] = {
    {'N', 0},
    {'O', PARENB | PARODD},
    {'E', PARENB},
    {'M', PARENB | PARODD | CMSPAR},
    {'S', PARENB | CMSPAR},
};

// Everything set_format replaces in c_cflag; bits outside this mask, such as CLOCAL and HUPCL,
// survive a format change.
constexpr tcflag_t kFormatBits = CSIZE | CSTOPB | PARENB | PARODD | CMSPAR;
// The index is the number of data bits minus 5, which format_text and format_cflag both rely on.
constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};

// "7E1" and the like.
std::string format_text(tcflag_t cflag) {
  int data_bits = 8;
  for (int i = 0; i < 4; ++i)
    if ((cflag & CSIZE) == kSizes[i]) data_bits = 5 + i;
  char parity = 'N';
  for (const ParityBits& p : kParities)
    if ((cflag & (PARENB | PARODD | CMSPAR)) == p.bits) parity = p.parity;
  return std::to_string(data_bits) + parity + ((cflag & CSTOPB) ? "2" : "1");
}

std::string error_text(int e) { return std::strerror(e); }

}  // namespace

// Scans the whole table and moves on only for a strictly smaller distance, so a tie keeps the
// lower speed: 14400 is 4800 away from both 9600 and 19200 and gives B9600.
speed_t speed_for_baud(std::uint32_t baud) {
  const Speed* best = &kSpeeds[0];
  for (const Speed& s : kSpeeds) {
    auto distance = [baud](const Speed& x) {
      return std::labs(static_cast<long>(x.baud) - static_cast<long>(baud));
    };
    if (distance(s) < distance(*best)) best = &s;
  }
  return best->speed;
}

// Returns 0 for a speed outside the table; anything speed_for_baud returned is found.
std::uint32_t baud_for_speed(speed_t speed) {
  for (const Speed& s : kSpeeds)
    if (s.speed == speed) return s.baud;
  return 0;
}

tcflag_t format_cflag(const pc::LineFormat& format) {
  // A data size outside 5 to 8 falls back to index 3, CS8. An unknown parity letter adds no bits
  // below and so means none.
  tcflag_t bits = kSizes[format.data_bits >= 5 && format.data_bits <= 8 ? format.data_bits - 5 : 3];
  if (format.stop_bits == 2) bits |= CSTOPB;
  for (const ParityBits& p : kParities)
    if (p.parity == format.parity) bits |= p.bits;
  return bits;
}

std::unique_ptr<TtyLine> TtyLine::open(const std::string& device, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = device + ": " + why;
    return std::unique_ptr<TtyLine>();
  };
  // O_NOCTTY keeps the device from becoming the process's controlling terminal, and O_NONBLOCK
  // keeps the open from waiting for carrier, as CLOCAL is not set yet.
  int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(error_text(errno));
  termios t{};
  if (!isatty(fd) || tcgetattr(fd, &t) != 0) {
    ::close(fd);
    return fail("not a terminal device");
  }
  cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD | HUPCL;
  // With VMIN and VTIME both 0 a read returns at once with whatever has arrived, even nothing.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &t) != 0) {
    // The text is built before close(), which may change errno.
    std::string why = "cannot set raw mode: " + error_text(errno);
    ::close(fd);
    return fail(why);
  }
  return std::unique_ptr<TtyLine>(new TtyLine(fd));
}

TtyLine::TtyLine(int fd) : channel_(fd) {
  int bits = 0;
  // This first query decides for good whether the device has modem lines. If it fails, sampling
  // and setting them return early from then on, and the values assigned here stay.
  if (ioctl(channel_.fd(), TIOCMGET, &bits) != 0) {
    has_modem_lines_ = false;
    lines_ = {.cts = true, .dsr = true, .ri = false, .dcd = true};
    note("no modem-control lines (" + error_text(errno) + "): CTS, DSR and DCD read as on");
  } else {
    sample_modem_lines();
  }
}

void TtyLine::note(const std::string& problem) {
  for (const std::string& p : problems_)
    if (p == problem) return;
  problems_.push_back(problem);
}

void TtyLine::transmit(std::uint8_t byte, pc::Nanos now) {
  (void)now;
  channel_.write({&byte, 1});
}

std::optional<std::uint8_t> TtyLine::receive(pc::Nanos now) {
  // The device is polled only once the buffered bytes are used up.
  if (channel_.buffered() == 0) poll(now);
  return channel_.take_one();
}

pc::Nanos TtyLine::next_event(pc::Nanos now) {
  // Bytes may have come in since the last poll, so the device is looked at before the answer is
  // given: now if a byte waits, a retry after read_interval if output is still queued, otherwise
  // no timed event.
  if (channel_.buffered() == 0) channel_.fill(now, true);
  if (channel_.buffered() > 0) return now;
  return channel_.output_pending() ? now + FdChannel::read_interval : pc::kNever;
}

void TtyLine::poll(pc::Nanos now) {
  // When fill() returns false, neither the flush nor the modem-line sampling happens in this
  // round.
  if (!channel_.fill(now)) return;
  if (channel_.output_pending()) channel_.flush();
  sample_modem_lines();
}

void TtyLine::sample_modem_lines() {
  if (!has_modem_lines_) return;
  int bits = 0;
  // A failed query keeps the last sample.
  if (ioctl(channel_.fd(), TIOCMGET, &bits) != 0) return;
  lines_ = {.cts = (bits & TIOCM_CTS) != 0,
            .dsr = (bits & TIOCM_DSR) != 0,
            .ri = (bits & TIOCM_RNG) != 0,
            .dcd = (bits & TIOCM_CAR) != 0};
}

pc::ModemStatusLines TtyLine::status(pc::Nanos now) const {
  (void)now;
  return lines_;
}

void TtyLine::set_modem_line(int bit, bool on, const char* name) {
  if (!has_modem_lines_) return;
  // TIOCMBIS and TIOCMBIC change just the given bit, so DTR and RTS do not disturb each other.
  if (ioctl(channel_.fd(), on ? TIOCMBIS : TIOCMBIC, &bit) != 0)
    note(std::string("cannot set ") + name + ": " + error_text(errno));
}

void TtyLine::set_dtr(bool on, pc::Nanos now) {
  (void)now;
  set_modem_line(TIOCM_DTR, on, "DTR");
}

void TtyLine::set_rts(bool on, pc::Nanos now) {
  (void)now;
  set_modem_line(TIOCM_RTS, on, "RTS");
}

void TtyLine::set_break(bool on, pc::Nanos now) {
  (void)now;
  if (ioctl(channel_.fd(), on ? TIOCSBRK : TIOCCBRK) != 0)
    note("cannot send a break: " + error_text(errno));
}

void TtyLine::set_format(const pc::LineFormat& format, pc::Nanos now) {
  (void)now;
  if (format.baud == 0) return;  // the divisor latch is not set yet; B0 would drop DTR
  termios t{};
  if (tcgetattr(channel_.fd(), &t) != 0) {
    note("cannot read the line settings: " + error_text(errno));
    return;
  }
  speed_t speed = speed_for_baud(format.baud);
  cfsetispeed(&t, speed);
  cfsetospeed(&t, speed);
  // The old format bits are cleared first; otherwise going from 7E1 to 8N1 would leave PARENB set.
  t.c_cflag = (t.c_cflag & ~kFormatBits) | format_cflag(format);
  if (tcsetattr(channel_.fd(), TCSANOW, &t) != 0) {
    note("cannot set the line format: " + error_text(errno));
    return;
  }
  // For 14400 the note reads "no host speed of 14400 baud; using 9600".
  if (baud_for_speed(speed) != format.baud)
    note("no host speed of " + std::to_string(format.baud) + " baud; using " +
         std::to_string(baud_for_speed(speed)));
  // tcsetattr succeeds when any part was taken; what the device kept tells.
  termios now_set{};
  if (tcgetattr(channel_.fd(), &now_set) != 0) return;
  if ((now_set.c_cflag & kFormatBits) != (t.c_cflag & kFormatBits))
    note("the device does not take " + format_text(t.c_cflag) + " and runs " +
         format_text(now_set.c_cflag));
  if (cfgetospeed(&now_set) != speed)
    note("the device does not take " + std::to_string(baud_for_speed(speed)) + " baud");
}

// A hung-up descriptor would keep reporting itself ready and make a waiting loop spin, hence -1.
int TtyLine::wait_fd() const { return channel_.hung_up() ? -1 : channel_.fd(); }

}  // namespace host
