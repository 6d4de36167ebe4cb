// The host's disk errors as critical errors: a read-only file system or drive
// folder is a write-protected disk, EIO a read or write fault, each raised
// with INT 24h for the drive and retried on Retry; a full file system only
// makes a write short.
#include <cerrno>
#include <filesystem>
#include <fstream>

#include "tests/pc/dos/dos_call_fixture.h"

namespace pc {
namespace {

using namespace dos_test;

constexpr std::uint8_t kWriting = 0x01;
constexpr std::uint8_t kAreaMask = 0x06, kDirectory = 0x04, kData_ = 0x06;

class HostErrors : public DosCallFixture {
 protected:
  HostErrors() : DosCallFixture("dos_host_errors") { boot({3, 30}); }

  void boot(DosVersion version) {
    DosCallFixture::boot(version);
    install_critical_handler();
  }
  void make_folder_read_only(bool read_only) {
    fs::permissions(drive_c_,
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    read_only ? fs::perm_options::remove : fs::perm_options::add);
  }
};

struct HostErrorCase {
  const char* name;
  int host_errno;
  char call;          // c create, w write, r read, o open
  std::uint8_t code;  // DI's low byte; FFh: no critical error
  std::uint8_t area;
};

class HostErrorsRaiseInt24h : public HostErrors,
                              public ::testing::WithParamInterface<HostErrorCase> {};

// The error once, then Retry runs the host call again and it succeeds.
TEST_P(HostErrorsRaiseInt24h, WithTheDriveAndRetryRunsTheCallAgain) {
  const HostErrorCase& c = GetParam();
  std::ofstream(drive_c_ / "OLD.DAT") << "old bytes";
  Registers r = open("OLD.DAT", 2);
  ASSERT_FALSE(r.cf());
  const std::uint16_t h = r.ax;
  files().inject_host_error(2, c.host_errno, 1);
  if (c.code != 0xFF) answers_ = {kRetry};
  switch (c.call) {
    case 'c':
      r = create("NEW.DAT");
      EXPECT_FALSE(r.cf());
      EXPECT_TRUE(fs::exists(drive_c_ / "NEW.DAT"));
      break;
    case 'o':
      r = open("OLD.DAT", 0);
      EXPECT_FALSE(r.cf());
      break;
    case 'w':
      r = write(h, "new");
      EXPECT_FALSE(r.cf());
      EXPECT_EQ(r.ax, c.code == 0xFF ? 0 : 3) << "a full disk writes nothing";
      EXPECT_EQ(read_host(drive_c_ / "OLD.DAT"), c.code == 0xFF ? "old bytes" : "new bytes");
      break;
    case 'r':
      r = read(h, 3);
      EXPECT_FALSE(r.cf());
      EXPECT_EQ(r.ax, 3);
      break;
  }
  if (c.code == 0xFF) {
    EXPECT_TRUE(calls_.empty());
    return;
  }
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].al, 2) << "drive C:";
  EXPECT_EQ(calls_[0].code(), c.code);
  EXPECT_EQ(calls_[0].ah & kAreaMask, c.area);
  EXPECT_EQ((calls_[0].ah & kWriting) != 0, c.call == 'c' || c.call == 'w');
}

INSTANTIATE_TEST_SUITE_P(
    Host, HostErrorsRaiseInt24h,
    ::testing::Values(HostErrorCase{"ReadOnlyFileSystemOnCreate", EROFS, 'c', 0x00, kDirectory},
                      HostErrorCase{"ReadOnlyFileSystemOnWrite", EROFS, 'w', 0x00, kData_},
                      HostErrorCase{"IoErrorOnCreate", EIO, 'c', 0x0A, kDirectory},
                      HostErrorCase{"IoErrorOnOpen", EIO, 'o', 0x0B, kDirectory},
                      HostErrorCase{"IoErrorOnWrite", EIO, 'w', 0x0A, kData_},
                      HostErrorCase{"IoErrorOnRead", EIO, 'r', 0x0B, kData_},
                      HostErrorCase{"FullFileSystemIsAShortWrite", ENOSPC, 'w', 0xFF, 0}),
    [](const auto& test) { return std::string(test.param.name); });

// A drive folder nobody may write is a write-protected disk, for root too:
// creating and writing ask, and Retry succeeds once the folder may be written.
TEST_F(HostErrors, AReadOnlyDriveFolderIsAWriteProtectedDisk) {
  Registers r = create("KEEP.DAT");
  ASSERT_FALSE(r.cf());
  const std::uint16_t h = r.ax;
  ASSERT_EQ(write(h, "kept").ax, 4);
  make_folder_read_only(true);

  answers_ = {kRetry, kFail};
  r = create("NEW.DAT");
  EXPECT_TRUE(r.cf());
  EXPECT_EQ(r.ax, 83);  // fail on INT 24h
  ASSERT_EQ(calls_.size(), 2u) << "asked again after Retry";
  EXPECT_EQ(calls_[1].code(), 0x00);
  EXPECT_FALSE(fs::exists(drive_c_ / "NEW.DAT"));

  answers_ = {kFail};
  r = write(h, "more");
  EXPECT_TRUE(r.cf());
  EXPECT_EQ(read_host(drive_c_ / "KEEP.DAT"), "kept");
  r = read(h, 4);  // reading goes on
  EXPECT_EQ(calls_.size(), 3u);

  // The user makes the disk writable and answers Retry.
  during_ = [&] { make_folder_read_only(false); };
  answers_ = {kRetry};
  r = create("NEW.DAT");
  EXPECT_FALSE(r.cf());
  EXPECT_EQ(calls_.size(), 4u);
  EXPECT_TRUE(fs::exists(drive_c_ / "NEW.DAT"));
}

// DOS 1 programs write through FCBs: the same disk asks the same question.
TEST_F(HostErrors, FcbCreateOnAReadOnlyFolderAsksToo) {
  boot({1, 10});
  make_folder_read_only(true);
  m().memory().write8(FarPtr{kSeg, kFcb}, 0);
  m().memory().write_block(FarPtr{kSeg, kFcb + 1}.linear(), "FCB     DAT", 11);
  answers_ = {kIgnore};  // DOS 1 takes Ignore for the directory as a failure
  Registers r = regs(0x16);
  r.dx = kFcb;
  EXPECT_EQ(int21(r).al(), 0xFF);
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].code(), 0x00);
  EXPECT_EQ(calls_[0].ah & kWriting, kWriting);
  EXPECT_FALSE(fs::exists(drive_c_ / "FCB.DAT"));
}

}  // namespace
}  // namespace pc
