/*
 * Starts the shell commands of voice calls and keeps their process ids until they are reaped.
 * start, running and the destructor collect what has ended without waiting; wait_all blocks until
 * the list is empty.
 */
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

#include "host/serial/shell_child.h"

extern char** environ;

namespace host {

namespace {

// dwpc's environment with NUMBER and DIAL_STRING set to the call's.
std::vector<std::string> call_environment(const std::string& number,
                                          const std::string& dial_string) {
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    std::string_view entry = *e;
    // Inherited values are left out, or the command would get two entries of one name and might
    // read the old one. The "=" in the test keeps a variable such as NUMBERS.
    if (entry.starts_with("NUMBER=") || entry.starts_with("DIAL_STRING=")) continue;
    env.emplace_back(entry);
  }
  env.push_back("NUMBER=" + number);
  env.push_back("DIAL_STRING=" + dial_string);
  return env;
}

}  // namespace

// Commands still running are left alone; the destructor does not wait for them.
CallCommands::~CallCommands() { reap(false); }

pid_t CallCommands::start(const std::string& command, const std::string& number,
                          const std::string& dial_string, const std::filesystem::path& folder,
                          std::string* error) {
  reap(false);
  const std::vector<std::string> env = call_environment(number, dial_string);
  const pid_t pid = start_shell_child(command, folder, ShellChildWiring{}, &env, error);
  // A failed start must not enter the list: waitpid on -1 would collect any child of dwpc.
  if (pid < 0) return -1;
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
    // With WNOHANG a running command gives 0 and stays listed. ECHILD means there is no such child
    // to wait for, so the entry goes too.
    return got == pid || (got < 0 && errno == ECHILD);
  });
}

}  // namespace host
