// The guarded file layer inside a pop-up: files by handle (DOS 3.3) and
// through the default FCB (DOS 1.1), one file at a time, and the error box
// that answers disk faults with Retry or Abort and never ends the application.
#include "resident/guarded_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pc/dos/dos_files.h"
#include "tests/resident/test_resident.h"

namespace {

using namespace residenttest;

constexpr std::uint16_t kName = kWorkArea;
constexpr std::uint16_t kOtherName = kWorkArea + 32;
constexpr std::uint16_t kBuffer = kWorkArea + 64;
constexpr std::uint16_t kBufferSize = 512;
constexpr std::uint16_t kBox = kBuffer + kBufferSize;
static_assert(kBox + resident::kErrorBoxSize <= kWorkArea + kWorkAreaSize);

std::string pattern(std::size_t size) {
  std::string s;
  for (std::size_t i = 0; i < size; ++i) s.push_back(static_cast<char>((i * 37 + 11) & 0xFF));
  return s;
}

// TSRTEST resident under an application that reads keys and keeps them; each
// ALT-M runs `body` in the pop-up with the error handler registered.
class FileDesk {
 public:
  using Body = std::function<void(pc::Machine&, std::uint16_t ds)>;

  explicit FileDesk(pc::DosVersion version = {3, 30}) : d({.dos = version, .boot_shell = false}) {
    pop_up_ = [this](pc::Machine& m, std::uint16_t ds) {
      const std::uint16_t cs = pc::FarPtr::from_dword(resident::state(m, ds).resume_point).segment;
      resident::register_error_handler(m, cs, kBox);
      const auto box = resident::initial_error_box();
      m.memory().write_block(pc::FarPtr{ds, kBox}.linear(), box.data(), box.size());
      ds_ = ds;
      if (body_) body_(m, ds);
      resident::return_to_application(m, ds);
    };
    add_test_resident(d, &pop_up_);
    start_application(d, [this](pc::Machine& m) {
      for (;;) application_keys.push_back(key(m, 0x00));
    });
  }

  // Runs `body` in a pop-up until it waits for a key or returns.
  void pop_up(Body body) {
    body_ = std::move(body);
    d.press("ALT-M");
  }

  static void name(pc::Machine& m, std::uint16_t ds, std::uint16_t at, const std::string& text) {
    m.memory().write_block(pc::FarPtr{ds, at}.linear(), text.c_str(), text.size() + 1);
  }
  static int create(pc::Machine& m, std::uint16_t ds, const std::string& text) {
    name(m, ds, kName, text);
    return resident::file_create(m, ds, pc::FarPtr{ds, kName});
  }
  static int open(pc::Machine& m, std::uint16_t ds, const std::string& text) {
    name(m, ds, kName, text);
    return resident::file_open(m, ds, pc::FarPtr{ds, kName});
  }
  static std::int16_t write(pc::Machine& m, std::uint16_t ds, const std::string& bytes) {
    m.memory().write_block(pc::FarPtr{ds, kBuffer}.linear(), bytes.data(), bytes.size());
    return resident::file_write(m, ds, pc::FarPtr{ds, kBuffer},
                                static_cast<std::uint16_t>(bytes.size()));
  }
  // Bytes read, or the failure value as the only element of `out`'s count.
  static std::int16_t read(pc::Machine& m, std::uint16_t ds, std::uint16_t count,
                           std::string& out) {
    const std::int16_t n = resident::file_read(m, ds, pc::FarPtr{ds, kBuffer}, count);
    for (std::int16_t i = 0; i < n; ++i)
      out.push_back(static_cast<char>(m.memory().read8(pc::FarPtr{ds, kBuffer} + i)));
    return n;
  }

  // The box's rows as characters.
  std::string box_row(int r) {
    std::string s;
    for (int c = resident::kErrorBoxLeft; c < resident::kErrorBoxLeft + resident::kErrorBoxColumns;
         ++c)
      s.push_back(static_cast<char>(d.cell(resident::kErrorBoxTop + r, c).character));
    return s;
  }
  bool box_shown() { return box_row(0) == "\xC9" + std::string(28, '\xCD') + "\xBB"; }
  std::string box_text() { return box_row(2).substr(3, 23); }
  std::string box_heading() { return box_row(1).substr(2, 16); }

  pc::DosFiles& files() { return d.dos().files(); }

  desk::Desk d;
  std::vector<std::uint16_t> application_keys;

