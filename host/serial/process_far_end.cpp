/*
 * Runs a shell command as the far end of a call and carries bytes between it and the line through
 * non-owning-thread-free polling: poll moves data, next_event says when to come back, and readable
 * takes the host loop's reports. A pty uses one channel for both directions, pipes use separate
 * ones. The end of the program is noted without reaping it, its last output is drained, and only
 * hang_up, which the destructor also calls, reaps it. After hang_up the other calls do nothing
 * more with the program.
 */
#include "host/serial/process_far_end.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>

#include "host/owned_groups.h"
#include "host/serial/shell_child.h"

namespace host {

namespace {

constexpr unsigned short kColumns = 80;
constexpr unsigned short kRows = 24;

// Setting the descriptor to -1 lets close_all run over descriptors that were closed earlier or
// never opened.
void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

std::string describe(const char* what, int error) {
  return std::string(what) + ": " + std::strerror(error);
}

}  // namespace

std::unique_ptr<ProcessFarEnd> ProcessFarEnd::start(const std::string& command, Wiring wiring,
                                                    const std::filesystem::path& folder,
                                                    std::string* error) {
  auto fail = [error](std::string why) {
    if (error) *error = std::move(why);
    return std::unique_ptr<ProcessFarEnd>();
  };

  int master = -1;
  std::array<char, 128> slave_name{};
  std::array<int, 2> in_pipe = {-1, -1}, out_pipe = {-1, -1}, error_pipe = {-1, -1};
  auto close_all = [&] {
    close_fd(master);
    for (int* fd :
         {&in_pipe[0], &in_pipe[1], &out_pipe[0], &out_pipe[1], &error_pipe[0], &error_pipe[1]})
      close_fd(*fd);
  };

  if (wiring == Wiring::pty) {
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 ||
        ptsname_r(master, slave_name.data(), slave_name.size()) != 0) {
      // The message is built before close_all, because closing descriptors may change errno.
      std::string why = describe("cannot open a pseudo-terminal", errno);
      close_all();
      return fail(why);
    }
    // Set before the child starts, so the program finds the size in place when it first asks.
    winsize size{};
    size.ws_row = kRows;
    size.ws_col = kColumns;
    ioctl(master, TIOCSWINSZ, &size);
  } else if (pipe2(in_pipe.data(), O_CLOEXEC) != 0 || pipe2(out_pipe.data(), O_CLOEXEC) != 0 ||
             (wiring == Wiring::pipes_and_errors && pipe2(error_pipe.data(), O_CLOEXEC) != 0)) {
    std::string why = describe("cannot make pipes", errno);
    close_all();
    return fail(why);
  }

  ShellChildWiring child_wiring;
  if (wiring == Wiring::pty) {
    child_wiring.terminal = slave_name.data();
  } else {
    child_wiring.stdin_fd = in_pipe[0];
    child_wiring.stdout_fd = out_pipe[1];
    child_wiring.stderr_fd = error_pipe[1];
  }
  std::string why;
  const pid_t pid = start_shell_child(command, folder, child_wiring, nullptr, &why);
  // The child's ends must not stay open here: a write end kept by this process would prevent end
  // of file on the program's output from ever being seen.
  close_fd(in_pipe[0]);
  close_fd(out_pipe[1]);
  close_fd(error_pipe[1]);
  if (pid < 0) {
    close_all();
    return fail(why);
  }

  // When this fails pidfd stays negative, and the program's end is found by the checks in poll
  // instead of by a report from the host loop.
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (pidfd >= 0) fcntl(pidfd, F_SETFD, FD_CLOEXEC);
  std::unique_ptr<ProcessFarEnd> far_end;
  if (wiring == Wiring::pty) {
    // The closed first channel is what makes the constructor set same_channel_, so that writes go
    // to the master as well.
    far_end.reset(new ProcessFarEnd(pid, pidfd, FdChannel(), FdChannel(master), FdChannel()));
  } else {
    far_end.reset(new ProcessFarEnd(pid, pidfd, FdChannel(in_pipe[1]), FdChannel(out_pipe[0]),
                                    FdChannel(error_pipe[0])));
    in_pipe[1] = -1;
    out_pipe[0] = -1;
    error_pipe[0] = -1;
  }
  master = -1;
  owned_groups::add(pid);
  return far_end;
}

