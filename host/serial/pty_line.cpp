#include "host/serial/pty_line.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "host/serial/tty_line.h"

namespace host {

std::unique_ptr<PtyLine> PtyLine::open(std::string* error) {
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  std::array<char, 128> name{};
  termios t{};
  bool ok = master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0 &&
            ptsname_r(master, name.data(), name.size()) == 0 && tcgetattr(master, &t) == 0;
  if (ok) {
    cfmakeraw(&t);
    ok = tcsetattr(master, TCSANOW, &t) == 0;
  }
  if (ok) {
    // Once a slave has been opened and closed, the master reads EIO while none
    // is open; before that it cannot tell.
    int slave = ::open(name.data(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ok = slave >= 0;
    if (ok) ::close(slave);
  }
  if (!ok) {
    if (error) *error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
    if (master >= 0) ::close(master);
    return nullptr;
  }
  return std::unique_ptr<PtyLine>(new PtyLine(master, name.data()));
}

PtyLine::PtyLine(int master, std::string slave_name)
    : master_(master), slave_name_(std::move(slave_name)) {
  read(0, true);
}

PtyLine::~PtyLine() {
  if (link_.empty()) return;
  // Only the link this line made goes: someone may have put another there since.
  std::error_code ec;
  if (std::filesystem::is_symlink(link_, ec) &&
      std::filesystem::read_symlink(link_, ec) == slave_name_)
    std::filesystem::remove(link_, ec);
}

bool PtyLine::make_link(const std::filesystem::path& link, std::string* error) {
  std::error_code ec;
  auto status = std::filesystem::symlink_status(link, ec);
  if (std::filesystem::exists(status) && !std::filesystem::is_symlink(status)) {
    *error = "cannot make the link " + link.string() + ": something that is not a link is there";
    return false;
  }
  // Made under a temporary name and renamed over the old link, so the name
  // never points nowhere and nothing but a link is ever replaced.
  std::filesystem::path temporary = link;
  temporary += ".dwpc-" + std::to_string(getpid());
  std::filesystem::remove(temporary, ec);
  std::filesystem::create_symlink(slave_name_, temporary, ec);
  if (!ec) std::filesystem::rename(temporary, link, ec);
  if (ec) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    *error = "cannot make the link " + link.string() + ": " + ec.message();
    return false;
  }
  link_ = link;
  return true;
}

void PtyLine::read(pc::Nanos now, bool force) {
  if (!master_.fill(now, force)) return;
  slave_open_ = !master_.hung_up();
  if (master_.output_pending()) master_.flush();
}

void PtyLine::transmit(std::uint8_t byte, pc::Nanos now) {
  read(now, true);
  if (slave_open_) master_.write({&byte, 1});
}

std::optional<std::uint8_t> PtyLine::receive(pc::Nanos now) {
  if (master_.buffered() == 0) read(now, false);
  return master_.take_one();
}

pc::Nanos PtyLine::next_event(pc::Nanos now) {
  if (master_.buffered() == 0) read(now, true);
  if (master_.buffered() > 0) return now;
  if (master_.output_pending()) return now + FdChannel::read_interval;
  // No program has the slave open: the master cannot be waited on, so its
  // opening is looked for now and then.
  return slave_open_ ? pc::kNever : now + slave_poll_interval;
}

void PtyLine::poll(pc::Nanos now) { read(now, false); }

void PtyLine::set_format(const pc::LineFormat& format, pc::Nanos now) {
  (void)now;
  termios t{};
  if (format.baud == 0 || tcgetattr(master_.fd(), &t) != 0) return;
  cfsetispeed(&t, speed_for_baud(format.baud));
  cfsetospeed(&t, speed_for_baud(format.baud));
  tcsetattr(master_.fd(), TCSANOW, &t);
}

pc::ModemStatusLines PtyLine::status(pc::Nanos now) const {
  (void)now;
  return {.cts = slave_open_, .dsr = slave_open_, .ri = false, .dcd = slave_open_};
}

int PtyLine::wait_fd() const {
  return slave_open_ && master_.worth_waiting_on() ? master_.fd() : -1;
}

}  // namespace host
