// dwpc's own keys in a real terminal: CTRL-] q quits (asking first while a
// call is up), CTRL-] ? shows the prefix table until a key.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>

#include "demo_support.h"
#include "tmux_desk.h"

namespace e2e {
namespace {

// Drives dwpc in a tmux pane through the TmuxDesk fixture, sending keys and judging the result by
// the text on the screen. Each test starts dwpc and waits for a prompt or a program's output
// before it sends its first key, so that keys do not arrive ahead of what should take them. Later
// steps wait in the same way instead of sleeping. The last test also dials a far end and follows
// its shell by process id.
TEST_F(TmuxDesk, CtrlBracketQQuitsAtOnceAtThePromptWithTheTerminalRestored) {
  start();
  ASSERT_TRUE(wait_for_text("C>")) << screen();
  keys({"C-]", "q"});
  ASSERT_TRUE(wait_for_text("dwpc exit status 0")) << screen();
  EXPECT_TRUE(wait_for_pane(kTerminalModes, "0 1 0 0")) << pane(kTerminalModes);
}

TEST_F(TmuxDesk, CtrlBracketQuestionMarkShowsThePrefixTableUntilAKey) {
  start();
  ASSERT_TRUE(wait_for_text("C>")) << screen();
  type("ver");
  ASSERT_TRUE(wait_for_text("Version")) << screen();
  // Taken with the output of VER on the screen, so the comparison below has more than an empty
  // prompt to restore.
  const std::string before = screen();
  keys({"C-]", "?"});
  ASSERT_TRUE(wait_for_text("dwpc keys: press CTRL-], then")) << screen();
  std::string help = screen();
  for (const char* line : {"q         quit dwpc", "A..Z      ALT-A..ALT-Z", "TAB       SHIFT-TAB",
                           "Any key goes back"})
    EXPECT_NE(help.find(line), std::string::npos) << line << "\n" << help;
  keys({"x"});  // taken by the table, not typed at the prompt
  // The whole screen must match, so an x that reached the prompt would fail here too.
  ASSERT_TRUE(wait_for([&](const std::string& s) { return s == before; }))
      << screen() << "\n--- before:\n"
      << before;
  type("ver");
  ASSERT_TRUE(wait_for_text("C>ver\n")) << screen();
}

TEST_F(TmuxDesk, EscapeChoosesAnotherPrefixAndCtrlBracketGoesToThePc) {
  start("--escape C-a");
  ASSERT_TRUE(wait_for_text("C>")) << screen();
  keys({"C-a", "?"});
  ASSERT_TRUE(wait_for_text("dwpc keys: press CTRL-A, then")) << screen();
  keys({"x"});
  // The table has to be gone before the next keys, or it would swallow the first of them.
  ASSERT_TRUE(wait_for([](const std::string& s) {
    return s.find("dwpc keys") == std::string::npos;
  })) << screen();
  keys({"C-]", "q"});  // no longer dwpc's: the prompt gets CTRL-] and q
  keys({"C-a", "q"});
  ASSERT_TRUE(wait_for_text("dwpc exit status 0")) << screen();
}

// The date and hour as the shell's DATE and TIME print them, now.
std::pair<std::string, std::string> host_date_and_hour() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[32], hour[16];
  // tm_mon counts from 0 and tm_year from 1900. The month is padded with a blank and the day with
  // a zero: 5 March 2024 gives " 3-05-2024".
  std::snprintf(date, sizeof date, "%2d-%02d-%04d", local.tm_mon + 1, local.tm_mday,
                local.tm_year + 1900);
  // Stops after the hour, as minutes may pass before the screen is read; nine o'clock gives "time
  // is  9:".
  std::snprintf(hour, sizeof hour, "time is %2d:", local.tm_hour);
  return {date, hour};
}

TEST_F(TmuxDesk, TheDosDateAndTimeAreTheHostsClock) {
  // Read before and after, so that a midnight or an hour passing meanwhile
  // finds one of them.
  const auto before = host_date_and_hour();
  start();
  ASSERT_TRUE(wait_for_text("C>")) << screen();
  type("date");
  ASSERT_TRUE(wait_for_text("Enter new date")) << screen();
  // An empty answer keeps the date as it is and brings the prompt back for the next command.
  keys({"Enter"});
  type("time");
  ASSERT_TRUE(wait_for_text("Enter new time")) << screen();
  const auto after = host_date_and_hour();
  const std::string s = screen();
  EXPECT_TRUE(s.find(before.first) != std::string::npos || s.find(after.first) != std::string::npos)
      << before.first << "\n"
      << s;
  EXPECT_TRUE(s.find(before.second) != std::string::npos ||
              s.find(after.second) != std::string::npos)
      << before.second << "\n"
      << s;
}

TEST_F(TmuxDesk, CtrlBracketCIsCtrlBreakAndEndsHostsProgram) {
  start("--app 'echo waiting; sleep 30'");
  ASSERT_TRUE(wait_for_text("waiting")) << screen();
  keys({"C-]", "c"});
  // The status number is left open; what counts is that breaking off the program ends dwpc.
  EXPECT_TRUE(wait_for_text("dwpc exit status")) << screen();
}

TEST_F(TmuxDesk, F3AtThePromptRepeatsTheLastCommandLine) {
  drive_.write(
      "TWICE.BAT",
      "@echo off\r\necho first of three\r\necho second of three\r\necho third of three\r\n");
  start();
  ASSERT_TRUE(wait_for_text("C>")) << screen();
  type("twice");
  ASSERT_TRUE(wait_for_text("first of three\nsecond of three\nthird of three")) << screen();
  keys({"F3"});
  // The empty line tells the recalled command from the first one, which has "first of three"
  // directly below it.
  ASSERT_TRUE(wait_for_text("C>twice\n\n")) << screen();  // the line as it was, not yet run
  keys({"Enter"});
  ASSERT_TRUE(wait_for([](const std::string& s) {
    std::size_t first = s.find("third of three");
    // Looks for a second "third of three" beyond the first, since the output of the first run is
    // still on the screen.
    return first != std::string::npos && s.find("third of three", first + 1) != std::string::npos;
  })) << screen();
}

TEST_F(TmuxDesk, QuittingDuringACallAsksAndYesHangsUpTheFarEnd) {
  ASSERT_NO_FATAL_FAILURE(use_demo());
  start();
  ASSERT_TRUE(wait_for_text("C>")) << screen();
  ASSERT_NO_FATAL_FAILURE(dial_preset("555-0100", "F3", "ON-LINE"));
  ASSERT_TRUE(wait_for_shell_prompt()) << screen();
  // The far end's shell writes its own process id to a file, so the test can later ask whether
  // that process lives on.
  type("echo $$ > shell.pid");
  const pid_t shell = pid_in("shell.pid");
  ASSERT_GT(shell, 0);
  // Counts shell prompts right behind the frame of the call screen, "$" for an ordinary user or
  // "#" for root.
  auto prompts = [](const std::string& s) {
    int n = 0;
    for (const char* p : {"║$ ", "║# "})
      for (std::size_t at = s.find(p); at != std::string::npos; at = s.find(p, at + 1)) ++n;
    return n;
  };
  // The second prompt shows that the echo command is done; a picture taken earlier could still
  // change and not match later.
  ASSERT_TRUE(wait_for([&](const std::string& s) { return prompts(s) >= 2; })) << screen();
  // The call screen but for its running call time.
  auto untimed = [](const std::string& s) {
    // Turns a time such as 03:17 into --:--, so that two pictures of the same call compare equal
    // although its clock runs.
    return std::regex_replace(s, std::regex("[0-9][0-9]:[0-9][0-9]"), "--:--");
  };
  const std::string call = untimed(screen());

  keys({"C-]", "q"});
  ASSERT_TRUE(wait_for_text("A call is up on COM1. Quit? (y/n)")) << screen();
  keys({"n"});
  ASSERT_TRUE(wait_for([&](const std::string& s) { return untimed(s) == call; }))
      << screen() << "\n--- call:\n"
      << call;
  EXPECT_FALSE(process_ended(shell));
  type("echo still here");
  // The frame directly before the words marks the output, not the typed command. Had the n reached
  // the shell, it would have run "necho still here" and printed no such line.
  ASSERT_TRUE(wait_for_text("║still here")) << "the n went nowhere and the call goes on\n"
                                            << screen();

  keys({"C-]", "q"});
  ASSERT_TRUE(wait_for_text("A call is up on COM1. Quit? (y/n)")) << screen();
  keys({"y"});
  ASSERT_TRUE(wait_for_text("dwpc exit status 0")) << screen();
  EXPECT_TRUE(wait_for_pane(kTerminalModes, "0 1 0 0")) << pane(kTerminalModes);
  EXPECT_TRUE(ends_soon(shell)) << "the far end's shell ended with the call";
}

}  // namespace
}  // namespace e2e
