// HOST in the desk, in a real terminal: dwpc in a tmux pane of 80x25 with
// KTMODEM and KTVOICE resident, a Linux shell or vim as the PC's application,
// and `dwpc --app`. Real time: every wait polls the pane with a deadline.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "e2e_support.h"
#include "host/suite.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

class HostAppDesk : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access("/usr/bin/tmux", X_OK) != 0) GTEST_SKIP() << "tmux is not installed: the terminal tests need it";
    std::string error;
    ASSERT_TRUE(host::write_suite_images(drive_.path(), &error)) << error;
    drive_.write("AUTOEXEC.BAT", "@ECHO OFF\r\nKTMODEM\r\nKTVOICE\r\n");
    drive_.write("phonebook.txt", "# voice calls only\n");
    socket_ = (drive_.path() / "tmux.socket").string();
  }
  void TearDown() override {
    if (started_) tmux({"kill-server"});
  }

  ProcessResult tmux(std::vector<std::string> args) {
    args.insert(args.begin(), {"/usr/bin/tmux", "-S", socket_, "-f", "/dev/null"});
    return run_process(args);
  }
  // dwpc with `arguments` (shell words), then its exit status on the pane.
  void start(const std::string& arguments = "") {
    started_ = true;
    const std::string command = "TERM=tmux-256color " + dwpc_binary() + " --drive " + drive_.path().string() + " " +
                                arguments + "; echo dwpc exit status $?; exec sleep 60";
    ProcessResult r = tmux({"new-session", "-d", "-s", "desk", "-x", "80", "-y", "25", "-e", "LANG=C.UTF-8", "-e",
                            "LC_ALL=", "sh", "-c", command});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  std::string screen(bool colours = false) {
    std::vector<std::string> args = {"capture-pane", "-p", "-t", "desk"};
    if (colours) args.push_back("-e");
    return tmux(args).out;
  }
  void keys(std::vector<std::string> names) {
    names.insert(names.begin(), {"send-keys", "-t", "desk"});
    tmux(names);
  }
  void text(const std::string& t) { tmux({"send-keys", "-t", "desk", "-l", t}); }
  bool wait_for(const std::function<bool(const std::string&)>& ok, std::chrono::seconds patience = 8s) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
      if (ok(screen())) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }
  bool wait_for_text(const std::string& t, std::chrono::seconds patience = 8s) {
    return wait_for([&](const std::string& s) { return s.find(t) != std::string::npos; }, patience);
  }
  // The screen once it has stopped changing for a moment.
  std::string settled_screen(bool colours) {
    std::string last = screen(colours);
    for (int same = 0; same < 10;) {
      std::this_thread::sleep_for(20ms);
      std::string now = screen(colours);
      same = now == last ? same + 1 : 0;
      last = now;
    }
    return last;
  }

  // The pane's shell runs dwpc as its one child.
  pid_t dwpc_pid() {
    const int shell = std::stoi(tmux({"display-message", "-p", "-t", "desk", "#{pane_pid}"}).out);
    std::ifstream children("/proc/" + std::to_string(shell) + "/task/" + std::to_string(shell) + "/children");
    pid_t child = 0;
    children >> child;
    return child;
  }
  // Gone, or a zombie that only waits to be reaped.
  static bool alive(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::size_t close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
  }

  TempFolder drive_;
  std::string socket_;
  bool started_ = false;
};

