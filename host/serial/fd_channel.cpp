#include "host/serial/fd_channel.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <ctime>
#include <utility>

namespace host {

namespace {

constexpr std::size_t kChunk = 1024;  // writes

bool would_block(int e) { return e == EAGAIN || e == EWOULDBLOCK || e == EINTR; }

// write() with SIGPIPE blocked for this thread; a SIGPIPE it raised is taken
// off again before the mask is restored.
long write_without_sigpipe(int fd, const std::uint8_t* data, std::size_t size) {
  sigset_t pipe_set, old_set;
  sigemptyset(&pipe_set);
  sigaddset(&pipe_set, SIGPIPE);
  sigset_t pending;
  sigpending(&pending);
  const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
  pthread_sigmask(SIG_BLOCK, &pipe_set, &old_set);
  long n = ::write(fd, data, size);
  int saved = errno;
  if (n < 0 && saved == EPIPE && !was_pending) {
    timespec zero{};
    sigtimedwait(&pipe_set, nullptr, &zero);
  }
  pthread_sigmask(SIG_SETMASK, &old_set, nullptr);
  errno = saved;
  return n;
}

}  // namespace

FdChannel::FdChannel(int fd) : fd_(fd) {
  if (fd_ < 0) return;
  fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
  struct stat st {};
  is_socket_ = fstat(fd_, &st) == 0 && S_ISSOCK(st.st_mode);
}

FdChannel::~FdChannel() { close(); }

FdChannel::FdChannel(FdChannel&& other) noexcept { *this = std::move(other); }

FdChannel& FdChannel::operator=(FdChannel&& other) noexcept {
  if (this == &other) return *this;
  close();
  fd_ = std::exchange(other.fd_, -1);
  is_socket_ = other.is_socket_;
  hung_up_ = other.hung_up_;
  last_read_ = other.last_read_;
  read_before_ = other.read_before_;
  watched_ = other.watched_;
  readable_ = other.readable_;
  input_ = std::move(other.input_);
  output_ = std::move(other.output_);
  return *this;
}

void FdChannel::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool FdChannel::fill(pc::Nanos now, bool force) {
  if (fd_ < 0) return false;
  // A hung-up descriptor reads ready for ever, so no one waits on it: a new
  // other side (a pty's slave opened again) is seen by polling.
  if (watched_ && !hung_up_) {
    if (!readable_ || input_.size() >= input_capacity) return false;
  } else if (!force && read_before_ && now >= last_read_ && now - last_read_ < read_interval) {
    return false;
  }
  // A buffer kept topped up would cost a read for every byte the reader takes:
  // it is filled again once half of it is gone, a block at a time.
  if (!force && input_.size() >= input_capacity / 2) return false;
  last_read_ = now;
  read_before_ = true;
  std::array<std::uint8_t, input_capacity> block;
  const std::size_t room = input_capacity - input_.size();
  long n = ::read(fd_, block.data(), room);
  if (n > 0) {
    hung_up_ = false;
    input_.insert(input_.end(), block.begin(), block.begin() + n);
    // A short read took all there was.
    readable_ = static_cast<std::size_t>(n) == room;
    return true;
  }
  // Nothing waiting means the other side is there; anything else but bytes
  // (end of file, EIO, a reset connection) means it is gone.
  hung_up_ = !(n < 0 && would_block(errno));
  readable_ = false;
  return true;
}

std::size_t FdChannel::take(std::span<std::uint8_t> out) {
  std::size_t n = std::min(out.size(), input_.size());
  std::copy_n(input_.begin(), n, out.begin());
  input_.erase(input_.begin(), input_.begin() + static_cast<long>(n));
  return n;
}

std::optional<std::uint8_t> FdChannel::take_one() {
  if (input_.empty()) return std::nullopt;
  std::uint8_t b = input_.front();
  input_.pop_front();
  return b;
}

void FdChannel::write(std::span<const std::uint8_t> bytes) {
  if (fd_ < 0) return;
  std::size_t room = output_capacity - std::min(output_capacity, output_.size());
  std::size_t kept = std::min(room, bytes.size());
  output_.insert(output_.end(), bytes.begin(), bytes.begin() + static_cast<long>(kept));
  flush();
}

void FdChannel::flush() {
  std::array<std::uint8_t, kChunk> chunk;
  while (fd_ >= 0 && !output_.empty()) {
    std::size_t size = std::min(chunk.size(), output_.size());
    std::copy_n(output_.begin(), size, chunk.begin());
    long n = write_some(chunk.data(), size);
    if (n > 0) {
      output_.erase(output_.begin(), output_.begin() + n);
      continue;
    }
    if (n < 0 && !would_block(errno)) {
      // The reader is gone (EPIPE, EIO): nobody will take these bytes.
      output_.clear();
    }
    return;
  }
}

long FdChannel::write_some(const std::uint8_t* data, std::size_t size) {
  if (is_socket_) return ::send(fd_, data, size, MSG_NOSIGNAL);
  return write_without_sigpipe(fd_, data, size);
}

}  // namespace host
