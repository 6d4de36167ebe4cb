// `dwvsetup` from a Linux shell: the dialogue full screen in a real terminal
// (tmux, 80x25) on the current folder. Real time is unavoidable here; every
// wait polls the pane with a bounded deadline.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "e2e_support.h"
#include "tmux_pane.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// A file that cannot be opened gives an empty string, not an exception.
std::string read_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class DwvsetupInTmux : public TmuxPane {
 protected:
  // Runs the command in the folder on an 80x25 pane; its exit status is echoed after it.
  void start(const std::string& program) {
    new_session("TERM=screen " + program + "; echo dwvsetup exit status $?; exec sleep 60", 25,
                "C.UTF-8", folder_.path().string());
  }
  static std::string dwvsetup() {
    return (std::filesystem::path(dwpc_binary()).parent_path() / "dwvsetup").string();
  }

  TempFolder folder_;
};

TEST_F(DwvsetupInTmux, ReturnThroughoutInAFolderWithoutConfigWritesAFirstRunsFile) {
  start(dwvsetup());
  ASSERT_TRUE(wait_for_text("DIALWAVE SETUP")) << screen();
  ASSERT_TRUE(wait_for_text("Press any key to continue.")) << screen();

  // The opening key and every answer up to the closing screen, then its key.
  keys(std::vector<std::string>(40, "Enter"));
  ASSERT_TRUE(wait_for_text("Data Terminal Ready    --   FALSE")) << screen();
  keys({"Enter"});
  ASSERT_TRUE(wait_for_text("dwvsetup exit status 0")) << screen();
  EXPECT_NE(
      screen().find("Phone Dialer and DialWave configuration setup complete.\nCONFIG.DWV created.\n"
                    "dwvsetup exit status 0"),
      std::string::npos)
      << "the closing words stay in the terminal\n"
      << screen();

  const std::filesystem::path fixture =
      std::filesystem::path(__FILE__).parent_path().parent_path() / "setup" / "fixtures" /
      "first_run.dwv";
  EXPECT_EQ(read_bytes(folder_.path() / "CONFIG.DWV"), read_bytes(fixture));
}

// The general block of a first run: what RETURN throughout the general questions writes.
std::string first_run_general() {
  const std::string lines[] = {
      "COMM PORT :            1", "MODEM TYPE :           HAYES", "TOUCH TONE :           Y",
      "PBX :                  ",  "ACCESS :               ",      "USER :                 ",
      "PBX DELAY :            1", "LD DELAY :             15 ",   "FOREGROUND :           7 ",
      "BACKGROUND :           0 "};
  std::string file;
  for (const std::string& line : lines) file += line + "\r\n";
  return file + '\x1A';
}

// Through the link and as `dwpc run dwvsetup` alike.
class DwvsetupCommandInTmux : public DwvsetupInTmux, public ::testing::WithParamInterface<bool> {};

TEST_P(DwvsetupCommandInTmux, AReadOnlyConfigIsReportedLeftAsItWasAndTheExitStatusIs1) {
  const std::filesystem::path config = folder_.path() / "config.dwv";
  const std::string previous = "PBX :                  9\r\n\x1A";
  std::ofstream(config, std::ios::binary) << previous;
  std::filesystem::permissions(config, std::filesystem::perms::owner_read);
  start(GetParam() ? dwvsetup() : dwpc_binary() + " run dwvsetup");
  ASSERT_TRUE(wait_for_text("Press any key to continue.")) << screen();
  // The opening key, the serial port, touch tone, PBX (Y and its sequence 9,
  // its delay), long distance and the review; no voice, no modem presets.
  keys({"Space", "Enter", "Enter", "Enter", "Enter", "Enter", "Enter", "Enter", "n", "n"});
  ASSERT_TRUE(wait_for_text("dwvsetup exit status 1")) << screen();
  EXPECT_NE(screen().find("Phone Dialer and DialWave configuration setup not complete.\n"
                          "CONFIG.DWV could not be replaced; the new setup is in CONFIG.$$$.\n"
                          "dwvsetup exit status 1"),
            std::string::npos)
      << screen();
  EXPECT_EQ(screen().find("CONFIG.DWV created."), std::string::npos);
  EXPECT_EQ(read_bytes(config), previous);
}

INSTANTIATE_TEST_SUITE_P(LinkAndRun, DwvsetupCommandInTmux, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& p) {
                           return std::string(p.param ? "Link" : "DwpcRun");
                         });

TEST_F(DwvsetupInTmux, QuittingAtTheVoiceQuestionLeavesTheOldConfigAsItWas) {
  const std::filesystem::path config = folder_.path() / "config.dwv";
  const std::string previous = first_run_general().substr(0, first_run_general().size() - 1) +
                               "PHONE1 :               555-1234\r\n\x1A";
  std::ofstream(config, std::ios::binary) << previous;
  start(dwpc_binary() + " run dwvsetup");
  ASSERT_TRUE(wait_for_text("Press any key to continue.")) << screen();
  keys({"Space", "Enter", "Enter", "Enter", "Enter", "Enter"});
  ASSERT_TRUE(wait_for_text("Do you want to specify three frequently called numbers")) << screen();
  keys({"C-]", "q"});
  ASSERT_TRUE(wait_for_text("dwvsetup exit status 130")) << screen();
  EXPECT_EQ(read_bytes(config), previous) << "the voice presets of the old file are still there";
}

}  // namespace
}  // namespace e2e
