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

extern char** environ;

namespace host {

namespace {

enum class Stage : int { terminal, folder, shell };

struct ChildReport {
  Stage stage;
  int error;
};

const char* stage_text(Stage s) {
  switch (s) {
    case Stage::terminal:
      return "cannot open its terminal";
    case Stage::folder:
      return "cannot enter drive C:'s folder";
    case Stage::shell:
      return "cannot run /bin/sh";
  }
  return "";
}

// Everything the child uses, made before the fork.
struct ChildPlan {
  const char* slave;
  const char* folder;
  char* const* argv;
  char* const* envp;
  int report_fd;
};

[[noreturn]] void fail_child(const ChildPlan& plan, Stage stage) {
  ChildReport r{stage, errno};
  (void)!::write(plan.report_fd, &r, sizeof r);
  _exit(127);
}

// In the forked child: async-signal-safe calls only.
[[noreturn]] void run_child(const ChildPlan& plan) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &dfl, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  setsid();
  int slave = ::open(plan.slave, O_RDWR);
  if (slave < 0) fail_child(plan, Stage::terminal);
  ioctl(slave, TIOCSCTTY, 0);
  for (int fd = 0; fd < 3; ++fd) dup2(slave, fd);
  if (slave > 2) ::close(slave);
  if (chdir(plan.folder) != 0) fail_child(plan, Stage::folder);
  close_range(3, UINT_MAX, CLOSE_RANGE_CLOEXEC);
  execve("/bin/sh", plan.argv, plan.envp);
  fail_child(plan, Stage::shell);
}

// dwpc's environment with the terminal's own variables in place of any it had.
std::vector<std::string> environment(const AppCommand& c) {
  std::vector<std::string> env = {"TERM=" + c.term, "COLUMNS=" + std::to_string(c.columns),
                                  "LINES=" + std::to_string(c.rows)};
  for (char** e = environ; e && *e; ++e) {
    std::string_view v = *e;
    if (v.starts_with("TERM=") || v.starts_with("COLUMNS=") || v.starts_with("LINES=")) continue;
    env.emplace_back(v);
  }
  return env;
}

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
    int e = errno;
    if (master >= 0) ::close(master);
    return fail("cannot open a pseudo-terminal", e);
  }
  winsize size{};
  size.ws_row = static_cast<unsigned short>(c.rows);
  size.ws_col = static_cast<unsigned short>(c.columns);
  ioctl(master, TIOCSWINSZ, &size);

  std::string shell_name = "sh", dash_c = "-c", command = c.command;
  std::array<char*, 4> argv = {shell_name.data(), dash_c.data(), command.data(), nullptr};
  std::vector<std::string> env = environment(c);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string folder = c.folder.empty() ? std::string(".") : c.folder.string();

  std::array<int, 2> report = {-1, -1};
  if (pipe2(report.data(), O_CLOEXEC) != 0) {
    int e = errno;
    ::close(master);
    return fail("cannot make a pipe", e);
  }
  ChildPlan plan{slave_name.data(), folder.c_str(), argv.data(), envp.data(), report[1]};
  pid_t pid = fork();
  if (pid < 0) {
    int e = errno;
    ::close(master);
    ::close(report[0]);
    ::close(report[1]);
    return fail("cannot start a process", e);
  }
  if (pid == 0) run_child(plan);
  ::close(report[1]);
  ChildReport r{};
  long got;
  do {
    got = ::read(report[0], &r, sizeof r);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  if (got == static_cast<long>(sizeof r)) {
    ::close(master);
    waitpid(pid, nullptr, 0);
    if (error) *error = std::string(stage_text(r.stage)) + " (" + folder + "): " + std::strerror(r.error);
    return nullptr;
  }
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (pidfd >= 0) fcntl(pidfd, F_SETFD, FD_CLOEXEC);
  return std::unique_ptr<AppProcess>(new AppProcess(pid, master, pidfd));
}

AppProcess::AppProcess(pid_t pid, int master, int pidfd) : pid_(pid), master_(master), pidfd_(pidfd) {}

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
    if (n < 0 && !would_block(errno)) pending_input_.clear();
    return;
  }
}

std::optional<int> AppProcess::exit_status() {
  if (status_) return status_;
  siginfo_t info{};
  if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != pid_)
    return std::nullopt;
  status_ = info.si_code == CLD_EXITED ? W_EXITCODE(info.si_status, 0) : info.si_status;
  return status_;
}

int AppProcess::exit_code(int wait_status) {
  if (WIFEXITED(wait_status)) return WEXITSTATUS(wait_status);
  if (WIFSIGNALED(wait_status)) return 128 + WTERMSIG(wait_status);
  return 1;
}

std::vector<int> AppProcess::wait_fds() const {
  std::vector<int> fds;
  if (!output_ended_ && master_ >= 0) fds.push_back(master_);
  if (!status_ && pidfd_ >= 0) fds.push_back(pidfd_);
  return fds;
}

void AppProcess::hang_up() {
  if (hung_up_) return;
  hung_up_ = true;
  // The group is still the program's: its leader is not reaped yet.
  pid_t foreground = master_ >= 0 ? tcgetpgrp(master_) : -1;
  for (pid_t group : {pid_, foreground}) {
    if (group <= 0) continue;
    kill(-group, SIGHUP);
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
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  if (!status_) status_ = status;
  // Members of the group that ignore the hang-up go too.
  if (kill(-pid_, 0) == 0) {
    for (int i = 0; i < 10 && kill(-pid_, 0) == 0; ++i) {
      timespec pause{0, static_cast<long>(hang_up_grace / 10)};
      nanosleep(&pause, nullptr);
    }
    kill(-pid_, SIGKILL);
  }
}

}  // namespace host
