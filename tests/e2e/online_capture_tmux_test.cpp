// A capture on line in a real terminal while the user visits SETUP C and
// switches the view: dwpc at 80x25 in tmux, the demo desk's preset 1 at 9600
// baud calling a program on a pseudo-terminal that sends a long text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "demo_support.h"
#include "tmux_desk.h"

namespace e2e {
namespace {

// The far end: the terminal's output left as it is and no echo (its flow
// control, IXON, stays on, so that KTMODEM's XOFF and XON hold and release
// it, with what dwpc has read from it already); the text goes once a line has
// come.
constexpr const char* kSender =
    "stty -echo -opost\n"
    "printf 'ready\\r\\n'\n"
    "read line\n"
    "cat \"$1\"\n"
    "printf 'all sent\\r\\n'\n"
    "exec sleep 60\n";

std::string numbered(int lines) {
  std::string text;
  for (int i = 1; i <= lines; ++i) {
    char line[48];
    std::snprintf(line, sizeof line, "line %05d of the text sent while on line\r\n", i);
    text += line;
  }
  return text;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

class CaptureDesk : public TmuxDesk {
 protected:
  // The demo desk with preset 1 at 9600 baud calling the sender.
  void prepare(const std::string& text) {
    TempFolder build;
    const ProcessResult made = make_demo(build.path());
    ASSERT_EQ(made.status, 0) << made.out << made.err;
    for (const auto& file : std::filesystem::directory_iterator(build.path() / "demo"))
      std::filesystem::copy_file(file.path(), drive_.path() / file.path().filename(),
                                 std::filesystem::copy_options::overwrite_existing);
    drive_.write("sender.sh", kSender);
    drive_.write("text.txt", text);
    drive_.write("phonebook.txt", "555-0100  exec:sh " + (drive_.path() / "sender.sh").string() +
                                      " " + (drive_.path() / "text.txt").string() + "\n");
    const std::string config = drive_.read("config.dwv");
    const std::string faster =
        replaced(config, "MODEM1 BAUD :          1200", "MODEM1 BAUD :          9600");
    ASSERT_NE(faster, config);
    drive_.write("config.dwv", faster);
    const ProcessResult carried =
        run_process({dwpc_binary(), "--drive", drive_.path().string(), "run", "modemcfg"});
    ASSERT_EQ(carried.status, 0) << carried.out << carried.err;
  }

  // Waits for `text` for up to `seconds`.
  bool wait_long_for(const std::string& text, int seconds) {
    for (int i = 0; i < seconds / 5 + 1; ++i)
      if (wait_for_text(text)) return true;
    return false;
  }
};

// Long enough at 9600 baud to fill the ring's 1023 bytes if the remote went on.
constexpr auto kReadingTheScreen = std::chrono::milliseconds(1500);

// The message line on line (while capturing it also names F8).
constexpr const char* kOnLine = "F9 to EXIT.";

// What arrives while the user is in SETUP C or switching the view waits in
// the ring, and the remote is stopped while the ring is half full.
TEST_F(CaptureDesk, ACaptureAcrossFiveSetupCChangesAndFiveViewSwitchesAt9600IsExact) {
  const std::string text = numbered(500);
  prepare(text);
  start();
  ASSERT_TRUE(wait_for_text("C>")) << screen();
  keys({"M-m"});
  ASSERT_TRUE(wait_for_text("555-0100")) << screen();
  keys({"F3"});
  ASSERT_TRUE(wait_long_for("ready", 20)) << screen();
  keys({"F3"});
  ASSERT_TRUE(wait_for_text("File to recv:")) << screen();
  keys({"-l", "cap.txt"});
  keys({"Enter"});
  ASSERT_TRUE(wait_for_text(kOnLine)) << screen();
  keys({"Enter"});  // the sender starts
  ASSERT_TRUE(wait_for_text("line 00001")) << screen();

  for (int i = 0; i < 5; ++i) {
    keys({"F4"});
    ASSERT_TRUE(wait_for_text("BAUD: 9600  PARITY: N")) << i << "\n" << screen();
    // The user reads the screen a moment: meanwhile the ring fills past half
    // and the remote is stopped, with more on its way than the ring holds.
    if (i % 2 == 0) std::this_thread::sleep_for(kReadingTheScreen);
    // The handshake off and on again: a change, with the line as it was.
    keys({"F6"});
    ASSERT_TRUE(wait_for_text("XON/XOFF: OFF")) << i << "\n" << screen();
    keys({"F6"});
    ASSERT_TRUE(wait_for_text("XON/XOFF: ON")) << i << "\n" << screen();
    keys({"Escape"});
    ASSERT_TRUE(wait_for_text(kOnLine)) << i << "\n" << screen();
  }
  for (int i = 0; i < 5; ++i) {
    keys({"F6"});
    ASSERT_TRUE(wait_for_text("AUTO LF")) << i << "\n" << screen();
    keys({"F2"});
    ASSERT_TRUE(wait_for_text(i % 2 == 0 ? "F2MINI" : "F2FULL")) << i << "\n" << screen();
    keys({"Escape"});
    ASSERT_TRUE(wait_for_text(kOnLine)) << i << "\n" << screen();
  }
  ASSERT_TRUE(wait_long_for("all sent", 60)) << screen();
  keys({"F3"});  // the capture ends, written out
  ASSERT_TRUE(wait_for_text("F1 for Help.  F9 to EXIT.")) << screen();
  const std::string got = drive_.read("CAP.TXT");
  EXPECT_EQ(got.size(), text.size() + std::string("all sent\r\n").size());
  EXPECT_TRUE(got == text + "all sent\r\n")
      << "first difference at "
      << std::mismatch(got.begin(), got.end(), text.begin(), text.end()).first - got.begin();
  keys({"F9"});
  ASSERT_TRUE(wait_for_text("C>")) << screen();
}

}  // namespace
}  // namespace e2e
