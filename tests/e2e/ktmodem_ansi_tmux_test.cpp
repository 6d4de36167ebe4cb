// KTMODEM's ANSI terminal on the real dwpc in tmux, set up the way a user sets
// it up (config.dwv carried into KTMODEM.EXE by modemcfg): vim on a Linux far
// end scrolls as on an xterm, the view switch keeps the remote's screen, and a
// bulletin board's code page 437 banner shows its glyphs and colours.
#include <filesystem>
#include <string>

#include "tmux_desk.h"

namespace e2e {
namespace {

std::string config_line(std::string key, const std::string& value) {
  key.resize(23, ' ');
  return key + value + "\r\n";
}

class AnsiTmuxDesk : public TmuxDesk {
 protected:
  // Presets 1 and 2 on ANSI at 9600 baud in the full screen, carried into
  // KTMODEM.EXE by modemcfg; the phone book reaches the far ends given.
  void set_up(const std::string& first, const std::string& second) {
    drive_.write("config.dwv",
                 config_line("MODEM1 NAME :", "VIM") + config_line("MODEM1 :", "555-0150") +
                     config_line("MODEM1 BAUD :", "9600") + config_line("MODEM1 SCREEN :", "FULL") +
                     config_line("MODEM1 TERMINAL :", "ANSI") +
                     config_line("MODEM2 NAME :", "BBS") + config_line("MODEM2 :", "555-0151") +
                     config_line("MODEM2 BAUD :", "9600") + config_line("MODEM2 SCREEN :", "FULL") +
                     config_line("MODEM2 TERMINAL :", "ANSI"));
    const ProcessResult configured =
        run_process({dwpc_binary(), "run", "MODEMCFG"}, "", drive_.path());
    ASSERT_EQ(configured.status, 0) << configured.out << configured.err;
    drive_.write("AUTOEXEC.BAT", "@ECHO OFF\r\nKTMODEM\r\n");
    drive_.write("phonebook.txt", "555-0150  exec:" + first + "\n555-0151  exec:" + second + "\n");
    start();
    ASSERT_TRUE(wait_for_text("C>")) << screen();
  }

  // The preset's key on the main screen, then on line.
  void call(const std::string& key, const std::string& shown) {
    keys({"M-m"});
    ASSERT_TRUE(wait_for_text("PHONE NUMBER")) << screen();
    keys({key});
    bool there = false;
    for (int tries = 0; tries < 6 && !there; ++tries) there = wait_for_text(shown);
    ASSERT_TRUE(there) << screen();
  }