ProcessFarEnd::ProcessFarEnd(pid_t pid, int pidfd, FdChannel to_program, FdChannel from_program,
                             FdChannel errors)
    : pid_(pid),
      pidfd_(pidfd),
      to_program_(std::move(to_program)),
      from_program_(std::move(from_program)),
      errors_(std::move(errors)),
      same_channel_(!to_program_.is_open()) {}

// hang_up waits on the pidfd, so that descriptor is closed after it.
ProcessFarEnd::~ProcessFarEnd() {
  hang_up();
  close_fd(pidfd_);
}

// From here send drops new bytes. If the queue does not empty at once, poll closes the channel
// after a later flush.
void ProcessFarEnd::end_input() {
  if (same_channel_) return;
  input_ending_ = true;
  to_program_.flush();
  if (!to_program_.output_pending()) to_program_.close();
}

void ProcessFarEnd::send(std::span<const std::uint8_t> bytes) {
  if (hung_up_ || input_ending_) return;
  if (same_channel_) watch_flow(bytes);
  (same_channel_ ? from_program_ : to_program_).write(bytes);
}

// The pty's terminal settings, read on the master, are the program's side's.
void ProcessFarEnd::watch_flow(std::span<const std::uint8_t> bytes) {
  termios t{};
  if (tcgetattr(from_program_.fd(), &t) != 0 || (t.c_iflag & IXON) == 0) {
    stopped_ = false;
    return;
  }
  // The bytes are taken in order and the last one that matters wins: XOFF followed by XON in one
  // call leaves the output running.
  for (std::uint8_t b : bytes) {
    if (b == t.c_cc[VSTOP]) {
      stopped_ = true;
    } else if (b == t.c_cc[VSTART] || (t.c_iflag & IXANY) != 0) {
      stopped_ = false;
    }
  }
}

bool ProcessFarEnd::held() const {
  if (!stopped_) return false;
  termios t{};
  // IXON turned off restarts the output in the kernel as well.
  if (tcgetattr(from_program_.fd(), &t) != 0 || (t.c_iflag & IXON) == 0) stopped_ = false;
  return stopped_;
}

std::size_t ProcessFarEnd::receive(std::span<std::uint8_t> out) {
  if (held()) return 0;
  return from_program_.take(out);
}

bool ProcessFarEnd::alive() {
  // A program that has ended still counts as alive while output waits in the descriptor or in the
  // buffer, so its last words reach the PC.
  return !hung_up_ && !(wait_status_ && drained_ && from_program_.buffered() == 0);
}

void ProcessFarEnd::poll(pc::Nanos now) {
  if (hung_up_) return;
  const bool read = from_program_.fill(now);
  errors_.fill(now);
  FdChannel& writer = same_channel_ ? from_program_ : to_program_;
  // Pending output is retried after a successful fill or once read_interval has passed, which
  // keeps frequent polls from trying a full descriptor each time.
  if (writer.output_pending() && (read || now - last_flush_ >= FdChannel::read_interval)) {
    last_flush_ = now;
    writer.flush();
    if (input_ending_ && !writer.output_pending()) writer.close();
  }
  if (!wait_status_ && !watched_ && read) check_ended();
  if (wait_status_ && !drained_) {
    // Whatever it wrote before it ended is in the descriptor now.
    from_program_.mark_readable();
    from_program_.fill(now, true);
    errors_.mark_readable();
    errors_.fill(now, true);
    // A full buffer may have left bytes in the descriptor, so draining is repeated on later polls
    // until the buffer stays below its capacity.
    drained_ = from_program_.buffered() < FdChannel::input_capacity;
  }
}

