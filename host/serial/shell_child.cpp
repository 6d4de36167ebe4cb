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

#include "host/owned_groups.h"

extern char** environ;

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
  char* const* envp;
  char* group;  // room in envp for the child's own id, as its group
  int report_fd;
};

// Writes n's digits at out, ended with a NUL; async-signal-safe.
void write_number(char* out, long n) {
  char digits[24];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  while (count > 0) *out++ = digits[--count];
  *out = '\0';
}

[[noreturn]] void fail_child(const ChildPlan& plan, Stage stage) {
  // errno is saved before write can change it. The record is far smaller than PIPE_BUF, so it
  // arrives in one piece.
  ChildReport r{stage, errno};
  (void)!::write(plan.report_fd, &r, sizeof r);
  // _exit skips the exit handlers and stdio buffers copied from the parent, which must not run or
  // be flushed twice.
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
  write_number(plan.group, getpid());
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
  execve("/bin/sh", plan.argv, plan.envp);
  fail_child(plan, Stage::shell);
}

std::string describe(const char* what, int error) {
  return std::string(what) + ": " + std::strerror(error);
}

}  // namespace

pid_t start_shell_child(const std::string& command, const std::filesystem::path& folder,
                        const ShellChildWiring& wiring, const std::vector<std::string>* environment,
                        std::string* error) {
  std::string folder_text = folder.empty() ? std::string(".") : folder.string();
  std::string shell_name = "sh", dash_c = "-c", command_text = command;
  std::array<char*, 4> argv = {shell_name.data(), dash_c.data(), command_text.data(), nullptr};
  std::vector<std::string> env;
  if (environment != nullptr) {
    env = *environment;
  } else {
    for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
  }
  // Its group, which its descendants carry too (one from a dwpc around this
  // one gives way): where they come back to dwpc, it ends them with it.
  const std::string key = std::string(owned_groups::kGroupVariable) + "=";
  std::erase_if(env, [&key](const std::string& e) { return e.starts_with(key); });
  env.push_back(key + std::string(24, ' '));
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  std::array<int, 2> report = {-1, -1};
  if (pipe2(report.data(), O_CLOEXEC) != 0) {
    if (error) *error = describe("cannot make a pipe", errno);
    return -1;
  }
  const ChildPlan plan{
      wiring,   folder_text.c_str(), argv.data(), envp.data(), env.back().data() + key.size(),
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
