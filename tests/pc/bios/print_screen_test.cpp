// Print screen appends the screen to a host file that a far end can reach (the
// terminal's print-screen sequences), so the file is opened with care.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "pc/boot.h"
#include "pc/machine.h"

namespace pc_test {
namespace {

namespace fs = std::filesystem;
using pc::Machine;
using pc::MachineConfig;
using pc::Registers;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class PrintScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("dw_print_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Presses print screen once on a machine printing to `file`; the status byte.
  std::uint8_t print(const fs::path& file, std::uint64_t limit_bytes = 1024 * 1024) {
    MachineConfig c;
    c.print_file = file;
    c.print_limit_bytes = limit_bytes;
    machine_ = std::make_unique<Machine>(c);
    pc::boot(*machine_);
    machine_->memory().write16(0xB8000, 0x0741);
    Registers r;
    machine_->interrupt(0x05, r);
    return machine_->memory().read8(0x500);
  }

  fs::path dir_;
  std::unique_ptr<Machine> machine_;
};

TEST_F(PrintScreenTest, ALinkNamedLikeThePrintFileIsNotFollowed) {
  fs::path target = dir_ / "victim.txt";
  { std::ofstream(target) << "keep"; }
  fs::create_symlink(target, dir_ / "PRINTER.OUT");
  EXPECT_EQ(print(dir_ / "PRINTER.OUT"), 0xFF);
  EXPECT_EQ(slurp(target), "keep");
  ASSERT_EQ(machine_->notices().size(), 1u);
}

TEST_F(PrintScreenTest, AFifoNamedLikeThePrintFileNeitherBlocksNorIsWritten) {
  fs::path fifo = dir_ / "PRINTER.OUT";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(print(fifo), 0xFF);  // returns at all: no reader would block a plain open
  EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST_F(PrintScreenTest, TheFileStopsGrowingAtTheLimitAndSaysSoOnce) {
  fs::path file = dir_ / "PRINTER.OUT";
  const std::size_t page = 25 * 2 + 1;  // "A", then 25 line ends, blanks trimmed
  EXPECT_EQ(print(file, 3 * page), 0);
  Registers r;
  machine_->interrupt(0x05, r);
  machine_->interrupt(0x05, r);
  EXPECT_EQ(machine_->memory().read8(0x500), 0);
  for (int i = 0; i < 5; ++i) machine_->interrupt(0x05, r);
  EXPECT_EQ(machine_->memory().read8(0x500), 0xFF);
  EXPECT_EQ(fs::file_size(file), 3 * page);
  EXPECT_EQ(machine_->notices().size(), 1u);
}

TEST_F(PrintScreenTest, AFileOutsideTheDriveChosenByTheUserIsWritten) {
  fs::path file = dir_ / "elsewhere" / "print.txt";
  fs::create_directories(file.parent_path());
  EXPECT_EQ(print(file), 0);
  EXPECT_EQ(slurp(file).substr(0, 3), "A\r\n");
}

}  // namespace
}  // namespace pc_test
