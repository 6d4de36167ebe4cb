#include "host/serial/shell_child.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>

namespace host {

namespace {

enum class Stage : int { terminal, folder, shell };

struct ChildReport {
  Stage stage;
  int error;
};

constexpr const char* stage_text(Stage s) {
  switch (s) {
    case Stage::terminal:
      return "cannot open the pseudo-terminal";
    case Stage::folder:
      return "cannot enter the working folder";
    case Stage::shell:
      return "cannot run /bin/sh";
  }
  return "";
}

struct ChildPlan {
  ShellChildWiring wiring;
  const char* folder;
  char* const* argv;
  char* const* envp;  // null: the parent's
  int report_fd;
};

[[noreturn]] void fail_child(const ChildPlan& plan, Stage stage) {
  ChildReport r{stage, errno};
  (void)!::write(plan.report_fd, &r, sizeof r);
  _exit(127);
}

// In the forked child: only async-signal-safe calls from here on.
[[noreturn]] void run_child(const ChildPlan& plan) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &dfl, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  setsid();
  if (plan.wiring.terminal != nullptr) {
    int slave = ::open(plan.wiring.terminal, O_RDWR);
    if (slave < 0) fail_child(plan, Stage::terminal);
    ioctl(slave, TIOCSCTTY, 0);
    for (int fd = 0; fd < 3; ++fd) dup2(slave, fd);
    if (slave > 2) ::close(slave);
  } else {
    int null_fd = ::open("/dev/null", O_RDWR);
    dup2(plan.wiring.stdin_fd >= 0 ? plan.wiring.stdin_fd : null_fd, 0);
    dup2(plan.wiring.stdout_fd >= 0 ? plan.wiring.stdout_fd : null_fd, 1);
    dup2(plan.wiring.stderr_fd >= 0 ? plan.wiring.stderr_fd : null_fd, 2);
  }
  if (chdir(plan.folder) != 0) fail_child(plan, Stage::folder);
  // Descriptors of the emulator opened elsewhere without close-on-exec stay out.
  close_range(3, UINT_MAX, CLOSE_RANGE_CLOEXEC);
  if (plan.envp != nullptr) {
    execve("/bin/sh", plan.argv, plan.envp);
  } else {
    execv("/bin/sh", plan.argv);
  }
  fail_child(plan, Stage::shell);
}

std::string describe(const char* what, int error) { return std::string(what) + ": " + std::strerror(error); }

}  // namespace

pid_t start_shell_child(const std::string& command, const std::filesystem::path& folder,
                        const ShellChildWiring& wiring, const std::vector<std::string>* environment,
                        std::string* error) {
  std::string folder_text = folder.empty() ? std::string(".") : folder.string();
  std::string shell_name = "sh", dash_c = "-c", command_text = command;
  std::array<char*, 4> argv = {shell_name.data(), dash_c.data(), command_text.data(), nullptr};
  std::vector<std::string> env = environment != nullptr ? *environment : std::vector<std::string>{};
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  std::array<int, 2> report = {-1, -1};
  if (pipe2(report.data(), O_CLOEXEC) != 0) {
    if (error) *error = describe("cannot make a pipe", errno);
    return -1;
  }
  const ChildPlan plan{wiring, folder_text.c_str(), argv.data(), environment != nullptr ? envp.data() : nullptr,
                       report[1]};
  const pid_t pid = fork();
  if (pid < 0) {
    if (error) *error = describe("cannot start a process", errno);
    ::close(report[0]);
    ::close(report[1]);
    return -1;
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
    int status = 0;
    waitpid(pid, &status, 0);
    if (error) *error = describe(stage_text(r.stage), r.error) + " (" + folder_text + ")";
    return -1;
  }
  return pid;
}

}  // namespace host
