// However dwpc ends, nothing it started goes on: a far end and a HOST program
// that ignore SIGHUP and SIGTERM through two hang-ups in a row, a descendant
// that left its group, and a crash, which also gives the terminal back as it
// was. The real dwpc in tmux at 80x25 with the demo desk's modem calling a
// script of the test's own.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "demo_support.h"
#include "tmux_desk.h"

namespace e2e {
namespace {

// A process's session and state from /proc; false when it is gone.
bool stat_of(const std::filesystem::path& proc, pid_t* session, char* state) {
  std::ifstream in(proc / "stat");
  const std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t close = line.rfind(')');
  if (close == std::string::npos || close + 2 >= line.size()) return false;
  *state = line[close + 2];
  int ppid = 0, group = 0, sid = 0;
  if (std::sscanf(line.c_str() + close + 3, "%d %d %d", &ppid, &group, &sid) != 3) return false;
  *session = sid;
  return true;
}

pid_t session_of(pid_t pid) {
  pid_t session = 0;
  char state = 0;
  return stat_of("/proc/" + std::to_string(pid), &session, &state) ? session : 0;
}

// Whether any process of session `sid` is still running (not a zombie).
bool session_running(pid_t sid) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    pid_t session = 0;
    char state = 0;
    if (stat_of(entry.path(), &session, &state) && state != 'Z' && session == sid) return true;
  }
  return false;
}

bool gone_soon(pid_t sid) {
  return eventually([&] { return !session_running(sid); });
}

// A script that ignores hang-ups and ends only when killed, its pid in `pid_file`.
std::string stubborn_script(const std::filesystem::path& pid_file, const std::string& ready) {
  return "trap '' HUP TERM\necho $$ > " + pid_file.string() + "\necho " + ready +
         "\nwhile :; do sleep 1; done\n";
}

class DwpcEnds : public TmuxDesk {
 protected:
  void SetUp() override {
    TmuxDesk::SetUp();
    if (IsSkipped()) return;
    ASSERT_NO_FATAL_FAILURE(use_demo());
    // The demo's first modem preset dials 555-0100: here a far end that stays.
    drive_.write("FAR.SH", stubborn_script(drive_.path() / "FAR.PID", "far-ready"));
    drive_.write("phonebook.txt",
                 "555-0100        exec:sh " + (drive_.path() / "FAR.SH").string() + "\n");
  }

  // The modem pop-up's first preset, until the far end has answered.
  void call() { dial_preset("555-0100", "F3", "far-ready"); }
};

TEST_F(DwpcEnds, TwoHangUpsInARowLeaveNoFarEndAndNoHostProgram) {
  drive_.write("HOST.SH", stubborn_script("HOST.PID", "host-ready"));
  start("--app 'sh HOST.SH'");
  ASSERT_TRUE(wait_for_text("host-ready")) << screen();
  const pid_t host = session_of(pid_in("HOST.PID"));
  ASSERT_GT(host, 0);
  ASSERT_NO_FATAL_FAILURE(call());
  const pid_t far = session_of(pid_in("FAR.PID"));
  ASSERT_GT(far, 0);
  const pid_t dwpc = dwpc_pid();
  ASSERT_GT(dwpc, 0);
  kill(dwpc, SIGHUP);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  kill(dwpc, SIGHUP);
  ASSERT_TRUE(wait_for_text("dwpc exit status 129")) << screen();
  EXPECT_TRUE(gone_soon(far)) << "the far end's session";
  EXPECT_TRUE(gone_soon(host)) << "the HOST program's session";
}

TEST_F(DwpcEnds, ADescendantThatLeftItsGroupEndsWithItsHostProgram) {
  start();
  ASSERT_TRUE(wait_for_text("C>")) << screen();
  // HOST's program waits until its child is in a session of its own.
  type(
      "host sh -c 'setsid sh -c \"echo \\$\\$ > BG.PID; exec sleep 600\" & while [ ! -s BG.PID ]; "
      "do sleep 0.1; done'");
  const pid_t descendant = session_of(pid_in("BG.PID"));
  ASSERT_GT(descendant, 0);
  ASSERT_TRUE(wait_for([](const std::string& s) { return s.find("host sh") == std::string::npos; }))
      << screen();
  EXPECT_TRUE(gone_soon(descendant)) << "setsid's sleep, in a session of its own";
  type("exit");
  ASSERT_TRUE(wait_for_text("dwpc exit status 0")) << screen();
}

TEST_F(DwpcEnds, ACrashGivesTheTerminalBackAsItWasAndEndsTheCall) {
  // The shell around dwpc notes the terminal's settings before and after it.
  const std::string before = (drive_.path() / "BEFORE").string(),
                    after = (drive_.path() / "AFTER").string();
  new_session("stty -g > " + before + "; TERM=" + term_ + " " + dwpc_binary() + " --drive " +
              drive_.path().string() + "; echo dwpc exit status $?; stty -g > " + after +
              "; exec sleep 60");
  ASSERT_TRUE(wait_for_text("C>")) << screen();
  ASSERT_NO_FATAL_FAILURE(call());
  const pid_t far = session_of(pid_in("FAR.PID"));
  ASSERT_GT(far, 0);
  const pid_t dwpc = dwpc_pid();
  ASSERT_GT(dwpc, 0);
  kill(dwpc, SIGSEGV);
  ASSERT_TRUE(wait_for_text("dwpc exit status 139")) << screen();
  ASSERT_TRUE(wait_for([&](const std::string&) { return std::filesystem::exists(after); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(drive_.read("AFTER"), drive_.read("BEFORE"));
  EXPECT_TRUE(gone_soon(far)) << "the far end's session";
}

}  // namespace
}  // namespace e2e
