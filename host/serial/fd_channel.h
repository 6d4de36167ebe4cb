#pragma once
// One non-blocking host descriptor (pty master, pipe, socket, tty) as the
// serial back-ends use it: reads go in blocks into a buffer; writes the
// descriptor cannot take at once wait in a queue for the next poll.
//
// When to read: once a host loop waiting on the descriptor has reported it
// readable (mark_readable), a read is tried only after such a report, and
// again while reads come back full, so an idle line costs no system call.
// Before that (a test driving the machine itself), reads are tried at most
// every read_interval, since the machine polls its lines at every instruction
// boundary.
//
// Writing never raises SIGPIPE: sockets are written with MSG_NOSIGNAL, other
// descriptors with SIGPIPE held off for the call.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>

#include "pc/clock.h"

namespace host {

class FdChannel {
 public:
  // Reads are tried at most this often (of the time passed to fill).
  static constexpr pc::Nanos read_interval = 500 * pc::kMicrosecond;
  // Bytes held for the reader; beyond that the writer waits in the kernel.
  static constexpr std::size_t input_capacity = 4096;
  // Bytes queued for a descriptor that does not take them; beyond that they are
  // lost, as on a line whose receiver does not read.
  static constexpr std::size_t output_capacity = 64 * 1024;

  FdChannel() = default;
  // Takes ownership of fd and makes it non-blocking.
  explicit FdChannel(int fd);
  ~FdChannel();
  FdChannel(FdChannel&& other) noexcept;
  FdChannel& operator=(FdChannel&& other) noexcept;
  FdChannel(const FdChannel&) = delete;
  FdChannel& operator=(const FdChannel&) = delete;

  int fd() const { return fd_; }
  bool is_open() const { return fd_ >= 0; }
  void close();

  // Reads what is waiting, unless the last try was less than read_interval
  // before `now` or the buffer is still half full (`force` tries anyway).
  // Returns true when a read was tried.
  bool fill(pc::Nanos now, bool force = false);
  // Whether a host loop should wait on the descriptor for input: open, not
  // hung up, less than half full (the reader takes from the buffer first), and
  // not already seen readable and unread (a loop waiting on it would wake at
  // once, again and again, until the line takes its bytes).
  bool worth_waiting_on() const {
    return fd_ >= 0 && !hung_up_ && input_.size() < input_capacity / 2 && !(watched_ && readable_);
  }
  // A host loop saw the descriptor readable: the next fill reads.
  void mark_readable() {
    watched_ = true;
    readable_ = true;
  }
  // The other side is gone: the last read found end of file (or EIO, as a pty
  // master does when no slave is open). Cleared when a read brings bytes or
  // finds none waiting.
  bool hung_up() const { return hung_up_; }

  std::size_t buffered() const { return input_.size(); }
  std::size_t take(std::span<std::uint8_t> out);
  std::optional<std::uint8_t> take_one();

  // Queues bytes and writes as much as the descriptor takes now.
  void write(std::span<const std::uint8_t> bytes);
  // Writes what is queued, as far as the descriptor takes it.
  void flush();
  bool output_pending() const { return !output_.empty(); }
  // Bytes `write` still takes before it drops the rest.
  std::size_t output_room() const {
    return output_capacity - std::min(output_capacity, output_.size());
  }

 private:
  long write_some(const std::uint8_t* data, std::size_t size);

  int fd_ = -1;
  bool is_socket_ = false;
  bool hung_up_ = false;
  pc::Nanos last_read_ = 0;
  bool read_before_ = false;
  bool watched_ = false;  // a host loop reports when the descriptor is readable
  bool readable_ = true;  // watched: a read may find something
  std::deque<std::uint8_t> input_;
  std::deque<std::uint8_t> output_;
};

}  // namespace host
