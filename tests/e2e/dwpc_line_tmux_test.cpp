// What crosses the serial line, seen by a user of dwpc in a real terminal: the
// status line below the PC's screen, the session log, and a pty reached
// through a link.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>

#include "demo_support.h"
#include "tmux_desk.h"

namespace e2e {
namespace {

// Binary mode keeps CR and LF as they were written. A file that does not exist yet gives an empty
// string instead of an error, so a polling caller can simply look again.
std::string read_all(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Row `r` of a captured screen.
std::string row_of(const std::string& s, int r) {
  // Rows count from 0, so r = 25 is the 26th line. If the text ends in a newline before that row,
  // the failed read leaves the line empty and a search in it finds nothing.
  std::istringstream rows(s);
  std::string line;
  for (int i = 0; i <= r && std::getline(rows, line); ++i) {
  }
  return line;
}

// The number after `word` in the status line, -1 when missing.
long count_after(const std::string& status, const std::string& word) {
  // `word` goes into the pattern as it is, so it must hold no regex characters. With "in", a
  // status holding "in 42" gives 42. The -1 for a missing count is below any real one, so a wait
  // for a larger number goes on.
  std::smatch m;
  if (!std::regex_search(status, m, std::regex(word + " ([0-9]+)"))) return -1;
  return std::stol(m[1]);
}

class LineDesk : public TmuxDesk {
 protected:
  // Row 25 lies just below the PC's rows 0 to 24, so a test must start the desk with 26 rows
  // before it uses this.
  std::string status() { return row_of(screen(), 25); }
};

TEST_F(LineDesk, TheStatusLineAndTheLogFollowACallToAShell) {
  ASSERT_NO_FATAL_FAILURE(use_demo());
  const std::filesystem::path log = drive_.path() / "session.log";
  // The temporary stream closes at the end of this statement, so the line is on disk before dwpc
  // opens the log. Finding it at offset 0 afterwards shows that --log appends.
  std::ofstream(log) << "# kept from before\n";
  start("--log " + log.string(), "C.UTF-8", "", 26);
  ASSERT_TRUE(wait_for_text("C>")) << screen();
  ASSERT_TRUE(wait_for([](const std::string& s) { return row_of(s, 25).find("COM1 modem") == 0; }))
      << screen();
  EXPECT_NE(status().find("DCD-"), std::string::npos) << status();

  ASSERT_NO_FATAL_FAILURE(dial_preset("555-0100", "F3", "ON-LINE"));
  ASSERT_TRUE(wait_for([](const std::string& s) {
    return row_of(s, 25).find("DCD+") != std::string::npos;
  })) << status();
  // One copy serves all the checks below, as the call time and the counts move on between two
  // captures.
  std::string during = status();
  EXPECT_NE(during.find("COM1 modem 555-0100 exec:"), std::string::npos) << during;
  EXPECT_NE(during.find("1200 8N1"), std::string::npos) << "the demo's preset 1: " << during;
  EXPECT_NE(during.find("DTR+"), std::string::npos) << during;
  EXPECT_TRUE(std::regex_search(during, std::regex("[0-9][0-9]:[0-9][0-9]$")))
      << "the call time: " << during;
  EXPECT_EQ(screen().find("ON-LINE"), screen().find("ON-LINE")) << "the PC's screen is all there";

  // The baseline for the wait below. "log-me" with its CR and LF is 8 bytes, so the answer alone
  // takes the count past in_before + 6.
  const long in_before = count_after(during, "in");
  type("echo log-me");
  ASSERT_TRUE(wait_for_text("║log-me")) << screen();
  ASSERT_TRUE(wait_for([&](const std::string& s) {
    return count_after(row_of(s, 25), "in") > in_before + 6;
  })) << "the far end's answer counts: "
      << status();

  // The hang-up must show before the quit keys go in: while a call is up, CTRL-] q asks a question
  // first and the exit status would not appear.
  keys({"F9"});
  ASSERT_TRUE(wait_for([](const std::string& s) {
    return row_of(s, 25).find("DCD-") != std::string::npos;
  })) << status();
  keys({"C-]", "q"});
  ASSERT_TRUE(wait_for_text("dwpc exit status 0")) << screen();

  const std::string text = read_all(log);
  EXPECT_EQ(text.rfind("# kept from before\n", 0), 0u) << "appended";
  // The stamp is 12 characters, as in 12:34:56.789, and a space. That space at index 12 is also
  // the first character of " COM1 ", which is why the line check below expects 12.
  const std::regex stamp("[0-9][0-9]:[0-9][0-9]:[0-9][0-9]\\.[0-9][0-9][0-9] ");
  // The demo's KTMODEM asks for numeric results: 0 is OK, 1 CONNECT.
  const std::string setup = "COM1 > AT E0 Q0 V0", ok = "COM1 < 0<0D>",
                    at_dial = "COM1 > AT DT555-0100<0D>", connect = "COM1 < 1<0D>",
                    typed = "echo log-me<0D>", answer = "COM1 < log-me<0D><0A>";
  // Each search starts at the hit before it, so the six pieces must come in this order. A miss
  // gives npos, and a search from npos misses too, so the loop below catches a gap anywhere in the
  // chain.
  std::size_t a = text.find(setup), b = text.find(ok, a), c = text.find(at_dial, b),
              d = text.find(connect, c), e = text.find(typed, d), f = text.find(answer, e);
  for (std::size_t at : {a, b, c, d, e, f}) ASSERT_NE(at, std::string::npos) << text;
  // Counted from the newline before the command, 12 stamp characters follow, so " COM1 > " begins
  // 13 further on. Equality means that the nearest such mark before the command opens the
  // command's own line.
  EXPECT_EQ(text.rfind(" COM1 > ", e), text.rfind('\n', e) + 13)
      << "the typed command is the PC's:\n"
      << text;
  EXPECT_NE(text.find("COM1 DTR off"), std::string::npos) << text;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // Lines with # are the log's own notes and carry no time stamp.
    if (line.empty() || line[0] == '#') continue;
    EXPECT_TRUE(std::regex_search(line, stamp) && line.find(" COM1 ") == 12) << line;
  }
  EXPECT_NE(text.find("# dwpc session log closed"), std::string::npos) << text;
}

TEST_F(LineDesk, ATraceShowsTheModemTheRegistersAndTheBytesOfACall) {
  ASSERT_NO_FATAL_FAILURE(use_demo());
  const std::filesystem::path trace = drive_.path() / "trace.txt";
  // The variables are put before the command, so the text has to end with a space.
  start("", "C.UTF-8", "", 25, "DWPC_TRACE=serial,modem DWPC_TRACE_FILE=" + trace.string() + " ");
  ASSERT_TRUE(wait_for_text("C>")) << screen();
  ASSERT_NO_FATAL_FAILURE(dial_preset("555-0199", "F4", "ON-LINE"));  // the demo's loopback line
  // With -l tmux sends the text literally and without ENTER, so exactly 68 and 69 hex go out.
  tmux({"send-keys", "-t", "desk", "-l", "hi"});
  // The loopback's echo, in the trace as it is written.
  eventually([&] { return read_all(trace).find("serial COM1 < 69 'i'") != std::string::npos; });
  keys({"F9"});
  keys({"C-]", "q"});
  ASSERT_TRUE(wait_for_text("dwpc exit status 0")) << screen();

  const std::string text = read_all(trace);
  std::size_t at = 0;
  // In the order a call makes them: the port set up, the modem's commands,
  // the typed bytes out and back, the hang-up.
  for (const char* line :
       {"serial COM1 LCR <- 80", "serial COM1 DLL <- ", "serial COM1 MCR <- 0B",
        "serial COM1 DTR on", "modem ATE0Q0V0", "modem ATDT555-0199", "modem carrier on",
        "serial COM1 THR <- 68", "serial COM1 > 68 'h'", "serial COM1 < 68 'h'",
        "serial COM1 RBR -> 68", "serial COM1 DTR off", "modem on hook"}) {
    // `at` moves to each hit, so a line counts only if it comes after the one before. LCR 80 opens
    // the divisor latch, hence DLL next, and bit 0 of MCR 0B is DTR, hence DTR on.
    at = text.find(line, at);
    ASSERT_NE(at, std::string::npos) << line << " in\n" << text.substr(0, 4000);
  }
  EXPECT_EQ(text.find(" bios "), std::string::npos) << "only the areas asked for";
  EXPECT_EQ(screen().find("serial"), std::string::npos) << "the trace stays out of the screen";
}

TEST_F(LineDesk, AtTwentyFiveRowsOrWithNoStatusThereIsNoStatusLine) {
  ASSERT_NO_FATAL_FAILURE(use_demo());
  // The first case has no row to spare below the PC's 25; the second has one, but the option turns
  // the line off.
  for (const auto& [args, rows] : {std::pair<std::string, int>{"", 25}, {"--no-status", 26}}) {
    start(args, "C.UTF-8", "", rows);
    ASSERT_TRUE(wait_for_text("C>")) << screen();
    // The command's answer shows that the desk is up and drawing, so the missing status line is
    // not just one that is late.
    type("ver");
    ASSERT_TRUE(wait_for_text("Version")) << screen();
    EXPECT_EQ(screen().find("COM1 modem"), std::string::npos) << args << "\n" << screen();
    EXPECT_EQ(row_of(screen(), 0).find("Welcome to the DialWave demo desk"), 0u)
        << "the PC keeps row 1\n"
        << screen();
  }
}

TEST_F(LineDesk, APtyLinkReachesThePcAndIsGoneAfterDwpc) {
  for (bool by_signal : {false, true}) {
    // Each pass has its own link name, so a link left by the first cannot satisfy the second.
    const std::filesystem::path link = drive_.path() / (by_signal ? "line-b" : "line-a");
    start("--com1 pty:" + link.string(), "C.UTF-8", "", 26);
    ASSERT_TRUE(wait_for_text("C>")) << screen();
    ASSERT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::read_symlink(link).string().rfind("/dev/pts/", 0), 0u);
    ASSERT_TRUE(wait_for([&](const std::string& s) {
      return row_of(s, 25).find("COM1 pty " + link.string()) == 0;
    })) << screen();
    type("mode com1:2400,n,8,1");
    ASSERT_TRUE(wait_for([](const std::string& s) {
      return row_of(s, 25).find("2400 8N1") != std::string::npos;
    })) << screen();
    // O_NOCTTY keeps the pty from becoming the test's controlling terminal.
    int fd = open(link.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "hello", 5), 5);
    ASSERT_TRUE(wait_for([](const std::string& s) {
      return count_after(row_of(s, 25), "in") == 5;
    })) << screen();
    EXPECT_NE(status().find("DCD+"), std::string::npos) << "the far end is there: " << status();
    // The descriptor stays open through both endings, which keeps the call up: the keys then bring
    // the question, while SIGTERM ends dwpc without one, with status 143 = 128 + 15.
    if (by_signal) {
      kill(dwpc_pid(), SIGTERM);
      ASSERT_TRUE(wait_for_text("dwpc exit status 143")) << screen();
    } else {
      keys({"C-]", "q"});
      ASSERT_TRUE(wait_for_text("A call is up on COM1. Quit? (y/n)")) << screen();
      keys({"y"});
      ASSERT_TRUE(wait_for_text("dwpc exit status 0")) << screen();
    }
    close(fd);
    // symlink_status looks at the link itself. A plain exists would follow it to the pty that has
    // gone and report false even for a link left behind.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link))) << link;
    EXPECT_NE(screen().find("COM1: pseudo-terminal /dev/pts/"), std::string::npos)
        << "named again at exit\n"
        << screen();
  }
}

// Terminals without an alternate screen keep what was written on them: the
// status line is taken off when dwpc ends, by exit and by a signal.
TEST_F(LineDesk, OnATerminalWithoutAnAlternateScreenTheStatusLineGoesAtTheEnd) {
  for (const char* term : {"vt100", "linux"}) {
    for (bool by_signal : {false, true}) {
      start("--com1 loopback", "C.UTF-8", term, 26);
      ASSERT_TRUE(wait_for_text("C>")) << screen();
      ASSERT_TRUE(wait_for([](const std::string& s) {
        return row_of(s, 25).find("COM1 loopback") == 0;
      })) << term
          << "\n"
          << screen();
      if (by_signal) {
        kill(dwpc_pid(), SIGTERM);
      } else {
        type("exit");
      }
      // The number is left out because the two endings differ in it.
      ASSERT_TRUE(wait_for_text("dwpc exit status")) << screen();
      EXPECT_EQ(screen().find("CTS-"), std::string::npos)
          << term << (by_signal ? " SIGTERM" : " exit") << "\n"
          << screen();
    }
  }
}

}  // namespace
}  // namespace e2e
