// Transfers onto a drive that fails: full, write-protected (its folder read
// only), or refusing the file. Each says so until a key, keeps what was
// written, and leaves on-line mode and the application running; a
// write-protected drive asks in the critical-error box first.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "tests/ktmodem/transfer/transfer_desk.h"

namespace {

using namespace transfertest;
namespace fs = std::filesystem;

constexpr const char* kGoOn = "F1 for Help.  F8 to PAUSE.   F9 to EXIT.";

class QuietPeer : public PeerLine {
 protected:
  void byte_from_pc(std::uint8_t, Nanos) override {}
};

class DiskErrors : public ::testing::Test {
 protected:
  ~DiskErrors() override { read_only(false); }

  void read_only(bool on) {
    std::error_code ec;
    fs::permissions(t.k.d.drive(),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    on ? fs::perm_options::remove : fs::perm_options::add, ec);
  }
  void receive(const std::string& bytes) {
    peer.reply(t.k.machine().now(), bytes);
    ASSERT_TRUE(t.run_until([&] { return peer.pending() == 0; }, 10 * kSecond));
    t.run(200 * kMillisecond);
  }
  bool box_says(std::string_view text) {
    return t.k.text(9, 27, 16) == "Disk error on C:" && t.k.text(10, 28, 23) == text;
  }
  // A capture of `data` whose drive becomes write-protected after 600 bytes,
  // until the box asks.
  void capture_until_write_protected(const std::string& data) {
    t.command("F3", "cap.txt");
    receive(data.substr(0, 600));
    read_only(true);
    receive(data.substr(600));
    ASSERT_TRUE(box_says("Disk is write protected")) << t.k.d.screen();
  }
  // The pop-up still takes keys, and after F9 the shell runs commands.
  void application_alive() {
    t.k.key("F9");
    t.k.d.type("echo alive\r");
    EXPECT_NE(t.k.d.screen().find("\nalive\n"), std::string::npos) << t.k.d.screen();
    EXPECT_FALSE(t.k.machine().stopped());
  }

  QuietPeer peer;
  TransferDesk t{peer};
};

TEST_F(DiskErrors, ACaptureOntoAFullDriveSaysSoAndKeepsWhatWasWritten) {
  t.command("F3", "cap.txt");
  ASSERT_EQ(t.k.online().transfer_state, 1);
  const std::string data = test_bytes(1300);
  receive(data.substr(0, 600));  // the first 512 bytes are on the disk
  t.files().inject_host_error(2, ENOSPC, 1);
  receive(data.substr(600));
  EXPECT_EQ(t.status(), "Disk full, capture ended.  Press any key.");
  EXPECT_TRUE(same_bytes(t.k.d.read_file("CAP.TXT"), data.substr(0, 512)));
  t.k.key("ENTER");
  EXPECT_TRUE(t.idle());
  EXPECT_EQ(t.status(), kGoOn);
  application_alive();
}

// A drive that fills while F3 ends the capture: the last bytes do not fit.
TEST_F(DiskErrors, StoppingACaptureOnAFullDriveSaysSo) {
  t.command("F3", "cap.txt");
  receive("some bytes");
  t.files().inject_host_error(2, ENOSPC, 1);
  t.k.key("F3", 300 * kMillisecond);  // after the beep
  EXPECT_EQ(t.status(), "Disk full, capture ended.  Press any key.");
  t.k.key("ENTER");
  EXPECT_TRUE(t.idle());
  EXPECT_EQ(t.k.d.read_file("CAP.TXT"), "");
}

// The box asks, R asks again, A gives up: the capture is not started and the
// message line says why.
TEST_F(DiskErrors, ACaptureOntoAReadOnlyDriveShowsTheBoxThenSaysTheFileCannotBeMade) {
  read_only(true);
  t.k.key("F3");
  t.k.type("cap.txt");
  t.k.key("ENTER");
  ASSERT_TRUE(box_says("Disk is write protected")) << t.k.d.screen();
  EXPECT_EQ(t.k.text(12, 27, 23), "    Retry or Abort ?   ");
  t.k.key("R");
  EXPECT_TRUE(box_says("Disk is write protected")) << "asked again";
  t.k.key("A", 300 * kMillisecond);
  EXPECT_NE(t.k.text(9, 27, 16), "Disk error on C:") << "the box is gone";
  EXPECT_EQ(t.status(), "Cannot create the file.  Press any key.");
  EXPECT_TRUE(t.idle());
  t.k.key("ENTER");
  EXPECT_EQ(t.status(), kGoOn);
  EXPECT_FALSE(t.k.d.file_exists("CAP.TXT"));
  application_alive();
}

// The drive becomes write-protected in the middle: R retries the write once
// the drive is writable again, and nothing is lost.
TEST_F(DiskErrors, RetryAfterTheDriveIsWritableAgainLosesNothing) {
  const std::string data = test_bytes(1100);
  ASSERT_NO_FATAL_FAILURE(capture_until_write_protected(data));
  read_only(false);
  t.k.key("R");
  EXPECT_EQ(t.k.online().transfer_state, 1);
  t.k.key("F3");
  EXPECT_TRUE(t.idle());
  EXPECT_TRUE(same_bytes(t.k.d.read_file("CAP.TXT"), data));
}

TEST_F(DiskErrors, AbortOnAWriteProtectedDriveEndsTheCaptureWithWhatWasWritten) {
  const std::string data = test_bytes(1100);
  ASSERT_NO_FATAL_FAILURE(capture_until_write_protected(data));
  t.k.key("A", 300 * kMillisecond);
  EXPECT_EQ(t.status(), "Disk error, capture ended.  Press any key.");
  t.k.key("ENTER");
  EXPECT_TRUE(t.idle());
  read_only(false);
  EXPECT_TRUE(same_bytes(t.k.d.read_file("CAP.TXT"), data.substr(0, 512)));
  application_alive();
}

// A failing disk (EIO) on a read during a text send: the box, then the send
// ends with a message.
TEST_F(DiskErrors, AReadFaultDuringATextSendAsksThenEndsTheSend) {
  t.k.d.write_file("SEND.TXT", std::string(2000, 's'));
  t.command("F2", "send.txt");
  ASSERT_EQ(t.k.online().transfer_state, 2);
  t.files().inject_host_error(2, EIO, 100);
  ASSERT_TRUE(t.run_until([&] { return t.k.text(9, 27, 16) == "Disk error on C:"; }, 10 * kSecond));
  EXPECT_EQ(t.k.text(10, 28, 23), "Disk error or bad disk ");
  t.k.key("A");
  EXPECT_EQ(t.status(), "Disk error, send ended.  Press any key.");
  t.k.key("ENTER");
  EXPECT_TRUE(t.idle());
  t.files().clear_faults();
}

TEST_F(DiskErrors, AnXmodemReceiveWhoseFileCannotBeMadeSaysSo) {
  read_only(true);
  t.command("F3", "got.bin=x");
  t.k.key("F3");
  ASSERT_TRUE(box_says("Disk is write protected"));
  t.k.key("A", 300 * kMillisecond);
  EXPECT_EQ(t.status(), "Cannot create the file.  Press any key.");
  t.k.key("ENTER");
  EXPECT_TRUE(t.idle());
  EXPECT_EQ(t.status(), kGoOn);
}

}  // namespace