 private:
  PopUp pop_up_;
  Body body_;
  std::uint16_t ds_ = 0;
};

class GuardedFileOnEachDos : public ::testing::TestWithParam<pc::DosVersion> {};

TEST_P(GuardedFileOnEachDos, WritesAndReadsBackEveryByteInChunksAcrossRecords) {
  FileDesk k(GetParam());
  const std::string data = pattern(300);
  std::vector<int> results;
  std::string back;
  k.pop_up([&](pc::Machine& m, std::uint16_t ds) {
    results.push_back(FileDesk::create(m, ds, "report.txt"));
    results.push_back(FileDesk::write(m, ds, data.substr(0, 1)));
    results.push_back(FileDesk::write(m, ds, data.substr(1, 127)));
    results.push_back(FileDesk::write(m, ds, data.substr(128)));
    results.push_back(resident::file_close(m, ds));
    results.push_back(FileDesk::open(m, ds, "REPORT.TXT"));
    for (std::uint16_t count : {100, 100, 200, 50})
      results.push_back(FileDesk::read(m, ds, count, back));
    results.push_back(resident::file_close(m, ds));
    results.push_back(resident::file_close(m, ds));  // nothing open: nothing done
    results.push_back(FileDesk::open(m, ds, "missing.txt"));
  });
  EXPECT_EQ(results, (std::vector<int>{0, 0, 0, 0, 0, 0, 100, 100, 100, 0, 0, 0, 1}));
  EXPECT_EQ(back, data);
  EXPECT_EQ(k.d.read_file("REPORT.TXT"), data);  // exact size, also when DOS counts records
  EXPECT_EQ(k.application_keys, std::vector<std::uint16_t>{resident::kDummyKey});
}

TEST_P(GuardedFileOnEachDos, CreateWhileAFileIsOpenFailsAndLeavesTheDiskAlone) {
  FileDesk k(GetParam());
  std::vector<int> results;
  k.pop_up([&](pc::Machine& m, std::uint16_t ds) {
    results.push_back(FileDesk::create(m, ds, "first.txt"));
    FileDesk::name(m, ds, kOtherName, "second.txt");
    results.push_back(resident::file_create(m, ds, pc::FarPtr{ds, kOtherName}));
    results.push_back(resident::file_open(m, ds, pc::FarPtr{ds, kOtherName}));
    results.push_back(FileDesk::write(m, ds, "kept"));
    results.push_back(resident::file_close(m, ds));
  });
  EXPECT_EQ(results, (std::vector<int>{0, 1, 1, 0, 0}));
  EXPECT_FALSE(k.d.file_exists("SECOND.TXT"));
  EXPECT_EQ(k.d.read_file("FIRST.TXT"), "kept");
}

TEST_P(GuardedFileOnEachDos,
       WriteProtectRetriedTwiceThenAbortedShowsTheBoxThreeTimesAndTheWriteFails) {
  FileDesk k(GetParam());
  k.d.write_file("APP.TXT", "under the box");
  std::vector<int> results;
  const pc::FarPtr before = k.d.machine().vector(0x24);
  k.pop_up([&](pc::Machine& m, std::uint16_t ds) {
    results.push_back(FileDesk::create(m, ds, "log.txt"));
    results.push_back(FileDesk::write(m, ds, std::string(128, 'a')));
    k.files().inject_fault(2, pc::DiskFault::write_protect, 100);
    results.push_back(FileDesk::write(m, ds, std::string(200, 'b')));
    // After Abort the next operation starts afresh and asks again.
    results.push_back(resident::file_close(m, ds));
    k.files().clear_faults();
  });
  for (int shown = 0; shown < 3; ++shown) {
    ASSERT_TRUE(k.box_shown()) << shown;
    EXPECT_EQ(k.box_heading(), "Disk error on C:");
    EXPECT_EQ(k.box_text(), "Disk is write protected");
    EXPECT_EQ(k.box_row(4).substr(2, 23), "    Retry or Abort ?   ");
    // R and A stand out; the rest of the box keeps its attributes.
    EXPECT_EQ(k.d.cell(12, 31).attribute, 0x07);
    EXPECT_EQ(k.d.cell(12, 40).attribute, 0x07);
    EXPECT_EQ(k.d.cell(12, 32).attribute, 0x70);
    k.d.press("X");  // only R and A answer
    ASSERT_TRUE(k.box_shown());
    k.d.press(shown < 2 ? "R" : "A");
  }
  // The close wrote the record (DOS 1) or closed the handle: it asks again.
  if (k.box_shown()) k.d.press("A");
  EXPECT_FALSE(k.box_shown());
  ASSERT_GE(results.size(), 3u);
  EXPECT_EQ(results[0], 0);
  EXPECT_EQ(results[1], 0);
  EXPECT_EQ(results[2], -1);
  EXPECT_EQ(k.d.machine().vector(0x24), before);
  // The application goes on: its key read got the pop-up's dummy key, then ours.
  k.d.press("Z");
  ASSERT_EQ(k.application_keys.size(), 2u);
  EXPECT_EQ(k.application_keys[1] & 0xFF, 'Z');
}

INSTANTIATE_TEST_SUITE_P(Dos, GuardedFileOnEachDos,
                         ::testing::Values(pc::DosVersion{3, 30}, pc::DosVersion{1, 10}),
                         [](const auto& test) { return "Dos" + std::to_string(test.param.major); });

TEST(GuardedFile, AfterAbortTheNextOperationAsksAgainOnANewError) {
  FileDesk k;
  std::vector<int> results;
  k.pop_up([&](pc::Machine& m, std::uint16_t ds) {
    results.push_back(FileDesk::create(m, ds, "log.txt"));
    k.files().inject_fault(2, pc::DiskFault::write_protect, 100);
    results.push_back(FileDesk::write(m, ds, "one"));
    results.push_back(FileDesk::write(m, ds, "two"));
    k.files().clear_faults();
    results.push_back(FileDesk::write(m, ds, "three"));
    results.push_back(resident::file_close(m, ds));
  });
  int prompts = 0;
  while (k.box_shown()) {
    ++prompts;
    k.d.press("a");
  }
  EXPECT_EQ(prompts, 2);
  EXPECT_EQ(results, (std::vector<int>{0, -1, -1, 0, 0}));
  // DOS passed over the two refused writes as the ignore answer does.
  EXPECT_EQ(k.d.read_file("LOG.TXT"), std::string(6, '\0') + "three");
}

TEST(GuardedFile, TheBoxGoesAwayWithTheScreenUnderItAsItWas) {
  FileDesk k;
  pc::Memory& mem = k.d.machine().memory();
  for (std::uint32_t i = 0; i < 80 * 25; ++i) {
    mem.write8(0xB8000 + 2 * i, static_cast<std::uint8_t>('0' + i % 10));
    mem.write8(0xB8000 + 2 * i + 1, 0x1E);
  }
  const std::string before = k.d.screen();
  k.pop_up([&](pc::Machine& m, std::uint16_t ds) {
    FileDesk::create(m, ds, "log.txt");
    k.files().inject_fault(2, pc::DiskFault::not_ready, 1);
    FileDesk::write(m, ds, "x");
    resident::file_close(m, ds);
  });
  ASSERT_TRUE(k.box_shown());
  EXPECT_EQ(k.box_text(), "No disk or unformatted ");
  k.d.press("r");
  EXPECT_EQ(k.d.screen(), before);
  EXPECT_EQ(k.d.read_file("LOG.TXT"), "x");  // the retry went through
}

// The handler straight from a pop-up, with what DOS passes: AH bit 7 for a
// character device, AL the drive, the error code in DI's low byte.
TEST(GuardedFile, HeadingAndTextFollowTheDriveAndTheErrorCode) {
  struct Case {
    std::uint8_t ah, al;
    std::uint16_t di;
    const char* heading;
    const char* text;
  };
  const Case cases[] = {
      {0x01, 1, 0x0000, "Disk error on B:", "Disk is write protected"},
      {0x00, 0, 0x0001, "Disk error on A:", "No such drive on system"},
      {0x00, 2, 0xAB02, "Disk error on C:", "No disk or unformatted "},
      {0x00, 2, 0x0003, "Disk error on C:", "Disk error or bad disk "},
      {0x00, 2, 0x000C, "Disk error on C:", "Disk error or bad disk "},
      {0x00, 2, 0x0009, "Printer error:  ", "Printer out of paper   "},
      {0x80, 0, 0x0002, "Printer error:  ", "Printer offline        "},
  };
  for (const Case& c : cases) {
    FileDesk k;
    std::uint8_t answer = 0xEE;
    k.pop_up([&](pc::Machine& m, std::uint16_t ds) {
      pc::Registers r = m.registers();
      r.set_ah(c.ah);
      r.set_al(c.al);
      r.di = c.di;
      m.call_handler({pc::FarPtr::from_dword(resident::state(m, ds).resume_point).segment,
                      resident::code::error_handler},
                     r);
      answer = r.al();
    });
    ASSERT_TRUE(k.box_shown()) << c.heading;
    EXPECT_EQ(k.box_heading(), c.heading) << c.di;
    EXPECT_EQ(k.box_text(), c.text) << c.di;
    k.d.press("R");
    EXPECT_EQ(answer, 1) << "retry";
  }
}

}  // namespace
