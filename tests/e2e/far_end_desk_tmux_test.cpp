// KTMODEM on line with a host far end, in dwpc on a real terminal of 80x25
// where no status line redraws: the desk must wake for the far end's bytes
// themselves. Preset 1 dials a program of the phone book through the Hayes
// modem; the auto-login script logs in, XMODEM takes blocks from lrzsz's sx
// as fast as the line brings them, and a text capture keeps every byte.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "bench/bench_drive.h"
#include "far_end_login.h"
#include "tmux_desk.h"

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint8_t k2400 = 0xA0, k9600 = 0xE0;

// The far end's login, and the password the script gives it.
constexpr const char* kPassword = "s3cret";

std::string read_all(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class FarEndDesk : public TmuxDesk {
 protected:
  // KTMODEM resident from AUTOEXEC; preset 1 calls `target` at `speed`, 8N1,
  // in the window, with `login` as its script.
  void prepare(const std::string& target, std::uint8_t speed, const std::string& login = "") {
    ASSERT_TRUE(bench::write_suite_with_ktmodem(
        drive_.path(), "far_end_desk_tmux_test", [&](modem::KtModemData& d) {
          d.settings.block.dial.entry_number[1].assign("77");
          d.settings.block.entry_baud[1] = speed;
          d.settings.block.entry_parity[1] = 0x03;
          d.settings.block.entry_screen[1] = 0;
          d.settings.block.entry_terminal[1] = 0;
          d.settings.block.entry_login[1].assign(login);
        }));
    drive_.write("AUTOEXEC.BAT", "@ECHO OFF\r\nKTMODEM\r\n");
    drive_.write("phonebook.txt", "77 " + target + "\n");
  }

  // Polls the screen for `text` for up to `seconds`.
  bool shows(const std::string& text, double seconds) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < deadline) {
      if (screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // ALT-M and F3: preset 1 is dialed; true once on line.
  bool dial_preset_one() {
    if (!shows("C>", 10)) return false;
    keys({"M-m"});
    if (!shows("PHONE", 10)) return false;
    keys({"F3"});
    return shows("ON-LINE", 30);
  }

  // Types `text` on line, a key at a time as a user does.
  void type_slowly(const std::string& text) {
    for (char c : text) {
      tmux({"send-keys", "-t", "desk", "-l", std::string(1, c)});
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
  }
};

TEST_F(FarEndDesk, TheAutoLoginScriptLogsInAtEveryTerminalSizeWithOrWithoutTheStatusLineAndTheLog) {
  drive_.write("login.sh", login_program(kPassword));
  prepare("exec:sh " + (drive_.path() / "login.sh").string(), k2400, login_script(kPassword));
  struct Case {
    std::string args;
    int rows;
  };
  const std::string log = (drive_.path() / "session.log").string();
  for (const Case& c :
       {Case{"", 25}, Case{"--log " + log, 25}, Case{"--no-status", 26}, Case{"", 26}}) {
    SCOPED_TRACE(c.args + " at 80x" + std::to_string(c.rows));
    start(c.args, "C.UTF-8", "", c.rows);
    ASSERT_TRUE(dial_preset_one()) << screen();
    EXPECT_TRUE(shows("in-42", 30)) << screen();
    EXPECT_EQ(screen().find("s3cret"), std::string::npos) << "the password was not echoed\n"
                                                          << screen();
    keys({"F9"});
    EXPECT_TRUE(shows("Press ALT-M", 10)) << "back at the prompt\n" << screen();
    keys({"C-]", "q"});
    ASSERT_TRUE(shows("dwpc exit status 0", 10)) << screen();
  }
}

TEST_F(FarEndDesk, AnXmodemReceiveFromSxTakesItsBlocksAtTheLineRate) {
  if (find_tool("sx").empty()) GTEST_SKIP() << "lrzsz (sx) is not installed";
  std::string data;
  for (int i = 0; i < 8 * 128; ++i) data.push_back(static_cast<char>((i * 73 + i / 128) & 0xFF));
  drive_.write("out.bin", data);
  // sx waits for the receiver's first NAK without its time-outs: a loaded
  // host does not end the wait before KTMODEM starts.
  prepare("pipe:sx -X -b -O out.bin", k2400);
  start();
  ASSERT_TRUE(dial_preset_one()) << screen();
  keys({"F3"});
  ASSERT_TRUE(shows("File to recv:", 5)) << screen();
  type_slowly("got.bin=x");
  keys({"Enter"});
  ASSERT_TRUE(shows("Press F3 again", 5)) << screen();
  const auto start_time = Clock::now();
  keys({"F3"});
  const std::filesystem::path got = drive_.path() / "GOT.BIN";
  // Eight blocks of 132 bytes and their ACKs: 1064 character times.
  const double line_seconds = 8 * 133 * 10 / 2400.0;
  double seconds = -1;
  while (Clock::now() - start_time < std::chrono::seconds(60)) {
    std::error_code ec;
    if (std::filesystem::file_size(got, ec) >= data.size() && !ec) {
      seconds = std::chrono::duration<double>(Clock::now() - start_time).count();
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_GT(seconds, 0) << screen();
  EXPECT_LE(seconds, 1.5 * line_seconds) << "the line time is " << line_seconds << " s";
  EXPECT_GE(seconds, line_seconds) << "no faster than the line";
  ASSERT_TRUE(shows("Transfer complete.", 10)) << screen();
  EXPECT_EQ(read_all(got), data);
}

TEST_F(FarEndDesk, ATextCaptureOfTwentyKilobytesKeepsEveryByte) {
  std::string text;
  for (int line = 0; text.size() < 20 * 1024 - 40; ++line)
    text += "line " + std::to_string(line) + " of the capture, with its own number\r\n";
  text += "END-OF-TEXT\r\n";
  drive_.write("text.txt", text);
  prepare("pipe:head -c 3 >/dev/null; cat text.txt; exec cat >/dev/null", k9600);
  start();
  ASSERT_TRUE(dial_preset_one()) << screen();
  // The modem's CONNECT is shown before the capture starts.
  ASSERT_TRUE(shows("CONNECT", 5)) << screen();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  keys({"F3"});
  ASSERT_TRUE(shows("File to recv:", 5)) << screen();
  type_slowly("cap.txt");
  keys({"Enter"});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  type_slowly("go");
  keys({"Enter"});
  // 20 KB at 960 bytes a second.
  ASSERT_TRUE(shows("END-OF-TEXT", 60)) << screen();
  keys({"F3"});
  const std::filesystem::path captured = drive_.path() / "CAP.TXT";
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  while (read_all(captured).size() < text.size() && Clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(read_all(captured), text);
}

}  // namespace
}  // namespace e2e
