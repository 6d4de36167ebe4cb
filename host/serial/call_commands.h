#pragma once
// The commands of `call:` phone-book entries: a voice call's dialer, such as a
// softphone's command line, started when the modem has dialed the number.
//
// A command runs through /bin/sh -c in the working folder, with the dialed
// digits in NUMBER and the call's dial string in DIAL_STRING, in a session of
// its own, with standard input, output and error on /dev/null (dwpc's screen
// is the user's; a command redirects what it wants to keep). It goes on after
// the modem lets go of the line, as a call goes on in the handset: nothing
// ends it. Commands that have ended are reaped at the next start and when the
// list goes.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace host {

class CallCommands {
 public:
  CallCommands() = default;
  CallCommands(const CallCommands&) = delete;
  CallCommands& operator=(const CallCommands&) = delete;
  ~CallCommands();

  // The command's process, or -1 and *error when /bin/sh could not be started
  // in the folder.
  pid_t start(const std::string& command, const std::string& number, const std::string& dial_string,
              const std::filesystem::path& folder, std::string* error);

  // Commands started and not yet seen to end.
  std::size_t running();
  // Waits until every command started has ended.
  void wait_all();

 private:
  void reap(bool block);

  std::vector<pid_t> running_;
};

}  // namespace host