  std::vector<std::string> rows() {
    std::vector<std::string> out;
    std::istringstream in(screen());
    for (std::string row; std::getline(in, row);)
      out.push_back(row.substr(0, row.find_last_not_of(' ') + 1));
    return out;
  }
};

TEST_F(AnsiTmuxDesk, VimScrollsAsOnAnXtermAndTheViewSwitchKeepsItsScreen) {
  if (find_tool("vim").empty()) GTEST_SKIP() << "vim is not installed";
  std::string text;
  for (int i = 1; i <= 200; ++i) text += "line " + std::to_string(i) + "\n";
  drive_.write("lines.txt", text);
  // The far end starts vim when asked, without a viminfo file (a vim hung up
  // leaves a temporary one behind). XON/XOFF goes off first, as for any
  // program that reads CTRL-Q (vim's visual block); the XON sent as the call
  // began goes to the line the script reads.
  drive_.write("vim.sh",
               "stty -echo\necho ready\nread line\nexec env TERM=vt100 vim -u NONE -N -i NONE " +
                   (drive_.path() / "lines.txt").string() + "\n");
  set_up("sh " + (drive_.path() / "vim.sh").string(), "true");
  call("F3", "ready");
  keys({"F4"});
  ASSERT_TRUE(wait_for_text("XON/XOFF: ON")) << screen();
  keys({"F6"});
  ASSERT_TRUE(wait_for_text("XON/XOFF: OFF")) << screen();
  keys({"Escape"});
  ASSERT_TRUE(wait_for([](const std::string& s) {
    return s.find("XON/XOFF") == std::string::npos;
  })) << screen();
  type("vim");
  ASSERT_TRUE(wait_for_text("line 23")) << screen();
  for (int i = 0; i < 30; ++i) keys({"j"});
  ASSERT_TRUE(wait_for([](const std::string& s) {
    return s.rfind("line 31\n") != std::string::npos && s.find("line 8\n") == std::string::npos;
  })) << screen();
  std::vector<std::string> shown = rows();
  ASSERT_GE(shown.size(), 25u);
  for (int r = 0; r < 23; ++r)
    EXPECT_EQ(shown[static_cast<std::size_t>(r)], "line " + std::to_string(9 + r)) << r;
  EXPECT_EQ(shown[23].find("line "), std::string::npos) << "vim's message line: " << shown[23];

  // F6, F2 and ESC: the small window shows the rows up to the cursor.
  keys({"F6"});
  ASSERT_TRUE(wait_for_text("ESC to exit")) << screen();
  keys({"F2"});
  keys({"Escape"});
  ASSERT_TRUE(wait_for_text("ON-LINE")) << screen();
  ASSERT_TRUE(wait_for_text("line 31")) << screen();
  for (int n = 26; n <= 30; ++n)
    EXPECT_NE(screen().find("line " + std::to_string(n) + " "), std::string::npos) << n;
  EXPECT_EQ(screen().find("line 25 "), std::string::npos) << screen();

  // And back: vim's whole screen again, and it takes keys.
  keys({"F6"});
  ASSERT_TRUE(wait_for_text("ESC to exit")) << screen();
  keys({"F2"});
  keys({"Escape"});
  ASSERT_TRUE(wait_for([](const std::string& s) { return s.rfind("line 9\n", 0) == 0; }))
      << screen();
  shown = rows();
  for (int r = 0; r < 23; ++r)
    EXPECT_EQ(shown[static_cast<std::size_t>(r)], "line " + std::to_string(9 + r)) << r;
  keys({"G"});
  ASSERT_TRUE(wait_for_text("line 200")) << screen();
  EXPECT_EQ(rows()[22], "line 200") << screen();
  keys({"F9"});
  ASSERT_TRUE(wait_for_text("C>")) << screen();
}

TEST_F(AnsiTmuxDesk, ABulletinBoardsCodePage437BannerShowsItsGlyphsAndColours) {
  std::filesystem::copy_file(
      std::filesystem::path(DIALWAVE_SOURCE_DIR) / "tests/pcterm/fixtures/cp437_art.bin",
      drive_.path() / "banner.bin");
  // The board sends its banner and menu, then answers the choice typed.
  drive_.write("bbs.sh",
               "stty -echo\n"
               "cat " +
                   (drive_.path() / "banner.bin").string() +
                   "\n"
                   "read choice\n"
                   "printf '\\033[15;1H\\033[1;32mYou chose %s\\033[0m' \"$choice\"\n"
                   "sleep 30\n");
  set_up("true", "sh " + (drive_.path() / "bbs.sh").string());
  call("F4", "Command:");
  const std::string s = screen();
  EXPECT_NE(s.find("╔════"), std::string::npos) << s;
  EXPECT_NE(s.find("════╝"), std::string::npos) << s;
  EXPECT_NE(s.find("█▓▒░"), std::string::npos) << s;
  EXPECT_NE(s.find("┌──────"), std::string::npos) << s;
  EXPECT_NE(s.find("─┐"), std::string::npos) << "a line into a corner stays code page 437\n" << s;
  EXPECT_NE(s.find("│ [M] Message areas"), std::string::npos) << s;
  EXPECT_NE(s.find("Café naïve ¢£¥ αßΓπ °±² «»"), std::string::npos) << s;
  const std::string coloured = screen(true);
  StyledChar title, item;
  ASSERT_TRUE(style_of(coloured, "D I A L", &title)) << coloured;
  EXPECT_EQ(title.bg, 4) << "blue background";
  EXPECT_TRUE(title.fg == 15 || (title.fg == 7 && title.bold)) << "bright white: " << title.fg;
  ASSERT_TRUE(style_of(coloured, "[M] Message", &item)) << coloured;
  EXPECT_TRUE(item.fg == 10 || (item.fg == 2 && item.bold)) << "bright green: " << item.fg;
  type("M");
  ASSERT_TRUE(wait_for_text("You chose M")) << screen();
  keys({"F9"});
  ASSERT_TRUE(wait_for_text("C>")) << screen();
}

}  // namespace
}  // namespace e2e
