#pragma once
// A host program answering a call: `exec:COMMAND` (on a pseudo-terminal, for
// shells and other interactive programs) or `pipe:COMMAND` (on plain pipes, for
// protocol programs such as lrzsz, which flush terminal input at times and so
// lose bytes on a pty).
//
// The command runs through /bin/sh -c in the given working folder, as the leader
// of a session of its own, so that hanging up reaches the whole job. On pipes its
// standard error goes to /dev/null (it would corrupt a protocol stream and the
// user's screen) unless it is asked for on a pipe of its own (pipes_and_errors,
// for the desk's transfers, which read the programs' progress from it); on a
// pty everything goes to the terminal, which starts 80x24 in the kernel's
// usual cooked mode.
//
// On a pty whose terminal has IXON set (the cooked mode's default), the XOFF
// the line brings stops the program's output in the kernel; what dwpc had
// already read from it is held back too, until the XON (or, with IXANY, any
// byte), so that the program stops at once as a remote computer does. A
// program that turns IXON off (a raw mode) is not held.
//
// Hanging up sends SIGHUP (and SIGCONT) to the job, waits up to
// hang_up_grace for the program to end, then sends SIGKILL to the whole group
// (a descendant that ignores SIGHUP ends too), and reaps the program. The
// program is not reaped before that even when it ends by itself, so that its
// id keeps naming the group.
#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/serial/fd_channel.h"
#include "pc/line/far_end.h"

namespace host {

class ProcessFarEnd : public pc::FarEnd {
 public:
  enum class Wiring { pty, pipes, pipes_and_errors };
  static constexpr pc::Nanos hang_up_grace = 200 * pc::kMillisecond;

  // Starts the program; nullptr (and *error) when no pty, pipe or process could
  // be had, the working folder cannot be entered or /bin/sh cannot run. A
  // command the shell cannot find still starts: the shell ends at once (127).
  static std::unique_ptr<ProcessFarEnd> start(const std::string& command, Wiring wiring,
                                              const std::filesystem::path& folder,
                                              std::string* error);
  ~ProcessFarEnd() override;

  void send(std::span<const std::uint8_t> bytes) override;
  std::size_t receive(std::span<std::uint8_t> out) override;
  std::size_t ready() const override { return held() ? 0 : from_program_.buffered(); }
  // True until the program has ended and everything it wrote has been taken.
  bool alive() override;
  void hang_up() override;
  pc::Nanos next_event(pc::Nanos now) override;
  void poll(pc::Nanos now) override;

  // Closes the program's standard input (pipes) once what was sent has gone:
  // it reads end of file. Nothing on a pty, whose master is its output too.
  void end_input();

  // What the program wrote to its standard error (pipes_and_errors).
  std::size_t take_errors(std::span<std::uint8_t> out) { return errors_.take(out); }

  pid_t pid() const { return pid_; }
  // The wait status once the program has ended.
  std::optional<int> wait_status() const { return wait_status_; }
  // What the host loop waits on: the program's output (while there is room
  // for it) and its end (a pidfd, readable once it has exited). Once the loop
  // has reported one readable, the program is read and reaped only on its
  // reports; before that (no loop waits), both are polled.
  std::vector<int> wait_fds() const;
  void readable(int fd);

 private:
  ProcessFarEnd(pid_t pid, int pidfd, FdChannel to_program, FdChannel from_program,
                FdChannel errors);
  // Learns whether the program ended, leaving it unreaped.
  void check_ended();
  // Follows the flow-control bytes sent to a program on a pty.
  void watch_flow(std::span<const std::uint8_t> bytes);
  // Its output is stopped by an XOFF; false again once it turned IXON off.
  bool held() const;
  void reap();

  pid_t pid_ = -1;
  int pidfd_ = -1;
  FdChannel to_program_;    // pty master, or the write end of the program's stdin
  FdChannel from_program_;  // pty master (the same descriptor), or its stdout
  FdChannel errors_;        // its stderr (pipes_and_errors), else closed
  bool same_channel_ = false;
  std::optional<int> wait_status_;
  bool drained_ = false;  // a read after the program ended found nothing more
  bool watched_ = false;  // a host loop reports the pidfd readable at the end
  pc::Nanos last_flush_ = 0;
  bool hung_up_ = false;
  bool input_ending_ = false;     // stdin closes once its queue is written
  mutable bool stopped_ = false;  // an XOFF came and no byte that restarts it since
};

}  // namespace host
