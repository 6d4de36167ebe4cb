// File transfers on the real dwpc in a terminal of 80x25, where no status
// line shows and the transfer's progress and result are in the box over the
// screen: KTMODEM on line through the Hayes modem to lrzsz on pipes, the
// dialogue's keys typed, the ZMODEM question answered, a cancel.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "bench/bench_drive.h"
#include "tmux_desk.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;

// Makes the same bytes for the same size on each call, starting 3, 64, 125. The i / 251 term
// shifts the sequence so that it does not simply repeat after 256 bytes: byte 0 is 3 and byte 256
// is 4, so a block that is lost or swapped shows in a comparison.
std::string file_bytes(std::size_t size) {
  std::string s;
  for (std::size_t i = 0; i < size; ++i)
    s.push_back(static_cast<char>((i * 61 + i / 251 + 3) & 0xFF));
  return s;
}

// A file that cannot be opened reads as an empty string, so polling loops may call this before the
// file exists.
std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool lrzsz_installed() { return !find_tool("sz").empty() && !find_tool("rz").empty(); }

// Tests call prepare() first, since it writes the files the machine reads at boot, then
// go_online(), which itself calls start(). Files the far end offers must be in far/ before the
// call is made.
class TransferDesk : public TmuxDesk {
 protected:
  // KTMODEM resident, its preset 1 calling the far end's `script` at 9600 baud.
  void prepare(const std::string& script) {
    if (!lrzsz_installed()) GTEST_SKIP() << "lrzsz is not installed";
    ASSERT_TRUE(bench::write_suite_with_ktmodem(
        drive_.path(), "transfer_tmux_test", [](modem::KtModemData& d) {
          // The number has to match the first field of the phonebook.txt line written below; that
          // match is what turns dialling preset 1 into running the script.
          d.settings.block.dial.entry_number[1].assign("77");
          d.settings.block.entry_baud[1] = 0xE0;
          d.settings.block.entry_parity[1] = 0x03;
          d.settings.block.entry_screen[1] = 0;
        }));
    fs::create_directories(drive_.path() / "far");
    // KTMODEM is loaded at boot, before the prompt appears, so go_online() can call it up with
    // ALT-M.
    std::ofstream(drive_.path() / "AUTOEXEC.BAT") << "@ECHO OFF\r\nKTMODEM\r\n";
    // The script runs inside far/, so its data.bin and the drive's data.bin are different files,
    // and a transfer really has to move one to the other.
    std::ofstream(drive_.path() / "phonebook.txt") << "77 pipe:cd far && " << script << "\n";
  }
  void go_online() {
    start();
    ASSERT_TRUE(wait_for_text("C>")) << screen();
    keys({"M-m"});
    ASSERT_TRUE(wait_for_text("PHONE")) << screen();
    keys({"F3"});
    ASSERT_TRUE(wait_long("ON-LINE", 20)) << screen();
  }
  // Looks at the screen every 50 ms until the text shows or the deadline passes; for steps that
  // take longer than wait_for_text() is meant for. An empty text is found at the first look.
  bool wait_long(const std::string& text, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      if (screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // The empty file is the signal itself: the script's loop tests only that it exists.
  void let_far_end_go() { std::ofstream(drive_.path() / "far" / "go") << ""; }
  // Removing go after the wait re-arms the gate, so a script may hold several and each needs its
  // own let_far_end_go(). It ends in "; " so that a command can follow directly.
  static constexpr const char* kGate = "while [ ! -e go ]; do sleep 0.01; done; rm go; ";
};

TEST_F(TransferDesk, AReceiveAndASendThroughTheDialogueAndThePcHasTheLineAfter) {
  // The far end sends data.bin, then receives, then gives back what the PC
  // sends in capitals.
  prepare(std::string(kGate) + "sz -b data.bin && " + kGate +
          "rz -b -y && exec stdbuf -o0 tr a-z A-Z");
  // The upload is bytes 100 to 2499 of the pattern, 2400 in all, and so differs from data from its
  // first byte; neither file can pass for the other.
  const std::string data = file_bytes(3000), upload = file_bytes(2500).substr(100);
  std::ofstream(drive_.path() / "far" / "data.bin", std::ios::binary) << data;
  std::ofstream(drive_.path() / "upload.bin", std::ios::binary) << upload;
  go_online();

  keys({"C-]", "r"});
  ASSERT_TRUE(wait_for_text("Receive files into the drive folder")) << screen();
  EXPECT_NE(screen().find("COM1 (carrier)"), std::string::npos) << screen();
  keys({"Enter"});
  // The gate opens only after the dialogue is accepted. An sz that started earlier would bring up
  // the ZMODEM question instead, as in the test of the offered start below.
  let_far_end_go();
  ASSERT_TRUE(wait_long("ZMODEM receive on COM1 complete: 1 file", 30)) << screen();
  // Comparing inside EXPECT_TRUE keeps thousands of binary bytes out of a failure message.
  EXPECT_TRUE(read_all(drive_.path() / "data.bin") == data);
  keys({"Space"});
  ASSERT_TRUE(wait_for([](const std::string& s) {
    return s.find("complete") == std::string::npos;
  })) << screen();

  keys({"C-]", "s"});
  ASSERT_TRUE(wait_for_text("Send files from the drive folder")) << screen();
  // With -l tmux sends the characters as they are instead of looking the word up as a key name.
  // Tab then completes "up" to upload.bin.
  tmux({"send-keys", "-t", "desk", "-l", "up"});
  keys({"Tab"});
  ASSERT_TRUE(wait_for_text("upload.bin _")) << screen();
  keys({"Enter"});
  let_far_end_go();
  ASSERT_TRUE(wait_long("ZMODEM send on COM1 complete: 1 file", 30)) << screen();
  ASSERT_TRUE(wait_long("", 1));
  keys({"Space"});
  ASSERT_TRUE(wait_for_text("ON-LINE")) << screen();
  // The PC's result can show before rz has finished writing its file, so this allows up to 50 x
  // 100 ms, 5 seconds.
  for (int i = 0; i < 50 && read_all(drive_.path() / "far" / "upload.bin") != upload; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(read_all(drive_.path() / "far" / "upload.bin") == upload)
      << read_all(drive_.path() / "far" / "upload.bin").size() << " bytes of " << upload.size();

  // After rz the script becomes tr, unbuffered so that each answer comes at once. Capitals can
  // only come from the far end; a local echo would show small letters.
  tmux({"send-keys", "-t", "desk", "-l", "echo-me"});
  EXPECT_TRUE(wait_long("ECHO-ME", 10))
      << "the PC's keys reach the far end and its bytes the PC: " << screen();
}

TEST_F(TransferDesk, TheDialogueRefusesANameOutsideTheDriveAndEscClosesIt) {
  prepare("exec cat");
  // The file really exists beside the drive folder, so the refusal is for its place and not for a
  // missing file.
  std::ofstream(drive_.path() / ".." / "outside-transfer.txt") << "x";
  start();
  ASSERT_TRUE(wait_for_text("C>")) << screen();
  keys({"C-]", "s"});
  ASSERT_TRUE(wait_for_text("Send files from the drive folder")) << screen();
  tmux({"send-keys", "-t", "desk", "-l", "../outside-transfer.txt"});
  keys({"Enter"});
  EXPECT_TRUE(wait_for_text("../outside-transfer.txt is outside the drive folder")) << screen();
  keys({"Escape"});
  EXPECT_TRUE(wait_for([](const std::string& s) {
    return s.find("Send files") == std::string::npos;
  })) << screen();
  fs::remove(drive_.path() / ".." / "outside-transfer.txt");
  // The keys are the PC's again.
  type("ver");
  EXPECT_TRUE(wait_for_text("Version 3.30")) << screen();
}

TEST_F(TransferDesk, AZmodemStartIsOfferedAndACancelledReceiveKeepsItsPart) {
  prepare("exec sz -b big.bin");
  // At 9600 baud 200,000 bytes of eight bits need at least 166 seconds, so the cancel below comes
  // in the middle of the file.
  std::ofstream(drive_.path() / "far" / "big.bin", std::ios::binary) << file_bytes(200000);
  go_online();
  ASSERT_TRUE(wait_long("Receive it into the drive folder? (y/n)", 20)) << screen();
  keys({"y"});
  ASSERT_TRUE(wait_long("ZMODEM receive  big.bin", 20)) << screen();
  ASSERT_TRUE(wait_long("B/s", 10)) << "the rate, once a second has passed: " << screen();
  keys({"Escape"});
  // The first ESC only asks for confirmation. Waiting for that prompt makes sure the second is
  // taken as the answer to it.
  ASSERT_TRUE(wait_for_text("ESC again cancels")) << screen();
  keys({"Escape"});
  ASSERT_TRUE(wait_for_text("the unfinished file is kept as big.bin.part")) << screen();
  EXPECT_NE(screen().find("ZMODEM receive on COM1 cancelled"), std::string::npos) << screen();
  EXPECT_TRUE(fs::exists(drive_.path() / "big.bin.part"));
  // The final name must not appear, or a partial file could be taken for a whole one.
  EXPECT_FALSE(fs::exists(drive_.path() / "big.bin"));
  keys({"Space"});
  EXPECT_TRUE(wait_for_text("ON-LINE")) << screen();
}

TEST_F(TransferDesk, ADeclinedZmodemStartGoesToThePc) {
  prepare("exec sz -b big.bin");
  std::ofstream(drive_.path() / "far" / "big.bin", std::ios::binary) << "x";
  go_online();
  ASSERT_TRUE(wait_long("Receive it into the drive folder? (y/n)", 20)) << screen();
  keys({"n"});
  // sz opens with a ZMODEM hex header, which begins with two asterisks; seeing them on the PC's
  // screen shows that declining passes the bytes on.
  EXPECT_TRUE(wait_for_text("**")) << "KTMODEM shows what sz sent: " << screen();
  EXPECT_FALSE(fs::exists(drive_.path() / "big.bin"));
}

// On --com1 pty:LINK, as on a serial line: the field's programs on the link,
// started before the desk's side as a user starts them. sz there flushes its
// terminal as it ends, which loses its closing "OO" more often than not: the
// desk's rz ends when the far end hangs up, well before its own time-outs.
struct PtyStep {
  std::vector<std::string> keys;  // tmux's key names
  std::string text;               // then typed as it is
  std::string shows;              // then waited for
};

// The tool is only looked up to decide on a skip; the peer is the command that runs. The name
// becomes the last part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct PtyTransfer {
  const char* name;
  const char* tool;
  const char* peer;  // run in far/ on the link
  bool send;         // the drive's data.bin goes to far/; else far/data.bin comes
  std::vector<PtyStep> steps;
  const char* result;
};

// TransferDesk is already a gtest fixture, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base.
class PtyTransferDesk : public TransferDesk, public ::testing::WithParamInterface<PtyTransfer> {};

TEST_P(PtyTransferDesk, AgainstTheProgramOnTheLinkAndThePcTakesKeysAfter) {
  const PtyTransfer& c = GetParam();
  if (find_tool(c.tool).empty()) GTEST_SKIP() << c.tool << " is not installed";
  const fs::path link = sockets_.path() / "com1";
  fs::create_directories(drive_.path() / "far");
  const std::string data = file_bytes(2000);
  const fs::path from = c.send ? drive_.path() / "data.bin" : drive_.path() / "far" / "data.bin";
  const fs::path to = c.send ? drive_.path() / "far" / "data.bin" : drive_.path() / "data.bin";
  std::ofstream(from, std::ios::binary) << data;
  start("--com1 pty:" + link.string());
  ASSERT_TRUE(wait_for_text("C>")) << screen();
  // The peer's shell opens the link for its input and would fail if it were not there yet; this
  // waits up to 100 x 20 ms, 2 seconds.
  for (int i = 0; i < 100 && !fs::exists(link); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(fs::exists(link));
  // The peer runs in its own thread while this one types the keys. Its limit of 40 seconds bounds
  // the join() below even when the transfer never ends.
  std::thread peer([&] {
    run_process({"/bin/sh", "-c",
                 std::string("cd far && exec timeout 40 ") + c.peer + " <" + link.string() + " >" +
                     link.string()},
                "", drive_.path());
  });
  // An empty member of a step is skipped. A missing text is reported with EXPECT, not ASSERT,
  // because returning here would destroy a thread not yet joined and end the whole test program.
  for (const PtyStep& step : c.steps) {
    if (!step.keys.empty()) keys(step.keys);
    if (!step.text.empty()) tmux({"send-keys", "-t", "desk", "-l", step.text});
    if (!step.shows.empty()) {
      EXPECT_TRUE(wait_long(step.shows, 20)) << screen();
    }
  }
  // The outcome is kept until after join() for the same reason, and only then asserted.
  const bool done = wait_long(c.result, 20);
  peer.join();
  ASSERT_TRUE(done) << screen();
  EXPECT_TRUE(read_all(to) == data);
  keys({"Space"});
  ASSERT_TRUE(wait_for([](const std::string& s) {
    return s.find("complete") == std::string::npos;
  })) << screen();
  type("ver");
  EXPECT_TRUE(wait_for_text("Version 3.30")) << screen();
}

// ZMODEM is what the dialogue starts with, so only the Kermit case moves to the protocol and
// changes it, waiting for "< Kermit >" before Enter.
INSTANTIATE_TEST_SUITE_P(
    Pty, PtyTransferDesk,
    ::testing::Values(PtyTransfer{"ZmodemReceive",
                                  "sz",
                                  "sz -b data.bin",
                                  false,
                                  {{{"C-]", "r"}, "", "Receive files into the drive folder"},
                                   {{"Enter"}, "", ""}},
                                  "ZMODEM receive on COM1 complete: 1 file"},
                      PtyTransfer{"ZmodemSend",
                                  "rz",
                                  "rz -b -y",
                                  true,
                                  {{{"C-]", "s"}, "", "Send files from the drive folder"},
                                   {{}, "data.bin", "data.bin_"},
                                   {{"Enter"}, "", ""}},
                                  "ZMODEM send on COM1 complete: 1 file"},
                      PtyTransfer{"KermitReceive",
                                  "gkermit",
                                  "gkermit -i -q -s data.bin",
                                  false,
                                  {{{"C-]", "r"}, "", "Receive files into the drive folder"},
                                   {{"Down", "Left"}, "", "< Kermit >"},
                                   {{"Enter"}, "", ""}},
                                  "Kermit receive on COM1 complete: 1 file"}),
    [](const ::testing::TestParamInfo<PtyTransfer>& p) { return std::string(p.param.name); });

TEST_F(TmuxDesk, CtrlBracketBSendsABreakOnTheLine) {
  const std::filesystem::path log = drive_.path() / "session.log";
  start("--com1 loopback --log " + log.string());
  ASSERT_TRUE(wait_for_text("C>")) << screen();
  keys({"C-]", "b"});
  bool seen = false;
  // Polls the log for up to 2 seconds and wants both lines, so a break that starts but does not
  // end fails.
  for (int i = 0; i < 100 && !seen; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::string text = read_all(log);
    seen = text.find("COM1 break on") != std::string::npos &&
           text.find("COM1 break off") != std::string::npos;
  }
  EXPECT_TRUE(seen) << read_all(log);
  type("ver");
  EXPECT_TRUE(wait_for_text("Version 3.30")) << "no key reached the PC before: " << screen();
  // Checked last: once ver has answered, a stray b typed before it would have reached the prompt,
  // so its absence means something.
  EXPECT_EQ(screen().find("C>b"), std::string::npos) << screen();
}

}  // namespace
}  // namespace e2e
