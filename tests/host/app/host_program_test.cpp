// HOST at the DOS prompt: the command's terminal and folder, its exit status
// as the exit code, errors, CTRL-BREAK, and nothing left running afterwards.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>

#include "tests/host/app/host_desk.h"

namespace host {
namespace {

// A process that is gone or only a zombie waiting to be reaped by init.
bool alive(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The state letter follows the command name, which is in parentheses and may itself contain one,
  // so the search is for the last. In "123 (sh) Z" it is at index 7 and the state at 9. A process
  // that is gone has no such file: the text is empty, nothing is found and the answer is false.
  std::size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

TEST(HostProgram, RunsInDriveCWithTheTerminalsSizeAndName) {
  struct Case {
    std::uint8_t mode;
    const char* size;
  } cases[] = {{3, "80x25"}, {1, "40x25"}};
  for (const Case& c : cases) {
    testing::HostDesk h;
    pc::Registers r = h.d.machine().registers();
    // With the mode in AL and zero in AH, interrupt 10h sets the video mode.
    r.ax = c.mode;
    h.d.machine().interrupt(0x10, r);
    // The sleep keeps HOST running, so no DOS prompt is added while the screen is read.
    h.d.type("host echo \"$TERM ${COLUMNS}x$LINES $(stty size)\"; pwd; sleep 60\r");
    const std::string expected = std::string("xterm-256color ") + c.size;
    // The folder is printed after the size line, so once it shows, row 0 is complete.
    ASSERT_TRUE(h.run_until([&] {
      return h.screen_shows(std::filesystem::canonical(h.d.drive()).string());
    })) << h.d.screen();
    EXPECT_EQ(h.d.row(0).substr(0, expected.size()), expected) << h.d.screen();
  }
}

TEST(HostProgram, TheExitStatusIsTheExitCodeAndTheScreenStays) {
  testing::HostDesk h;
  ASSERT_TRUE(h.command("host echo bye; exit 3", "C>"));
  ASSERT_TRUE(h.until_host_ends());
  EXPECT_EQ(h.d.dos().last_exit_code(), 3);
  EXPECT_EQ(h.d.row(0).substr(0, 3), "bye");
  EXPECT_EQ(h.d.row(2).substr(0, 2), "C>") << h.d.screen();
}

TEST(HostProgram, CommandsThatCannotRunSaySo) {
  testing::HostDesk h;
  h.d.type("host\r");
  EXPECT_TRUE(h.screen_shows("HOST COMMAND [ARGUMENTS...]")) << h.d.screen();
  EXPECT_EQ(h.d.dos().last_exit_code(), kHostCannotRun);
  h.d.type("host no-such-program-here\r");
  ASSERT_TRUE(h.until_host_ends());
  EXPECT_TRUE(h.screen_shows("no-such-program-here: not found")) << h.d.screen();
  // 127 is the shell's own status for a command it cannot find, passed on as the exit code; the
  // case above never got as far as a shell command and has HOST's code instead.
  EXPECT_EQ(h.d.dos().last_exit_code(), 127);
}

TEST(HostProgram, CtrlBreakHangsUpTheProgramAndEverythingItStarted) {
  testing::HostDesk h;
  // The background sleep starts before the trap and can still be ended by a hang-up. The shell
  // ignores the signal from then on, and so does the last sleep, which inherits that. BG.PID is
  // written before ready is printed.
  h.d.type("host sleep 600 & echo $! > BG.PID; trap '' HUP; echo ready; sleep 600\r");
  ASSERT_TRUE(h.run_until([&] { return h.screen_shows("ready"); })) << h.d.screen();
  const pid_t background = std::stoi(h.d.read_file("BG.PID"));
  ASSERT_TRUE(alive(background));
  h.d.press_word(0x0000);  // CTRL-BREAK
  EXPECT_FALSE(h.host_running());
  EXPECT_FALSE(alive(background));
  EXPECT_TRUE(h.screen_shows("C>"));
}

TEST(HostProgram, TheProgramGoesWhenTheDeskDoes) {
  pid_t pid = 0;
  {
    testing::HostDesk h;
    // exec puts sleep in the shell's place under the same process number, so SH.PID names the
    // program that is left running.
    ASSERT_TRUE(h.command("host echo $$ > SH.PID; echo ready; exec sleep 600", "ready"));
    pid = std::stoi(h.d.read_file("SH.PID"));
    ASSERT_TRUE(alive(pid));
  }
  // The inner block has ended and the desk is destroyed, with no key pressed to stop the program.
  EXPECT_FALSE(alive(pid));
}

TEST(HostProgram, WaitsWithoutRunningTheMachine) {
  testing::HostDesk h;
  ASSERT_TRUE(h.command("host echo ready; read line; echo got $line", "ready"));
  // Nothing comes: the machine gives control back at once, with HOST waiting
  // on the program's terminal.
  const pc::Nanos before = h.d.machine().now();
  h.d.run();
  // Machine time, not host time: waiting for input must not use up the machine's clock.
  EXPECT_LT(h.d.machine().now() - before, pc::kMillisecond);
  EXPECT_FALSE(h.link->wait_fds().empty());
  h.d.type("x\r");
  EXPECT_TRUE(h.run_until([&] { return h.screen_shows("got x"); })) << h.d.screen();
}

}  // namespace
}  // namespace host
