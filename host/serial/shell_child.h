#pragma once
// A command run through /bin/sh -c as the leader of a session of its own, so
// that a hang-up reaches its whole job: the far ends' programs, the voice
// calls' commands and HOST's application all start this way.
//
// Everything the child needs is made before the fork and the child makes only
// async-signal-safe calls. Where it fails before the command runs (the
// terminal, the folder, the shell) comes back through a close-on-exec pipe as
// one message.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace host {

struct ShellChildWiring {
  // A pseudo-terminal's slave: opened by the new session's leader it becomes its
  // controlling terminal and its standard input, output and error.
  const char* terminal = nullptr;
  // Without a terminal: standard input, output and error (-1: /dev/null).
  int stdin_fd = -1;
  int stdout_fd = -1;
  int stderr_fd = -1;
};

// The child's pid, or -1 and *error ("cannot enter the working folder: No such
// file or directory (/some/where)"). A command the shell cannot find still
// starts: the shell ends at once with 127. `environment` null: dwpc's own.
pid_t start_shell_child(const std::string& command, const std::filesystem::path& folder,
                        const ShellChildWiring& wiring, const std::vector<std::string>* environment,
                        std::string* error);

}  // namespace host
