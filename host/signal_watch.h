#pragma once
// Signals as events of the desk loop: SIGINT, SIGTERM, SIGHUP and SIGWINCH
// become bytes on a pipe that the loop polls beside standard input, so the
// loop ends (or redraws) on its own stack and restores the terminal normally.
//
// A second terminating signal while the first is still unhandled means the
// loop is stuck: the handler then restores the terminal itself and ends the
// groups dwpc owns, with only async-signal-safe calls, and exits. Once the
// loop has ended, hold_terminating keeps further ones off until the clean-up
// has ended every group.
//
// A fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) does the same,
// on a stack of its own (the fault may be an overflowed one), and dwpc then
// dies of that signal.
#include <termios.h>

#include <csignal>
#include <string>
#include <vector>

namespace host {

class SignalWatch {
 public:
  SignalWatch();
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // (Re)installs the handlers; call again after a library (ncurses) set its own.
  void install();
  // Blocks SIGINT, SIGTERM and SIGHUP for the rest of dwpc's life: the
  // clean-up that follows the loop is not cut short.
  static void hold_terminating();

  // Polled for reading while signals wait to be taken.
  int fd() const { return read_fd_; }
  // The signals that arrived since the last call, oldest first.
  std::vector<int> take();

  // What the handler writes and restores when the loop does not react: the
  // terminal's original modes and the bytes that undo the writer's settings.
  static void set_emergency_restore(int tty_fd, const termios& modes, const std::string& bytes);
  static void clear_emergency_restore();

 private:
  int read_fd_ = -1;
  int write_fd_ = -1;
  std::vector<char> fatal_stack_;
};

}  // namespace host
