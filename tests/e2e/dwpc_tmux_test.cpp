// The desk in a real terminal: dwpc runs in a tmux pane of 80x25, keys go in
// with send-keys and the screen comes back with capture-pane. Real time is
// unavoidable here; every wait polls the pane with a bounded deadline.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "demo_support.h"
#include "e2e_support.h"
#include "host/suite.h"
#include "tmux_desk.h"

namespace e2e {
namespace {

// Runs the desk as a user sees it, in a tmux pane: keys are sent in, and text, colours, cursor,
// bell and terminal modes are read back. A test starts dwpc with its options, locale, terminal
// type and size, waits for a known text, acts, and polls again, because the PC and the pane run on
// their own clocks. The later tests load the modem and voice pop-ups, place calls to local shells
// or to the phone book's entries, and follow them through files on the drive. Several save the
// screen before a pop-up and require exactly that screen after it.
TEST_F(TmuxDesk, ShellListsTheDriveAndTypesBoxDrawingCharacters) {
  start();
  ASSERT_TRUE(wait_for_text("C>")) << screen();
  type("dir");
  ASSERT_TRUE(wait_for_text("File(s)")) << screen();
  EXPECT_NE(screen().find("KEYTEST  EXE"), std::string::npos) << screen();
  EXPECT_NE(screen().find("BOX      TXT"), std::string::npos) << screen();
  type("type box.txt");
  ASSERT_TRUE(wait_for_text("╚══╝")) << screen();
  // Line ends inside the pattern require the three rows to stand directly below each other and the
  // lower two to start in the first column.
  EXPECT_NE(screen().find("╔══╗\n║░▒║\n╚══╝"), std::string::npos) << screen();
}

TEST_F(TmuxDesk, ALongPastedLineArrivesWhole) {
  start();
  ASSERT_TRUE(wait_for_text("C>")) << screen();
  const std::string line =
      "the quick brown fox jumps over the lazy dog 0123456789";  // more than the BIOS ring holds
  type("echo " + line);
  ASSERT_TRUE(wait_for_text("\n" + line + "\n")) << screen();
}

TEST_F(TmuxDesk, KeytestTitleIsYellowOnBlueWith16And8Colours) {
  // What the title should look like under one terminal type.
  struct Palette {
    std::string term;
    int fg;  // yellow: bright colour 11, or brown (3) in bold
    bool bold;
  };
  for (const Palette& p : {Palette{"tmux-256color", 11, false}, Palette{"screen", 3, true}}) {
    // infocmp fails when the system has no description of this terminal type; the case is then
    // skipped, not failed.
    if (!tool_works({find_tool("infocmp"), p.term})) continue;
    start("", "C.UTF-8", p.term);
    ASSERT_TRUE(wait_for_text("C>")) << screen();
    type("keytest");
    ASSERT_TRUE(wait_for_text("gives them:")) << screen();
    std::string coloured = screen(true);
    StyledChar title, after;
    ASSERT_TRUE(style_of(coloured, "KEYTEST ", &title)) << coloured;
    EXPECT_EQ(title.fg, p.fg) << p.term;
    EXPECT_EQ(title.bold, p.bold) << p.term;
    EXPECT_EQ(title.bg, 4) << p.term << ": blue background expected";
    // A second place, outside the title, shows that the blue does not run on over the screen.
    ASSERT_TRUE(style_of(coloured, "ESC ends", &after)) << coloured;
    EXPECT_NE(after.bg, 4) << p.term << ": only the title is blue";
  }
}

TEST_F(TmuxDesk, MonochromeAdapterShowsTheTitleIntenseOnBlack) {
  start("--video mda");
  ASSERT_TRUE(wait_for_text("C>")) << screen();
  type("keytest");
  ASSERT_TRUE(wait_for_text("gives them:")) << screen();
  StyledChar title;
  ASSERT_TRUE(style_of(screen(true), "KEYTEST ", &title)) << screen(true);
  EXPECT_TRUE(title.fg == 15 || (title.fg == 7 && title.bold)) << "fg " << title.fg;
  EXPECT_TRUE(title.bg == 0 || title.bg == -1)
      << "a monochrome screen has no blue; bg " << title.bg;
}

TEST_F(TmuxDesk, CursorFollowsThePcAndTheSpeakerRingsTheBell) {
  start();
  ASSERT_TRUE(wait_for_text("C>")) << screen();
  // tmux counts from 0, so 2,1 is the cell just after C> in the second row; ver then moves the
  // prompt four rows down.
  EXPECT_TRUE(wait_for_pane("#{cursor_x},#{cursor_y}", "2,1")) << pane("#{cursor_x},#{cursor_y}");
  type("ver");
  ASSERT_TRUE(wait_for_text("Version")) << screen();
  EXPECT_TRUE(wait_for_pane("#{cursor_x},#{cursor_y}", "2,5")) << screen();
  // The flag must be clear first, or the 1 awaited below could come from an earlier bell.
  EXPECT_EQ(pane("#{window_bell_flag}"), "0\n");
  keys({"C-g"});  // the shell echoes CTRL-G, which the BIOS sounds as a beep
  EXPECT_TRUE(wait_for_pane("#{window_bell_flag}", "1"));
}

TEST_F(TmuxDesk, KeytestShowsTheKeyWordsOfTerminalKeys) {
  start();
  ASSERT_TRUE(wait_for_text("C>")) << screen();
  type("keytest");
  ASSERT_TRUE(wait_for_text("gives them:")) << screen();

  keys({"M-m"});
  keys({"F1"});
  keys({"C-Right"});
  keys({"C-]", "v"});  // the fallback prefix: CTRL-] V is ALT-V
  ASSERT_TRUE(wait_for_text("2F00h  ALT-V")) << screen();
  EXPECT_NE(screen().find("3200h  ALT-M\n3B00h  F1\n7400h  CTRL-RIGHT\n2F00h  ALT-V"),
            std::string::npos)
      << screen();

  keys({"Escape"});
  ASSERT_TRUE(wait_for_text("011Bh  ESC")) << screen();
}

TEST_F(TmuxDesk, ExitRestoresTheTerminal) {
  start();
  ASSERT_TRUE(wait_for_text("C>")) << screen();
  EXPECT_EQ(pane(kTerminalModes), "1 1 1 1\n")
      << "the desk runs on the alternate screen in keypad mode";
  type("exit");
  ASSERT_TRUE(wait_for_text("dwpc exit status 0")) << screen();
  EXPECT_TRUE(wait_for_pane(kTerminalModes, "0 1 0 0")) << pane(kTerminalModes);
}

TEST_F(TmuxDesk, TerminatingSignalsRestoreTheTerminal) {
  for (int signal_number : {SIGTERM, SIGHUP}) {
    start();
    ASSERT_TRUE(wait_for_text("C>")) << screen();
    pid_t pid = dwpc_pid();
    ASSERT_GT(pid, 0);
    kill(pid, signal_number);
    EXPECT_TRUE(wait_for_text("dwpc exit status " + std::to_string(128 + signal_number)))
        << screen();
    EXPECT_TRUE(wait_for_pane(kTerminalModes, "0 1 0 0")) << pane(kTerminalModes);
  }
}

TEST_F(TmuxDesk, SmallTerminalShowsAMessageAndTheScreenComesBack) {
  start();
  ASSERT_TRUE(wait_for_text("C>")) << screen();
  type("dir");
  ASSERT_TRUE(wait_for_text("File(s)")) << screen();
  tmux({"resize-window", "-t", "desk", "-x", "60", "-y", "20"});
  ASSERT_TRUE(wait_for_text("needs a terminal of at least 80x25")) << screen();
  // Narrower still, the message wraps to the width there is.
  tmux({"resize-window", "-t", "desk", "-x", "30", "-y", "20"});
  const auto joined = [](const std::string& s) {
    std::string words;
    std::istringstream in(s);
    for (std::string w; in >> w;) words += (words.empty() ? "" : " ") + w;
    return words;
  };
  ASSERT_TRUE(wait_for([&](const std::string& s) {
    return joined(s).find(
               "dwpc needs a terminal of at least 80x25; this one is 30x20. The PC keeps running; "
               "make "
               "the terminal larger to see it again.") != std::string::npos;
  })) << screen();
  type("ver");  // the PC runs on meanwhile
  tmux({"resize-window", "-t", "desk", "-x", "80", "-y", "25"});
  ASSERT_TRUE(wait_for_text("DialWave PC-DOS Version 3.30")) << screen();
  EXPECT_NE(screen().find("File(s)"), std::string::npos) << screen();
}

TEST_F(TmuxDesk, ANonUtf8LocaleIsRefusedClearly) {
  // The second argument is the locale; C has no UTF-8, which the box-drawing characters need.
  start("", "C");
  ASSERT_TRUE(wait_for_text("dwpc exit status 2")) << screen();
  EXPECT_NE(screen().find("needs a UTF-8 locale"), std::string::npos) << screen();
}

TEST_F(TmuxDesk, ATerminalThatCannotPlaceTheCursorIsRefusedClearly) {
  // The third argument is the terminal type; "dumb" describes one without cursor movement.
  start("", "C.UTF-8", "dumb");
  ASSERT_TRUE(wait_for_text("dwpc exit status 2")) << screen();
  EXPECT_NE(screen().find("'dumb' cannot place the cursor"), std::string::npos) << screen();
}

TEST_F(TmuxDesk, RunGivesADrawingProgramTheTerminalUntilItEnds) {
  start("run keytest");
  // No C> is awaited here, because `run` goes straight to the program.
  ASSERT_TRUE(wait_for_text("gives them:")) << screen();
  EXPECT_NE(screen().find(" KEYTEST "), std::string::npos) << screen();
  // A program that draws gets the alternate screen, so the shell's own screen can return when it
  // ends.
  EXPECT_EQ(pane("#{alternate_on}"), "1\n");
  keys({"F1"});
  ASSERT_TRUE(wait_for_text("3B00h  F1")) << screen();
  keys({"Escape"});
  ASSERT_TRUE(wait_for_text("dwpc exit status 0")) << screen();
  EXPECT_TRUE(wait_for_pane(kTerminalModes, "0 1 0 0")) << pane(kTerminalModes);
}

TEST_F(TmuxDesk, ModemPopUpTakesTheNumberAndGivesTheScreenBack) {
  drive_.write("AUTOEXEC.BAT", "@ECHO OFF\r\nKTMODEM\r\n");
  start();
  ASSERT_TRUE(wait_for_text("C>")) << screen();
  keys({"-l", "call 555-1234"});
  ASSERT_TRUE(wait_for_text("C>call 555-1234")) << screen();
  const std::string before = screen();
  keys({"M-m"});
  ASSERT_TRUE(wait_for_text("PHONE NUMBER")) << screen();
  std::string popped = screen();
  EXPECT_NE(popped.find("║ F2            555-1234"), std::string::npos) << popped;
  EXPECT_EQ(popped.rfind("╔══════════╗", 0), 0u) << "window at the top";
  keys({"C-Right"});
  // Position 1 puts the tab on rows 4 and 5, its title on row 5.
  auto title_row = [](const std::string& s) {
    std::size_t at = 0;
    for (int row = 0; row < 5 && at != std::string::npos; ++row) at = s.find('\n', at) + 1;
    return s.compare(at, std::string("║  MODEM   ║").size(), "║  MODEM   ║") == 0;
  };
  ASSERT_TRUE(wait_for(title_row)) << screen();
  keys({"Escape"});
  ASSERT_TRUE(wait_for([&](const std::string& s) { return s == before; }))
      << screen() << "\n--- before:\n"
      << before;
}

TEST_F(TmuxDesk, TheDemoCallsALocalShellAndExitHangsItUp) {
  ASSERT_NO_FATAL_FAILURE(use_demo());
  start();
  ASSERT_TRUE(wait_for_text("C>")) << screen();
  const std::string before = screen();

  ASSERT_NO_FATAL_FAILURE(dial_preset("555-0100", "F3", "ON-LINE"));
  EXPECT_NE(screen().find("F1 for Help.  F9 to EXIT."), std::string::npos) << screen();
  // The shell's first prompt, written as it answered, is on the screen.
  ASSERT_TRUE(wait_for_shell_prompt()) << screen();

  type("echo $$ > shell.pid; echo hello");
  ASSERT_TRUE(wait_for_text("║hello ")) << screen();
  const pid_t shell = pid_in("shell.pid");
  ASSERT_GT(shell, 0);
  EXPECT_FALSE(process_ended(shell));

  keys({"F9"});
  ASSERT_TRUE(wait_for([&](const std::string& s) { return s == before; }))
      << screen() << "\n--- before:\n"
      << before;
  EXPECT_TRUE(ends_soon(shell)) << "the shell on the far end saw the hang-up";
}

// The demo's third preset reaches the office computer: a call that answers,
// not a voice call dialed again and again and logged each time.
TEST_F(TmuxDesk, TheDemosOfficePresetAnswersAndLogsNoVoiceCall) {
  ASSERT_NO_FATAL_FAILURE(use_demo());
  start();
  ASSERT_TRUE(wait_for_text("C>")) << screen();
  ASSERT_NO_FATAL_FAILURE(dial_preset("Office", "F5", "office$", 6));
  EXPECT_NE(screen().find("ON-LINE"), std::string::npos) << screen();
  type("echo at the office");
  EXPECT_TRUE(wait_for_text("║at the office")) << screen();
  keys({"F9"});
  ASSERT_TRUE(wait_for_text("C>")) << screen();
  EXPECT_FALSE(std::filesystem::exists(drive_.path() / "CALLS.LOG"));
}

// A far end that writes bare carriage returns: one line for each line it reads,
// numbered, its three words separated by CR alone.
constexpr const char* kCarriageReturnFarEnd =
    "stty -echo\n"
    "printf 'ready\\r\\n'\n"
    "n=0\n"
    "while read line; do n=$((n+1)); printf \"one$n\\rtwo$n\\rthree$n\\r\\n\"; done\n";

TEST_F(TmuxDesk, ANewNumberIsDialedAndTheSetupsChangeTheCallOnLine) {
  drive_.write("AUTOEXEC.BAT", "@ECHO OFF\r\nKTMODEM\r\n");
  drive_.write("farend.sh", kCarriageReturnFarEnd);
  drive_.write("phonebook.txt",
               "555-0142  exec:sh " + (drive_.path() / "farend.sh").string() + "\n");
  start();
  ASSERT_TRUE(wait_for_text("C>")) << screen();

  keys({"M-m"});
  ASSERT_TRUE(wait_for_text("PHONE NUMBER")) << screen();
  keys({"F2"});
  ASSERT_TRUE(wait_for_text("Number   :")) << screen();
  keys({"-l", "555-0142"});
  ASSERT_TRUE(wait_for_text("Number   :     555-0142")) << screen();
  // Number, PBX, LD access and code; SPACE takes 300 baud to 1200.
  keys({"Enter", "Enter", "Enter", "Enter", "Space"});
  ASSERT_TRUE(wait_for_text("Baud Rate:     1200")) << screen();
  keys({"Enter", "Enter", "Enter"});
  // Set-up, hang-up, dialing and the modem's call take some seconds.
  bool online = false;
  for (int tries = 0; tries < 6 && !online; ++tries)
    online = wait_for_text("F1 for Help.  F9 to EXIT.");
  ASSERT_TRUE(online) << screen();
  ASSERT_TRUE(wait_for_text("ready")) << screen();

  // Entry 0 is on line in the full screen: each bare CR returns to the start
  // of the same row, so the last word covers the others.
  keys({"Enter"});
  ASSERT_TRUE(wait_for_text("three1")) << screen();
  EXPECT_EQ(screen().find("one1"), std::string::npos) << screen();

  keys({"F6"});
  ASSERT_TRUE(wait_for_text("AUTO LF OFF  ESC to exit")) << screen();
  keys({"F6"});
  ASSERT_TRUE(wait_for_text("AUTO LF ON   ESC to exit")) << screen();
  keys({"Escape"});
  ASSERT_TRUE(wait_for_text("F1 for Help.  F9 to EXIT.")) << screen();
  keys({"Enter"});
  ASSERT_TRUE(wait_for_text("one2\ntwo2\nthree2")) << screen();

  keys({"F4"});
  ASSERT_TRUE(wait_for_text("BAUD: 1200  PARITY: N")) << screen();
  // The menu may be drawn a frame after the message line.
  EXPECT_TRUE(wait_for_text("F1HELP    F2BAUD    F3PARI    F4BRK     F5TEST    F6XOFF"))
      << screen();
  keys({"Escape"});
  ASSERT_TRUE(wait_for_text("F1 for Help.  F9 to EXIT.")) << screen();
  keys({"Enter"});
  ASSERT_TRUE(wait_for_text("one3\ntwo3\nthree3")) << screen();
  keys({"F9"});
  ASSERT_TRUE(wait_for_text("C>")) << screen();
}

// A voice call from the demo desk: the number typed at the prompt, dialed from
// the voice pop-up, logged by the phone book's call: entry, timed, and fed back.
TEST_F(TmuxDesk, TheDemoVoiceDialsTheNumberAtThePromptAndFeedsTheCallTime) {
  ASSERT_NO_FATAL_FAILURE(use_demo());
  start();
  ASSERT_TRUE(wait_for_text("C>")) << screen();
  keys({"-l", "call 555-0142 "});
  ASSERT_TRUE(wait_for_text("C>call 555-0142")) << screen();

  keys({"M-v"});
  ASSERT_TRUE(wait_for_text("║ F2 555-0142")) << screen();
  keys({"F2"});
  // A second on hook, the dial command at 300 baud, four seconds of dialing.
  bool dialed = false;
  for (int tries = 0; tries < 3 && !dialed; ++tries) dialed = wait_for_text("DIALED");
  ASSERT_TRUE(dialed) << screen();
  const std::filesystem::path log = drive_.path() / "CALLS.LOG";
  std::string logged;
  eventually([&] {
    std::ifstream in(log, std::ios::binary);
    logged.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return logged.find("\r\n") != std::string::npos;
  });
  EXPECT_EQ(logged.rfind("5550142 ", 0), 0u) << logged;
  EXPECT_EQ(logged.size(), std::string("5550142 12:34:56\r\n").size()) << logged;

  keys({"t"});
  ASSERT_TRUE(wait_for_text("TALKING")) << screen();
  ASSERT_TRUE(wait_for_text("00:02")) << screen();
  keys({"f"});
  ASSERT_TRUE(wait_for_text("C>call 555-0142 555-0142 00:0")) << screen();
  const std::string shown = screen();
  const std::size_t at = shown.find("C>call 555-0142 555-0142 00:0");
  const char last = shown[at + std::string("C>call 555-0142 555-0142 00:0").size()];
  EXPECT_TRUE(last == '2' || last == '3') << shown;
  EXPECT_EQ(shown.find("TALKING"), std::string::npos) << "the pop-up is closed";
}

}  // namespace
}  // namespace e2e
