#include "host/signal_watch.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "host/owned_groups.h"

namespace host {

namespace {

constexpr std::array kWatched = {SIGINT, SIGTERM, SIGHUP, SIGWINCH};
constexpr std::array kFatal = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::size_t kFatalStackBytes = 64 * 1024;

// Signal dispositions belong to the process, so what the handler needs lives
// here and nowhere else; it is written only while no handler can run into it
// half-way (before install, and by set_emergency_restore with the signals held).
struct HandlerState {
  int pipe_fd = -1;
  volatile std::sig_atomic_t terminating = 0;
  // A byte went into the pipe since take() last looked: most rounds of the
  // desk then need no read of it.
  volatile std::sig_atomic_t written = 0;
  int tty_fd = -1;
  termios modes{};
  std::array<char, 128> bytes{};
  std::size_t byte_count = 0;
};
HandlerState handler_state;

// What neither the loop nor destructors will do once the handler takes over.
void restore_and_end_groups() {
  if (handler_state.tty_fd >= 0) {
    [[maybe_unused]] ssize_t n =
        write(handler_state.tty_fd, handler_state.bytes.data(), handler_state.byte_count);
    tcsetattr(handler_state.tty_fd, TCSAFLUSH, &handler_state.modes);
  }
  owned_groups::end_all();
}

void on_signal(int signal_number) {
  int saved_errno = errno;
  if (signal_number != SIGWINCH) {
    if (handler_state.terminating) {
      restore_and_end_groups();
      _exit(128 + signal_number);
    }
    handler_state.terminating = 1;
  }
  unsigned char byte = static_cast<unsigned char>(signal_number);
  if (handler_state.pipe_fd >= 0) {
    handler_state.written = 1;
    [[maybe_unused]] ssize_t n = write(handler_state.pipe_fd, &byte, 1);
  }
  errno = saved_errno;
}

// Installed to reset itself on entry: a fault in here ends dwpc at once.
void on_fatal(int signal_number) {
  restore_and_end_groups();
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal_number);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal_number);  // a fault also comes again on return
}

class BlockedSignals {
 public:
  BlockedSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kWatched) sigaddset(&set, s);
    sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~BlockedSignals() { sigprocmask(SIG_SETMASK, &old_, nullptr); }

 private:
  sigset_t old_;
};

}  // namespace

SignalWatch::SignalWatch() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    read_fd_ = fds[0];
    write_fd_ = fds[1];
  }
  handler_state.pipe_fd = write_fd_;
  handler_state.terminating = 0;
  fatal_stack_.resize(kFatalStackBytes);
  stack_t stack{};
  stack.ss_sp = fatal_stack_.data();
  stack.ss_size = fatal_stack_.size();
  sigaltstack(&stack, nullptr);
  install();
  std::signal(SIGPIPE, SIG_IGN);  // a vanished terminal shows as a failed write, not a kill
}

SignalWatch::~SignalWatch() {
  for (int s : kWatched) std::signal(s, SIG_DFL);
  // The fatal handlers stay, on the thread's own stack from here on.
  stack_t none{};
  none.ss_flags = SS_DISABLE;
  sigaltstack(&none, nullptr);
  handler_state.pipe_fd = -1;
  if (read_fd_ >= 0) close(read_fd_);
  if (write_fd_ >= 0) close(write_fd_);
}

void SignalWatch::install() {
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  for (int s : kWatched) sigaddset(&action.sa_mask, s);
  action.sa_flags = SA_RESTART;
  for (int s : kWatched) sigaction(s, &action, nullptr);
  struct sigaction fatal {};
  fatal.sa_handler = on_fatal;
  sigemptyset(&fatal.sa_mask);
  for (int s : kWatched) sigaddset(&fatal.sa_mask, s);
  fatal.sa_flags = SA_ONSTACK | SA_RESETHAND;
  for (int s : kFatal) sigaction(s, &fatal, nullptr);
}

void SignalWatch::hold_terminating() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, s);
  sigprocmask(SIG_BLOCK, &set, nullptr);
}

std::vector<int> SignalWatch::take() {
  std::vector<int> signals;
  if (!handler_state.written) return signals;
  // Cleared before reading: a signal from here on is read now or seen next time.
  handler_state.written = 0;
  unsigned char buffer[64];
  for (;;) {
    ssize_t n = read(read_fd_, buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t i = 0; i < n; ++i) signals.push_back(buffer[i]);
  }
  return signals;
}

void SignalWatch::set_emergency_restore(int tty_fd, const termios& modes,
                                        const std::string& bytes) {
  BlockedSignals held;
  handler_state.tty_fd = tty_fd;
  handler_state.modes = modes;
  handler_state.byte_count = std::min(bytes.size(), handler_state.bytes.size());
  std::memcpy(handler_state.bytes.data(), bytes.data(), handler_state.byte_count);
}

void SignalWatch::clear_emergency_restore() {
  BlockedSignals held;
  handler_state.tty_fd = -1;
}

}  // namespace host
