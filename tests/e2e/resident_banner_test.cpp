// KTMODEM's and KTVOICE's start-up texts as a user sees them from a Linux
// shell: `dwpc run ktmodem TAIL` in UTF-8, and `--raw` in code page 437.
#include <gtest/gtest.h>

#include "tests/e2e/e2e_support.h"

namespace {

// In UTF-8 the DOS line ends become Linux ones; --raw keeps every byte.
const std::string kBannerUtf8 =
    "╔═══════════ KELVORAN TRIMBEL ═══════════╗\n"
    "║ Modem DialWave v1.00 is now available. ║\n"
    "║ (C) Kelvoran Trimbel. All rights kept. ║\n"
    "║ Set up with DWVSETUP, then MODEMCFG.   ║\n";
// The closing lines carry no line end: each is the very last output, and the tests compare up to
// its final byte.
const std::string kAltM = "╚═════ Press ALT-M for Modem Comm. ══════╝";
const std::string kUser = "╚════ Invocation key is user defined. ═══╝";
const std::string kError = " Error in command.  Installation aborted. ";

// One command tail and the closing line it must produce; empty args run the program with no tail
// at all.
struct Case {
  std::vector<std::string> args;
  std::string closing;
};

TEST(ResidentBanner, KtmodemTailsInUtf8) {
  // The last banner line tells the outcome: "i=50" still names ALT-M, "I=59" reports a
  // user-defined key, and "i=14" is refused. "i=40l=b" puts two settings into one argument.
  const Case cases[] = {
      {{}, kAltM},         {{"i=50"}, kAltM},     {{"I=59"}, kUser},    {{"i=14"}, kError},
      {{"i=133"}, kError}, {{"i="}, kError},      {{"c=9"}, kError},    {{"c="}, kError},
      {{"c=3x"}, kError},  {{"t=VT100"}, kError}, {{"i=40l=b"}, kUser}, {{"t=dumb"}, kAltM},
      {{"t=1"}, kAltM},    {{"t=52"}, kAltM},
  };
  for (const auto& c : cases) {
    e2e::TempFolder drive;
    std::vector<std::string> argv = {e2e::dwpc_binary(), "--drive", drive.path().string(), "run",
                                     "ktmodem"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    auto r = e2e::run_process(argv);
    std::string tail = c.args.empty() ? "" : c.args[0];
    // A refused tail still exits with 0 and prints the whole banner, so only the closing line
    // shows the error.
    EXPECT_EQ(r.status, 0) << tail;
    EXPECT_EQ(r.out, kBannerUtf8 + c.closing) << tail;
  }
}

TEST(ResidentBanner, KtmodemRawIsCodePage437) {
  e2e::TempFolder drive;
  auto r = e2e::run_process(
      {e2e::dwpc_binary(), "--drive", drive.path().string(), "run", "--raw", "ktmodem"});
  EXPECT_EQ(r.status, 0);
  std::string top = "\xC9" + std::string(11, '\xCD') + " KELVORAN TRIMBEL " +
                    std::string(11, '\xCD') + "\xBB\r\n";
  std::string bottom = "\xC8" + std::string(5, '\xCD') + " Press ALT-M for Modem Comm. " +
                       std::string(6, '\xCD') + "\xBC";
  // Has to stop the test here: with shorter output the subtraction below would wrap around and
  // substr() would throw.
  ASSERT_GE(r.out.size(), top.size() + bottom.size());
  EXPECT_EQ(r.out.substr(0, top.size()), top);
  EXPECT_EQ(r.out.substr(r.out.size() - bottom.size()), bottom);
  // Each character is one byte in this code page: four lines of 42 plus CR LF, then 42 without a
  // line end, 218 in all.
  EXPECT_EQ(r.out.size(), 4 * 44 + 42u);
}

TEST(ResidentBanner, Ktvoice) {
  e2e::TempFolder drive;
  auto r = e2e::run_process(
      {e2e::dwpc_binary(), "--drive", drive.path().string(), "run", "ktvoice", "i=33"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("║  Phone Dialer v1.00 is now available.  ║\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(kUser), std::string::npos) << r.out;
}

}  // namespace
