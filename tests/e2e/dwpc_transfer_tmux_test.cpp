// Transfers in the real dwpc at 80x25: a capture onto a drive folder nobody
// may write (a write-protected disk, whose critical-error box takes R and A),
// onto a full disk (a file size limit on dwpc, which needs no privileges), and
// the ways out of marking and of the file-name prompt. The far end is the
// demo's shell; the application, the DOS prompt, goes on.
#include <sys/stat.h>

#include <filesystem>

#include "demo_support.h"
#include "tmux_desk.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

class TransferTmuxDesk : public TmuxDesk {
 protected:
  void SetUp() override {
    TmuxDesk::SetUp();
    if (IsSkipped()) return;
    // The demo: preset 1 calls a shell on this computer at 1200 baud.
    const ProcessResult made = make_demo(build_.path());
    ASSERT_EQ(made.status, 0) << made.out << made.err;
    for (const auto& file : fs::directory_iterator(build_.path() / "demo"))
      fs::copy_file(file.path(), drive_.path() / file.path().filename(),
                    fs::copy_options::overwrite_existing);
  }
  void TearDown() override {
    read_only(false);
    TmuxDesk::TearDown();
  }
  TempFolder build_;

  void read_only(bool on) {
    std::error_code ec;
    fs::permissions(drive_.path(),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    on ? fs::perm_options::remove : fs::perm_options::add, ec);
  }
  void call_the_shell() {
    ASSERT_TRUE(wait_for_text("C>")) << screen();
    keys({"M-m"});
    ASSERT_TRUE(wait_for_text("555-0100")) << screen();
    keys({"F3"});
    bool online = false;
    for (int tries = 0; tries < 4 && !online; ++tries) online = wait_for_text("ON-LINE");
    ASSERT_TRUE(online) << screen();
    ASSERT_TRUE(wait_for([](const std::string& s) {
      return s.find("║$ ") != std::string::npos || s.find("║# ") != std::string::npos;
    })) << screen();
  }
  void capture(const std::string& name) {
    keys({"F3"});
    ASSERT_TRUE(wait_for_text("File to recv:")) << screen();
    type(name);
  }
  // F9 hangs up and gives the prompt back, which still runs commands.
  void prompt_runs() {
    keys({"F9"});
    ASSERT_TRUE(wait_for([](const std::string& s) {
      return s.find("ON-LINE") == std::string::npos;
    })) << screen();
    type("echo still alive");
    EXPECT_TRUE(wait_for_text("\nstill alive")) << screen();
  }
};

TEST_F(TransferTmuxDesk, AReadOnlyDriveShowsTheBoxWhereRRetriesAndAGivesUp) {
  start();
  ASSERT_NO_FATAL_FAILURE(call_the_shell());
  read_only(true);
  ASSERT_NO_FATAL_FAILURE(capture("cap.txt"));
  ASSERT_TRUE(wait_for_text("Disk error on C:")) << screen();
  EXPECT_NE(screen().find("Disk is write protected"), std::string::npos) << screen();
  EXPECT_NE(screen().find("Retry or Abort ?"), std::string::npos) << screen();
  keys({"r"});  // still write-protected: the box asks again
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_NE(screen().find("Disk is write protected"), std::string::npos) << screen();
  keys({"a"});
  ASSERT_TRUE(wait_for_text("Cannot create the file.  Press any key.")) << screen();
  EXPECT_EQ(screen().find("Disk error on C:"), std::string::npos) << screen();
  keys({"Enter"});
  ASSERT_TRUE(wait_for_text("F1 for Help.  F8 to PAUSE.   F9 to EXIT.")) << screen();
  EXPECT_FALSE(fs::exists(drive_.path() / "CAP.TXT"));

  // Once the folder may be written, R makes the file and the capture runs.
  ASSERT_NO_FATAL_FAILURE(capture("cap.txt"));
  ASSERT_TRUE(wait_for_text("Disk is write protected")) << screen();
  read_only(false);
  keys({"r"});
  ASSERT_TRUE(wait_for_text("F1 for Help.  F8 to PAUSE.   F9 to EXIT.")) << screen();
  type("echo captured");
  ASSERT_TRUE(wait_for_text("║captured")) << screen();
  keys({"F3"});
  EXPECT_TRUE(wait_for([&](const std::string&) {
    std::ifstream in(drive_.path() / "CAP.TXT");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.find("captured") != std::string::npos;
  }));
  ASSERT_NO_FATAL_FAILURE(prompt_runs());
}

TEST_F(TransferTmuxDesk, AFullDiskEndsTheCaptureSayingSoAndKeepsWhatWasWritten) {
  // Files of dwpc's may not pass 512 bytes (one block): a disk that is full
  // after the capture's first chunk. SIGXFSZ is ignored, so writes past it
  // are short (EFBIG), as on a full disk.
  start("", "C.UTF-8", "", 25, "trap '' XFSZ; ulimit -f 1; ");
  ASSERT_NO_FATAL_FAILURE(call_the_shell());
  ASSERT_NO_FATAL_FAILURE(capture("cap.txt"));
  ASSERT_TRUE(wait_for_text("F1 for Help.  F8 to PAUSE.   F9 to EXIT.")) << screen();
  // 1200 baud: the second chunk is full after some nine seconds.
  type("head -c 1200 /dev/zero | tr '\\000' x; echo");
  bool full = false;
  for (int tries = 0; tries < 4 && !full; ++tries)
    full = wait_for_text("Disk full, capture ended.  Press any key.");
  ASSERT_TRUE(full) << screen();
  EXPECT_EQ(fs::file_size(drive_.path() / "CAP.TXT"), 512u) << "the first chunk is kept";
  keys({"Enter"});
  ASSERT_TRUE(wait_for_text("F1 for Help.  F8 to PAUSE.   F9 to EXIT.")) << screen();
  ASSERT_NO_FATAL_FAILURE(prompt_runs());
}

// Two ways out that give nothing away: ALT-F with nothing marked beeps and
// marking goes on (no stale bytes are typed into the prompt), and ESC at the
// file name gives the prompt up.
TEST_F(TransferTmuxDesk, AltFWithNothingMarkedBeepsAndEscLeavesTheFileNamePrompt) {
  start();
  ASSERT_NO_FATAL_FAILURE(call_the_shell());
  ASSERT_EQ(pane("#{window_bell_flag}"), "0\n");
  keys({"F7"});
  ASSERT_TRUE(wait_for_text("MARKING")) << screen();
  keys({"M-f"});
  EXPECT_TRUE(wait_for_pane("#{window_bell_flag}", "1"));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_NE(screen().find("MARKING"), std::string::npos) << "still marking: " << screen();
  keys({"Escape"});
  ASSERT_TRUE(wait_for_text("ON-LINE")) << screen();

  keys({"F3"});
  ASSERT_TRUE(wait_for_text("File to recv:")) << screen();
  keys({"-l", "gone.txt"});
  ASSERT_TRUE(wait_for_text("gone.txt")) << screen();
  keys({"Escape"});
  ASSERT_TRUE(wait_for_text("F1 for Help.  F8 to PAUSE.   F9 to EXIT.")) << screen();
  EXPECT_FALSE(fs::exists(drive_.path() / "GONE.TXT"));
  EXPECT_FALSE(fs::exists(drive_.path() / "gone.txt"));
  ASSERT_NO_FATAL_FAILURE(prompt_runs());
}

}  // namespace
}  // namespace e2e
