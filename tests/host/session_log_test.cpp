// The session log as a user reads it: lines per direction, bytes readable,
// line ends kept with their text, written in the order the lines ended.
#include "host/session_log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "tests/host/serial/backend_test_support.h"

namespace {

using host::LineDirection;
using pc::kMillisecond;
using pc::kSecond;

// Feeds timed bytes into a session log and reads the resulting file back as text. The
// parameterized test opens the log on a file that already has a line, sends each run of bytes at
// its own virtual times, closes the log and compares the lines without their time stamps. The
// other test keeps the log open to see what a flush writes and what it leaves waiting. Both use a
// temporary folder, so the file is real and its permissions can be checked too.
constexpr LineDirection kOut = LineDirection::out, kIn = LineDirection::in;

struct Bytes {
  int port;
  LineDirection direction;
  std::string text;
  pc::Nanos at;  // of the first byte; the others follow 4 ms apart
};

struct LogCase {
  const char* what;
  std::vector<Bytes> bytes;
  std::vector<std::string> lines;  // without the time stamps
};

class SessionLogTest : public ::testing::TestWithParam<LogCase> {};

TEST_P(SessionLogTest, WritesReadableLinesInTheOrderTheyEnded) {
  backend_test::TempFolder folder;
  const auto file = folder.path() / "session.log";
  std::ofstream(file) << "earlier\n";
  {
    // The log lives only inside this block. A line still open, such as a prompt, is written when
    // the log is destroyed, so that has to happen before the file is read.
    std::string error;
    auto log = host::SessionLog::open(file, std::chrono::system_clock::now(), &error);
    ASSERT_TRUE(log) << error;
    for (const Bytes& b : GetParam().bytes) {
      pc::Nanos at = b.at;
      for (char c : b.text) {
        log->byte(b.port, b.direction, static_cast<std::uint8_t>(c), at);
        // The spacing decides the order of lines when runs overlap. "ATZ\r" sent from 0 ends at 12
        // ms and its echo from 2 ms ends at 14 ms, so the outgoing line comes first.
        at += 4 * kMillisecond;
      }
    }
  }
  std::ifstream in(file);
  std::vector<std::string> lines;
  const std::regex stamp("^[0-9][0-9]:[0-9][0-9]:[0-9][0-9]\\.[0-9][0-9][0-9] ");
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first, "earlier") << "the log is appended";
  for (std::string line; std::getline(in, line);) {
    // Lines starting with "# " carry no traffic and no stamp to check, so they stay out of the
    // comparison.
    if (line.rfind("# ", 0) == 0) continue;
    EXPECT_TRUE(std::regex_search(line, stamp)) << line;
    // The stamp depends on the wall clock at opening, so its form is checked and it is then
    // removed, leaving text that can be compared exactly.
    lines.push_back(std::regex_replace(line, stamp, ""));
  }
  EXPECT_EQ(lines, GetParam().lines) << GetParam().what;
}

// Order follows the end of a line and not its start: in the ports case COM1 begins at 0 but ends
// at 20 ms, after COM2's carriage return at 13 ms. In the first case the carriage return and line
// feed before OK have no text of their own and stay with OK. The run of 70 bytes gives 64 and then
// 6.
INSTANTIATE_TEST_SUITE_P(
    Streams, SessionLogTest,
    ::testing::Values(LogCase{"a command, its echo and the result",
                              {{1, kOut, "ATZ\r", 0},
                               {1, kIn, "ATZ\r\r\nOK\r\n", 2 * kMillisecond}},
                              {"COM1 > ATZ<0D>", "COM1 < ATZ<0D>", "COM1 < <0D><0A>OK<0D><0A>"}},
                      LogCase{"control bytes and '<' in hex",
                              {{2, kIn, "\x1b[1m<b>\x7f\n", 0}},
                              {"COM2 < <1B>[1m<3C>b><7F><0A>"}},
                      LogCase{"a prompt left open is written at the end",
                              {{1, kIn, "login: ", 0}},
                              {"COM1 < login: "}},
                      LogCase{"a pause of a second starts a new line",
                              {{1, kIn, "abc", 0}, {1, kIn, "def\n", 2 * kSecond}},
                              {"COM1 < abc", "COM1 < def<0A>"}},
                      LogCase{"long runs are cut at 64 bytes",
                              {{1, kIn, std::string(70, 'x'), 0}},
                              {"COM1 < " + std::string(64, 'x'), "COM1 < xxxxxx"}},
                      LogCase{"the ports keep their own lines",
                              {{1, kIn, "one", 0},
                               {2, kIn, "two\r", 1 * kMillisecond},
                               {1, kIn, "\n", 20 * kMillisecond}},
                              {"COM2 < two<0D>", "COM1 < one<0A>"}}),
    [](const ::testing::TestParamInfo<LogCase>& p) { return "case" + std::to_string(p.index); });

TEST(SessionLog, FlushWritesWhatWaitsAndDtrChangesAreLines) {
  backend_test::TempFolder folder;
  const auto file = folder.path() / "session.log";
  std::string error;
  auto log = host::SessionLog::open(file, std::chrono::system_clock::now(), &error);
  ASSERT_TRUE(log) << error;
  auto text = [&] {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  log->dtr(1, true, 0);
  log->byte(1, kIn, '$', kMillisecond);
  log->byte(1, kIn, ' ', 2 * kMillisecond);
  // The last byte came at 2 ms, so at 500 ms the pause is still under the second that closes a
  // line. The flush at two seconds is past it.
  log->flush(500 * kMillisecond);
  EXPECT_EQ(text().find("$ "), std::string::npos) << "not yet: more may come";
  log->flush(2 * kSecond);
  // The leading space stands for the end of the time stamp, so these searches hold whatever the
  // clock says.
  EXPECT_NE(text().find(" COM1 DTR on\n"), std::string::npos) << text();
  EXPECT_NE(text().find(" COM1 < $ \n"), std::string::npos) << text();
  // The mask leaves just the permission bits, and the exact comparison means that group and others
  // get nothing (mode 0600).
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write)
      << "what was typed on line is the user's alone";
  // The folder "no" does not exist, so opening fails with an empty result and puts the reason in
  // `error`, which must name the option the user gave.
  EXPECT_FALSE(host::SessionLog::open(folder.path() / "no" / "such.log",
                                      std::chrono::system_clock::now(), &error));
  EXPECT_NE(error.find("--log"), std::string::npos) << error;
}

}  // namespace
