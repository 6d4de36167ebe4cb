#pragma once
// The desk with HOST's Linux programs in reach: the machine runs in virtual
// time, and between runs the test waits (in poll, with a deadline) for the
// program HOST waits on, as dwpc's loop does.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/app/app_link.h"
#include "host/app/host_program.h"
#include "shell/shell_boot.h"
#include "tests/support/desk.h"

namespace host::testing {

class HostDesk {
 public:
  explicit HostDesk(desk::DeskOptions options = {}, const std::string& autoexec = "")
      : d(with_own_boot(options)), link(std::make_shared<AppLink>()) {
    d.dos().register_program(kHostProgramName, host_entry(link));
    if (!autoexec.empty()) d.write_file("AUTOEXEC.BAT", autoexec);
    if (options.boot_shell) {
      shell::boot_shell(d.machine());
      d.run();
    }
  }

  ~HostDesk() { link->end_all(); }

  // Runs the machine and waits for the Linux program until `done` holds;
  // false when it did not within `patience`.
  bool run_until(const std::function<bool()>& done,
                 std::chrono::milliseconds patience = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
      d.run();
      if (done()) return true;
      std::vector<pollfd> fds;
      for (int fd : link->wait_fds()) fds.push_back({fd, POLLIN, 0});
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (fds.empty() || left.count() <= 0) return done();
      poll(fds.data(), fds.size(), static_cast<int>(left.count()));
    }
  }
  // Runs until HOST has taken everything the program wrote so far.
  void settle() {
    for (int i = 0; i < 100000; ++i) {
      d.run();
      std::vector<pollfd> fds;
      for (int fd : link->wait_fds()) fds.push_back({fd, POLLIN, 0});
      if (fds.empty() || poll(fds.data(), fds.size(), 0) == 0) return;
    }
  }
  bool screen_shows(const std::string& text) const {
    return d.screen().find(text) != std::string::npos;
  }
  bool host_running() const { return link->running() > 0; }

  // Types a command line at the prompt and waits until `shown` is on the screen.
  bool command(const std::string& line, const std::string& shown) {
    d.type(line + "\r");
    return run_until([&] { return screen_shows(shown); });
  }
  bool until_host_ends() {
    return run_until([&] { return !host_running(); });
  }

  // Waits for the program to make a file on drive C: (the machine does not run meanwhile).
  bool wait_for_file(const std::string& name,
                     std::chrono::milliseconds patience = std::chrono::seconds(10)) {
    const auto path = d.drive() / name;
    int fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    inotify_add_watch(fd, d.drive().c_str(), IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE);
    const auto deadline = std::chrono::steady_clock::now() + patience;
    bool found = false;
    while (!(found = std::filesystem::exists(path))) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count())) > 0) {
        char events[4096];
        while (read(fd, events, sizeof events) > 0) {
        }
      }
    }
    close(fd);
    return found;
  }

  desk::Desk d;
  std::shared_ptr<AppLink> link;

 private:
  static desk::DeskOptions with_own_boot(desk::DeskOptions o) {
    o.boot_shell = false;
    return o;
  }
};

}  // namespace host::testing
