#pragma once
// A program in a real terminal: a tmux server of the test's own with one
// session, "desk", of 80 columns; keys in with send-keys and the screen back
// with capture-pane. Real time is unavoidable here; every wait polls the pane
// with a bounded deadline.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "e2e_support.h"

namespace e2e {

inline constexpr auto kPatience = std::chrono::seconds(5);

// Polls `done` every 20 ms until it holds; false after `patience`.
inline bool eventually(const std::function<bool()>& done,
                       std::chrono::seconds patience = kPatience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

inline bool tool_works(const std::vector<std::string>& argv) {
  return run_process(argv).status == 0;
}

inline std::string find_tool(const std::string& name) {
  for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
    std::string path = std::string(dir) + "/" + name;
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  return "";
}

class TmuxPane : public ::testing::Test {
 protected:
  void SetUp() override {
    tmux_ = find_tool("tmux");
    if (tmux_.empty()) GTEST_SKIP() << "tmux is not installed: the terminal tests need it";
    // A terminal type ncurses and tmux both know, with 256 colours if possible.
    term_ = tool_works({find_tool("infocmp"), "tmux-256color"}) ? "tmux-256color" : "screen";
  }

  void TearDown() override {
    if (started_ > 0) tmux({"kill-server"});
  }

  ProcessResult tmux(std::vector<std::string> args) {
    args.insert(args.begin(), {tmux_, "-S", socket_, "-f", "/dev/null"});
    return run_process(args);
  }

  // Runs `command` with sh in the session, on a pane of 80 columns and `rows`
  // in folder `cwd` (when given). tmux sets TERM in the pane itself, so the
  // command sets it.
  void new_session(const std::string& command, int rows = 25, const std::string& lang = "C.UTF-8",
                   const std::string& cwd = "") {
    // A server of its own each time: a killed server's socket may linger a moment.
    if (started_++ > 0) tmux({"kill-server"});
    socket_ = (sockets_.path() / ("tmux-" + std::to_string(started_))).string();
    std::vector<std::string> args = {"new-session", "-d", "-s", "desk",
                                     "-x",          "80", "-y", std::to_string(rows)};
    if (!cwd.empty()) args.insert(args.end(), {"-c", cwd});
    args.insert(args.end(), {"-e", "LANG=" + lang, "-e", "LC_ALL=", "sh", "-c", command});
    ProcessResult r = tmux(args);
    ASSERT_EQ(r.status, 0) << r.err;
  }

  std::string screen(bool colours = false) {
    std::vector<std::string> args = {"capture-pane", "-p", "-t", "desk"};
    if (colours) args.push_back("-e");
    return tmux(args).out;
  }

  std::string pane(const std::string& format) {
    return tmux({"display-message", "-p", "-t", "desk", format}).out;
  }

  void keys(std::vector<std::string> names) {
    names.insert(names.begin(), {"send-keys", "-t", "desk"});
    tmux(names);
  }
  // Text typed as it is, keys names and all.
  void text(const std::string& t) { tmux({"send-keys", "-t", "desk", "-l", t}); }
  void type(const std::string& line) {
    text(line);
    keys({"Enter"});
  }

  // Polls until the predicate holds for the screen text; false after
  // `patience` (patience_ when not given).
  bool wait_for(const std::function<bool(const std::string&)>& ok) {
    return wait_for(ok, patience_);
  }
  bool wait_for(const std::function<bool(const std::string&)>& ok, std::chrono::seconds patience) {
    return eventually([&] { return ok(screen()); }, patience);
  }
  bool wait_for_text(const std::string& text) { return wait_for_text(text, patience_); }
  bool wait_for_text(const std::string& text, std::chrono::seconds patience) {
    return wait_for([&](const std::string& s) { return s.find(text) != std::string::npos; },
                    patience);
  }
  bool wait_for_pane(const std::string& format, const std::string& value) {
    return eventually([&] { return pane(format) == value + "\n"; });
  }

  std::string tmux_, term_, socket_;
  int started_ = 0;
  std::chrono::seconds patience_ = kPatience;  // how long a wait_for waits
  TempFolder sockets_;                         // the servers' sockets, gone with the folder
};

}  // namespace e2e
