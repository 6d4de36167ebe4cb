/*
 * Runs a shell command on a new pseudo-terminal and carries bytes to and from it through the
 * non-blocking master. start() opens the terminal, starts the child and wraps both in an
 * AppProcess; read(), write() and flush() then move data, while exit_status() looks for the end
 * without reaping. Only hang_up() reaps, because the unreaped leader keeps its process id, and so
 * the group's number, from being reused while signals are still sent to it.
 */
#include "host/app/app_process.h"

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

extern char** environ;

namespace host {

namespace {

// dwpc's environment with the terminal's own variables in place of any it had.
std::vector<std::string> environment(const AppCommand& c) {
  std::vector<std::string> env = {"TERM=" + c.term, "COLUMNS=" + std::to_string(c.columns),
                                  "LINES=" + std::to_string(c.rows)};
  for (char** e = environ; e && *e; ++e) {
    std::string_view v = *e;
    // The inherited copies are left out, so each of the three names stands in the list once.
    if (v.starts_with("TERM=") || v.starts_with("COLUMNS=") || v.starts_with("LINES=")) continue;
    env.emplace_back(v);
  }
  return env;
}

// An interrupted call counts as well: nothing is broken, and the next round tries again.
bool would_block(int e) { return e == EAGAIN || e == EWOULDBLOCK || e == EINTR; }

}  // namespace

std::unique_ptr<AppProcess> AppProcess::start(const AppCommand& c, std::string* error) {
  auto fail = [error](const char* what, int e) {
    if (error) *error = std::string(what) + ": " + std::strerror(e);
    return std::unique_ptr<AppProcess>();
  };
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  std::array<char, 128> slave_name{};
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 ||
      ptsname_r(master, slave_name.data(), slave_name.size()) != 0) {
    // Saved before close(), which may change errno.
    int e = errno;
    if (master >= 0) ::close(master);
    return fail("cannot open a pseudo-terminal", e);
  }
  winsize size{};
  size.ws_row = static_cast<unsigned short>(c.rows);
  size.ws_col = static_cast<unsigned short>(c.columns);
  // Set before the child starts, so the program finds the right size at its first look.
  ioctl(master, TIOCSWINSZ, &size);

  const std::vector<std::string> env = environment(c);
  ShellChildWiring wiring;
  wiring.terminal = slave_name.data();
  std::string why;
  const pid_t pid = start_shell_child(c.command, c.folder, wiring, &env, &why);
  if (pid < 0) {
    ::close(master);
    if (error) *error = why;
    return nullptr;
  }
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  // May fail, leaving -1: wait_fds() then omits it, and hang_up() skips the leader's grace.
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (pidfd >= 0) fcntl(pidfd, F_SETFD, FD_CLOEXEC);
  owned_groups::add(pid);
  return std::unique_ptr<AppProcess>(new AppProcess(pid, master, pidfd));
}

AppProcess::AppProcess(pid_t pid, int master, int pidfd)
    : pid_(pid), master_(master), pidfd_(pidfd) {}

AppProcess::~AppProcess() {
  hang_up();
  if (pidfd_ >= 0) ::close(pidfd_);
}

std::size_t AppProcess::read(std::span<char> out) {
  if (output_ended_ || master_ < 0 || out.empty()) return 0;
  long n = ::read(master_, out.data(), out.size());
  if (n > 0) return static_cast<std::size_t>(n);
  // EIO: every slave descriptor is closed; the program's side is gone.
  if (n == 0 || !would_block(errno)) output_ended_ = true;
  return 0;
}

void AppProcess::write(std::string_view bytes) {
  // The min keeps the unsigned subtraction from wrapping. With 262000 bytes queued, 144 more fit
  // and the rest are dropped.
  std::size_t room = input_capacity - std::min(input_capacity, pending_input_.size());
  pending_input_.append(bytes.substr(0, room));
  flush();
}

void AppProcess::flush() {
  while (!pending_input_.empty() && master_ >= 0) {
    long n = ::write(master_, pending_input_.data(), pending_input_.size());
    if (n > 0) {
      pending_input_.erase(0, static_cast<std::size_t>(n));
      continue;
    }
    // After a lasting error nothing will take the input, so the queue is emptied; when the
    // terminal is merely full it stays for the next flush().
    if (n < 0 && !would_block(errno)) pending_input_.clear();
    return;
  }
}

std::optional<int> AppProcess::exit_status() {
  if (status_) return status_;
  siginfo_t info{};
  // WNOWAIT leaves the program unreaped. With WNOHANG the call also succeeds while the program
  // still runs, but si_pid then stays 0, hence the second test.
  if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
      info.si_pid != pid_)
    return std::nullopt;
  // Rebuilds the form waitpid() gives: exit code 3 becomes 0300h, and death by signal 9 becomes 9.
  status_ = info.si_code == CLD_EXITED ? W_EXITCODE(info.si_status, 0) : info.si_status;
  return status_;
}

int AppProcess::exit_code(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  // SIGTERM (15) gives 143.
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return 1;
}

std::vector<int> AppProcess::wait_fds() const {
  std::vector<int> fds;
  // Once output has ended the master would report a hang-up at every poll, and the sleeper would
  // never sleep.
  if (!output_ended_ && master_ >= 0) fds.push_back(master_);
  if (!status_ && pidfd_ >= 0) fds.push_back(pidfd_);
  return fds;
}

void AppProcess::hang_up() {
  // A second call does nothing, as when the destructor follows an explicit hang_up().
  if (hung_up_) return;
  hung_up_ = true;
  // The group is still the program's: its leader is not reaped yet.
  pid_t foreground = master_ >= 0 ? tcgetpgrp(master_) : -1;
  for (pid_t group : {pid_, foreground}) {
    // Negating a failed lookup's -1 would address process 1.
    if (group <= 0) continue;
    kill(-group, SIGHUP);
    // A stopped process acts on the hang-up only once it is continued.
    kill(-group, SIGCONT);
  }
  ::close(master_);
  master_ = -1;
  // The leader, then the rest of its group, get the grace to end.
  if (pidfd_ >= 0 && !exit_status()) {
    pollfd p{pidfd_, POLLIN, 0};
    ::poll(&p, 1, static_cast<int>(hang_up_grace / pc::kMillisecond));
  }
  if (!exit_status()) kill(-pid_, SIGKILL);
  int status = 0;
  // Reaps the leader; from here its id is held only by members left in the group.
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  if (!status_) status_ = status;
  // Members of the group that ignore the hang-up go too.
  if (kill(-pid_, 0) == 0) {
    // Up to ten pauses of 20 ms, ending early once the group is empty.
    for (int i = 0; i < 10 && kill(-pid_, 0) == 0; ++i) {
      timespec pause{0, static_cast<long>(hang_up_grace / 10)};
      nanosleep(&pause, nullptr);
    }
    kill(-pid_, SIGKILL);
  }
  // Its descendants in groups of their own that have come back to dwpc.
  owned_groups::remove(pid_);
}

}  // namespace host
