#pragma once
// A Linux program on a pseudo-terminal of its own: `/bin/sh -c COMMAND` as
// the leader of a new session whose controlling terminal is the slave, in a
// given folder, with the terminal's size and TERM, COLUMNS and LINES set over
// the rest of dwpc's environment.
//
// Nothing here blocks: output is read as far as it waits, input queues while
// the program does not take it. Ending (hang_up, or destruction) sends SIGHUP
// and SIGCONT to the program's process group and to the terminal's foreground
// group, closes the master, gives the program hang_up_grace to go, then kills
// what is left of the group, so no process outlives HOST.
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pc/clock.h"

namespace host {

struct AppCommand {
  std::string command;
  std::filesystem::path folder;
  int rows = 25;
  int columns = 80;
  std::string term = "xterm-256color";
};

class AppProcess {
 public:
  static constexpr pc::Nanos hang_up_grace = 200 * pc::kMillisecond;
  // Input held for a program that does not read; beyond that keys are lost.
  static constexpr std::size_t input_capacity = 256 * 1024;

  // nullptr and *error when the program cannot be started (no pseudo-terminal,
  // no process, the folder cannot be entered, /bin/sh cannot run).
  static std::unique_ptr<AppProcess> start(const AppCommand& command, std::string* error);
  ~AppProcess();
  AppProcess(const AppProcess&) = delete;
  AppProcess& operator=(const AppProcess&) = delete;

  // Reads what waits, at most out.size() bytes; 0 when nothing does.
  std::size_t read(std::span<char> out);
  // No more output will come: the terminal is closed on the program's side.
  bool output_ended() const { return output_ended_; }
  // Queues bytes for the program and writes what the terminal takes now.
  void write(std::string_view bytes);
  void flush();

  // The program (the shell running the command) has ended; its wait status.
  // The process is left unreaped until hang_up, so its group stays its own.
  std::optional<int> exit_status();
  // The exit status as a DOS exit code: the code, or 128 + the signal.
  static int exit_code(int wait_status);

  void hang_up();

  pid_t pid() const { return pid_; }
  // Descriptors that become readable when there is something to do: output
  // (until it ends) and the program's end.
  std::vector<int> wait_fds() const;

 private:
  AppProcess(pid_t pid, int master, int pidfd);

  pid_t pid_;
  int master_;
  int pidfd_;
  bool output_ended_ = false;
  bool hung_up_ = false;
  std::optional<int> status_;
  std::string pending_input_;
};

}  // namespace host