pc::Nanos ProcessFarEnd::next_event(pc::Nanos now) {
  if (hung_up_) return pc::kNever;
  if (from_program_.buffered() == 0) poll(now);
  // Held, nothing is ready before the PC sends the byte that restarts it.
  if (!held()) {
    if (from_program_.buffered() > 0) return now;
    // Asks for another poll at once, since the remaining output is read there.
    if (wait_status_ && !drained_) return now;
  }
  const FdChannel& writer = same_channel_ ? from_program_ : to_program_;
  if (writer.output_pending()) return now + FdChannel::read_interval;
  return pc::kNever;
}

std::vector<int> ProcessFarEnd::wait_fds() const {
  std::vector<int> fds;
  if (hung_up_) return fds;
  // A descriptor at end of file reads ready for ever; the end is seen by reading.
  if (from_program_.worth_waiting_on()) fds.push_back(from_program_.fd());
  if (errors_.worth_waiting_on()) fds.push_back(errors_.fd());
  if (!wait_status_ && pidfd_ >= 0) fds.push_back(pidfd_);
  return fds;
}

void ProcessFarEnd::readable(int fd) {
  if (hung_up_) return;
  // Without a pidfd the loop cannot report the end, so watched_ stays false and poll goes on
  // checking.
  watched_ = watched_ || pidfd_ >= 0;
  if (fd == pidfd_ && !wait_status_) {
    check_ended();
    if (wait_status_) from_program_.mark_readable();
  } else if (fd == from_program_.fd()) {
    from_program_.mark_readable();
  } else if (fd >= 0 && fd == errors_.fd()) {
    errors_.mark_readable();
  }
}

// The order matters: SIGHUP asks the group to end, SIGCONT lets stopped members act on it, and the
// wait on the pidfd leaves the leader unreaped. SIGKILL must come before reap, which frees the id.
void ProcessFarEnd::hang_up() {
  if (hung_up_) return;
  hung_up_ = true;
  // The leader is not reaped yet (at most a zombie), so its id still names the
  // group and cannot have been given to another process.
  kill(-pid_, SIGHUP);
  kill(-pid_, SIGCONT);
  to_program_.close();
  from_program_.close();
  errors_.close();
  if (!wait_status_ && pidfd_ >= 0) {
    pollfd p{pidfd_, POLLIN, 0};
    ::poll(&p, 1, static_cast<int>(hang_up_grace / pc::kMillisecond));
  }
  // Whoever is left of the job, the leader or a descendant that ignores SIGHUP.
  kill(-pid_, SIGKILL);
  reap();
  owned_groups::remove(pid_);
}

// WNOWAIT leaves the program a zombie, and info starts zeroed so that si_pid stays 0 while it
// still runs. The status is packed by hand: exit code 127 becomes 127 << 8, or 32512, and death by
// signal 9 becomes 9. ECHILD means there is no child left to ask, and counts as status 0.
void ProcessFarEnd::check_ended() {
  siginfo_t info{};
  int got;
  do {
    got = waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT);
  } while (got < 0 && errno == EINTR);
  if (got < 0) {
    if (errno == ECHILD) wait_status_ = 0;
    return;
  }
  if (info.si_pid != pid_) return;  // still running
  // As waitpid would report it.
  wait_status_ = info.si_code == CLD_EXITED
                     ? (info.si_status & 0xFF) << 8
                     : (info.si_status & 0x7F) | (info.si_code == CLD_DUMPED ? 0x80 : 0);
}

void ProcessFarEnd::reap() {
  int status = 0;
  pid_t got;
  do {
    got = waitpid(pid_, &status, 0);
  } while (got < 0 && errno == EINTR);
  if (got == pid_) wait_status_ = status;
  // If waitpid failed and no status was noted earlier, 0 stands in, so wait_status() has a value
  // after hanging up.
  if (!wait_status_) wait_status_ = 0;
}

}  // namespace host
