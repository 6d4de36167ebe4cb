// HOST in the desk, in a real terminal: dwpc in a tmux pane of 80x25 with
// KTMODEM and KTVOICE resident, a Linux shell or vim as the PC's application,
// and `dwpc --app`. Real time: every wait polls the pane with a deadline.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "e2e_support.h"
#include "tmux_desk.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

class HostAppDesk : public TmuxDesk {
 protected:
  void SetUp() override {
    TmuxDesk::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    drive_.write("AUTOEXEC.BAT", "@ECHO OFF\r\nKTMODEM\r\nKTVOICE\r\n");
    drive_.write("phonebook.txt", "# voice calls only\n");
    patience_ = 8s;  // HOST runs Linux programs (a shell, vim), slower to start than the PC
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
};

TEST_F(HostAppDesk, TheVoiceDialerCapturesFromTheShellAndFeedsNumberAndTimeIntoIt) {
  start();
  ASSERT_TRUE(wait_for_text("C>")) << screen();
  text("host env 'PS1=$ ' sh");
  keys({"Enter"});
  // The prompt is "$ ", but the capture drops the trailing blank, leaving "$" alone on the top
  // row.
  ASSERT_TRUE(wait_for([](const std::string& s) { return s.starts_with("$\n"); })) << screen();
  text("echo call 555-1234");
  ASSERT_TRUE(wait_for_text("$ echo call 555-1234")) << screen();
  keys({"M-v"});
  // The number offered under F2 is the one standing in the shell's typed line.
  ASSERT_TRUE(wait_for_text("F2 555-1234")) << screen();
  keys({"F2"});
  ASSERT_TRUE(wait_for_text("DIALED", 20s)) << screen();
  keys({"t"});
  ASSERT_TRUE(wait_for_text("TALKING")) << screen();
  keys({"f"});
  // The number and time land at the cursor, right behind the typed number. The last digit of the
  // time is left out because it depends on when the key arrives: 00:00 to 00:09 all match.
  ASSERT_TRUE(wait_for_text("$ echo call 555-1234555-1234 00:0")) << screen();
  keys({"Enter"});
  // The leading newline selects the output row; in the command row "call" follows "echo ".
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
  ASSERT_TRUE(wait_for([](const std::string& s) { return s.find("PHONE") == std::string::npos; }))
      << screen();
  EXPECT_EQ(settled_screen(true), before);
  text("Onew line");
  keys({"Escape"});
  ASSERT_TRUE(wait_for([](const std::string& s) {
    return s.starts_with("new line\nfirst line\n");
  })) << screen();
  text(":wq");
  keys({"Enter"});
  ASSERT_TRUE(wait_for_text("C>")) << screen();
}

TEST_F(HostAppDesk, AHungUpTerminalLeavesNoProgramBehind) {
  start(
      "--app 'trap \"\" HUP; echo $$ > SH.PID; sleep 600 & echo $! > BG.PID; echo started; wait'");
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
  for (pid_t pid : pids) EXPECT_TRUE(process_ended(pid)) << pid;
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
  // "read answer" holds the application until Enter is sent, so its text can be seen first; its
  // exit status 7 must then come out as dwpc's own.
  start("--app 'echo running as the application; read answer; exit 7'");
  ASSERT_TRUE(wait_for_text("running as the application")) << screen();
  keys({"Enter"});
  ASSERT_TRUE(wait_for_text("dwpc exit status 7")) << screen();
}

}  // namespace
}  // namespace e2e