TEST_F(HostAppDesk, TheVoiceDialerCapturesFromTheShellAndFeedsNumberAndTimeIntoIt) {
  start();
  ASSERT_TRUE(wait_for_text("C>")) << screen();
  text("host env 'PS1=$ ' sh");
  keys({"Enter"});
  ASSERT_TRUE(wait_for([](const std::string& s) { return s.starts_with("$\n"); })) << screen();
  text("echo call 555-1234");
  ASSERT_TRUE(wait_for_text("$ echo call 555-1234")) << screen();
  keys({"M-v"});
  ASSERT_TRUE(wait_for_text("F2 555-1234")) << screen();
  keys({"F2"});
  ASSERT_TRUE(wait_for_text("DIALED", 20s)) << screen();
  keys({"t"});
  ASSERT_TRUE(wait_for_text("TALKING")) << screen();
  keys({"f"});
  ASSERT_TRUE(wait_for_text("$ echo call 555-1234555-1234 00:0")) << screen();
  keys({"Enter"});
  ASSERT_TRUE(wait_for_text("\ncall 555-1234555-1234 00:0")) << screen();
}

TEST_F(HostAppDesk, VimComesBackCellForCellAfterThePopUpAndStillTakesKeys) {
  drive_.write("NOTES.TXT", "first line\nsecond line (555) 234-5678\n");
  start();
  ASSERT_TRUE(wait_for_text("C>")) << screen();
  text("host vim -N -u NONE -i NONE -c 'syntax on' NOTES.TXT");
  keys({"Enter"});
  ASSERT_TRUE(wait_for_text("\"NOTES.TXT\"")) << screen();
  const std::string before = settled_screen(true);
  keys({"M-m"});
  ASSERT_TRUE(wait_for_text("PHONE")) << screen();
  keys({"Escape"});
  ASSERT_TRUE(wait_for([](const std::string& s) { return s.find("PHONE") == std::string::npos; })) << screen();
  EXPECT_EQ(settled_screen(true), before);
  text("Onew line");
  keys({"Escape"});
  ASSERT_TRUE(wait_for([](const std::string& s) { return s.starts_with("new line\nfirst line\n"); })) << screen();
  text(":wq");
  keys({"Enter"});
  ASSERT_TRUE(wait_for_text("C>")) << screen();
}

TEST_F(HostAppDesk, AHungUpTerminalLeavesNoProgramBehind) {
  start("--app 'trap \"\" HUP; echo $$ > SH.PID; sleep 600 & echo $! > BG.PID; echo started; wait'");
  ASSERT_TRUE(wait_for_text("started")) << screen();
  std::vector<pid_t> pids;
  for (const char* name : {"SH.PID", "BG.PID"}) {
    std::ifstream in(drive_.path() / name);
    pid_t pid = 0;
    in >> pid;
    ASSERT_GT(pid, 0) << name;
    pids.push_back(pid);
  }
  // dwpc's own terminal hangs up.
  const pid_t dwpc = dwpc_pid();
  ASSERT_GT(dwpc, 0);
  kill(dwpc, SIGHUP);
  ASSERT_TRUE(wait_for_text("dwpc exit status 129")) << screen();
  for (pid_t pid : pids) EXPECT_FALSE(alive(pid)) << pid;
}

// libvterm 0.1.4 wrote the 17th and later parameters over its own pointers.
TEST_F(HostAppDesk, AControlSequenceOfEighteenParametersIsDrawnAsATerminalDrawsIt) {
  drive_.write("MANY.SH",
               "printf 'before\\033[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1mafter\\n'\n"
               "printf '\\033[' ; for i in $(seq 300); do printf '7;'; done; printf '0mend\\n'\n"
               "read answer\n");
  start("--app 'sh MANY.SH'");
  ASSERT_TRUE(wait_for_text("beforeafter\nend")) << screen();
  keys({"Enter"});
  ASSERT_TRUE(wait_for_text("dwpc exit status 0")) << screen();
}

TEST_F(HostAppDesk, AppRunsTheCommandAfterAutoexecAndDwpcEndsWithIt) {
  start("--app 'echo running as the application; read answer; exit 7'");
  ASSERT_TRUE(wait_for_text("running as the application")) << screen();
  keys({"Enter"});
  ASSERT_TRUE(wait_for_text("dwpc exit status 7")) << screen();
}

}  // namespace
}  // namespace e2e
