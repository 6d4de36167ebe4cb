#include "host/serial/call_commands.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>

extern char** environ;

namespace host {

namespace {

enum class Stage : int { folder, shell };

struct ChildReport {
  Stage stage;
  int error;
};

struct ChildPlan {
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

// In the forked child: only async-signal-safe calls from here on.
[[noreturn]] void run_child(const ChildPlan& plan) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) sigaction(sig, &dfl, nullptr);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  setsid();
  int null_fd = ::open("/dev/null", O_RDWR);
  for (int fd = 0; fd < 3; ++fd) dup2(null_fd, fd);
  if (null_fd > 2) ::close(null_fd);
  if (chdir(plan.folder) != 0) fail_child(plan, Stage::folder);
  close_range(3, UINT_MAX, CLOSE_RANGE_CLOEXEC);
  execve("/bin/sh", plan.argv, plan.envp);
  fail_child(plan, Stage::shell);
}

// dwpc's environment with NUMBER and DIAL_STRING set to the call's.
std::vector<std::string> call_environment(const std::string& number, const std::string& dial_string) {
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    std::string_view entry = *e;
    if (entry.starts_with("NUMBER=") || entry.starts_with("DIAL_STRING=")) continue;
    env.emplace_back(entry);
  }
  env.push_back("NUMBER=" + number);
  env.push_back("DIAL_STRING=" + dial_string);
  return env;
}

}  // namespace

CallCommands::~CallCommands() { reap(false); }

pid_t CallCommands::start(const std::string& command, const std::string& number, const std::string& dial_string,
                          const std::filesystem::path& folder, std::string* error) {
  reap(false);
  // Everything the child needs is made before the fork.
  std::string folder_text = folder.empty() ? std::string(".") : folder.string();
  std::string shell_name = "sh", dash_c = "-c", command_text = command;
  std::array<char*, 4> argv = {shell_name.data(), dash_c.data(), command_text.data(), nullptr};
  std::vector<std::string> env = call_environment(number, dial_string);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  std::array<int, 2> report = {-1, -1};
  if (pipe2(report.data(), O_CLOEXEC) != 0) {
    if (error) *error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return -1;
  }
  const ChildPlan plan{folder_text.c_str(), argv.data(), envp.data(), report[1]};
  const pid_t pid = fork();
  if (pid < 0) {
    if (error) *error = std::string("cannot start a process: ") + std::strerror(errno);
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
    if (error) {
      *error = std::string(r.stage == Stage::folder ? "cannot enter the working folder" : "cannot run /bin/sh") +
               ": " + std::strerror(r.error) + " (" + folder_text + ")";
    }
    return -1;
  }
  running_.push_back(pid);
  return pid;
}

std::size_t CallCommands::running() {
  reap(false);
  return running_.size();
}

void CallCommands::wait_all() { reap(true); }

void CallCommands::reap(bool block) {
  std::erase_if(running_, [block](pid_t pid) {
    int status = 0;
    pid_t got;
    do {
      got = waitpid(pid, &status, block ? 0 : WNOHANG);
    } while (got < 0 && errno == EINTR);
    return got == pid || (got < 0 && errno == ECHILD);
  });
}

}  // namespace host
