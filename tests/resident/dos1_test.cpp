// DOS 1: finding the kernel's stack words at installation, and giving an
// application interrupted inside DOS its stack back after the pop-up.
#include <gtest/gtest.h>

#include "tests/resident/test_resident.h"

namespace {

using namespace residenttest;

const std::string kWarning =
    "< Warning: Can't find MSDOS, please install before other programs >\r\n";

std::string install_output(pc::DosVersion version, bool hide_entry_code) {
  desk::Desk d({.dos = version, .boot_shell = false});
  pc::Machine& m = d.machine();
  if (hide_entry_code) {
    pc::FarPtr entry = m.vector(0x21);
    for (std::uint16_t i = 0; i < 64; ++i) m.memory().write8(entry + i, 0x90);
  }
  std::string out;
  m.dos().stdout_sink = [&](std::uint8_t c) { out.push_back(static_cast<char>(c)); };
  m.start([&] {
    std::uint16_t error = 0;
    m.dos().exec("KTMODEM.EXE", "", &error);
    for (;;) key(m, 0x00);
  });
  d.run();
  return out;
}

TEST(Dos1, TheWarningOnlyWhenTheEntryCodeIsNotFound) {
  struct Case {
    pc::DosVersion version;
    bool hide;
    bool warns;
  };
  for (Case c : {Case{{1, 10}, false, false}, Case{{1, 10}, true, true}, Case{{2, 10}, true, false},
                 Case{{3, 30}, true, false}, Case{{3, 30}, false, false}}) {
    std::string out = install_output(c.version, c.hide);
    EXPECT_EQ(out.find(kWarning) != std::string::npos, c.warns)
        << c.version.major << " hide " << c.hide << "\n"
        << out;
  }
}

// The application sits in a DOS key read when the pop-up opens; the pop-up
// makes DOS calls of its own, which reuse the kernel's stack and words.
void interrupted_dos_call(pc::DosVersion version) {
  desk::Desk d({.dos = version, .boot_shell = false});
  PopUp pop_up = [&](pc::Machine& m, std::uint16_t ds) {
    m.memory().write_block(pc::FarPtr{ds, kFeedText}.linear(), "popup$", 6);
    for (int i = 0; i < 3; ++i) {
      pc::Registers r = m.registers();
      r.ax = 0x0900;
      r.dx = kFeedText;
      r.bx = 0xBEEF;
      r.si = 0xCAFE;
      m.interrupt(0x21, r);
    }
    resident::return_to_application(m, ds);
  };
  add_test_resident(d, &pop_up);
  pc::Machine& m = d.machine();
  pc::Registers after;
  bool done = false;
  m.start([&] {
    std::uint16_t error = 0;
    m.dos().exec("TSRTEST.EXE", "50", &error);
    m.set_context(0x6000, 0x1234, 0x6000);
    pc::Registers r = m.registers();
    r.ax = 0x0800;
    r.bx = 0x1111;
    r.cx = 0x2222;
    r.si = 0x3333;
    r.di = 0x4444;
    r.bp = 0x5555;
    m.interrupt(0x21, r);  // the read that the pop-up interrupts
    after = r;
    done = true;
    for (;;) key(m, 0x00);
  });
  d.run();
  d.press_word(0x3200);
  // The pending read returns the dummy key: character 0, an extended key.
  ASSERT_TRUE(done);
  EXPECT_EQ(after.al(), 0);
  EXPECT_EQ(after.bx, 0x1111);
  EXPECT_EQ(after.cx, 0x2222);
  EXPECT_EQ(after.si, 0x3333);
  EXPECT_EQ(after.di, 0x4444);
  EXPECT_EQ(after.bp, 0x5555);
  EXPECT_EQ(after.ss, 0x6000);
  EXPECT_EQ(after.sp, 0x1234);
}

TEST(Dos1, AnApplicationInsideDosGetsItsStackAndKernelWordsBack) { interrupted_dos_call({1, 10}); }
TEST(Dos1, LaterVersionsKeepTheSystemStackToo) { interrupted_dos_call({3, 30}); }

}  // namespace
