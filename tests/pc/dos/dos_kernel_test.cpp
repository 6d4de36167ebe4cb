// The DOS kernel: versions, the DOS 1 entry code, the kernel stack frame,
// processes, residency.
#include <gtest/gtest.h>

#include "pc/boot.h"
#include "pc/devices/keyboard_port.h"
#include "pc/dos/dos.h"
#include "pc/program_image.h"
#include "tests/support/desk.h"

namespace {

using pc::Registers;

// Function 30h returns the major version in AL. AL goes in as 0, and 0 is what a DOS 1 boot must
// give back, so a program can tell DOS 1 from later versions; 3.30 gives 3.
TEST(DosKernel, VersionByBootChoice) {
  struct Case {
    pc::DosVersion version;
    std::uint8_t al;
  };
  for (Case c : {Case{{1, 10}, 0}, Case{{2, 10}, 2}, Case{{3, 30}, 3}}) {
    pc::MachineConfig config;
    config.dos = c.version;
    pc::Machine m(config);
    pc::boot(m);
    Registers r;
    r.ax = 0x3000;
    m.interrupt(0x21, r);
    EXPECT_EQ(r.al(), c.al) << c.version.major;
  }
}

// The start time lies two seconds before midnight, so a run of three seconds carries both the date
// and the weekday over: Saturday the 2nd (AL 6) becomes Sunday the 3rd (AL 0).
TEST(DosKernel, APcWithAClockCardStartsAtItsDateAndTime) {
  pc::MachineConfig config;
  config.start_time = pc::CalendarTime{2027, 1, 2, 23, 59, 58};
  pc::Machine m(config);
  pc::boot(m);
  Registers r;
  r.ax = 0x2A00;  // get date
  m.interrupt(0x21, r);
  EXPECT_EQ(r.cx, 2027);
  EXPECT_EQ(r.dh(), 1);
  EXPECT_EQ(r.dl(), 2);
  EXPECT_EQ(r.al(), 6) << "a Saturday";
  r.ax = 0x2C00;  // get time
  m.interrupt(0x21, r);
  EXPECT_EQ(r.ch(), 23);
  EXPECT_EQ(r.cl(), 59);
  // The time is counted in whole ticks, so 58 s can come back as the tick just before it, which
  // reads as 57.
  EXPECT_GE(r.dh(), 57);  // the tick's 55 ms grain
  // Past midnight the date moves on, as it does from the BIOS's flag.
  m.run_for(3 * pc::kSecond);
  r.ax = 0x2A00;
  m.interrupt(0x21, r);
  EXPECT_EQ(r.dl(), 3);
  EXPECT_EQ(r.al(), 0);

  pc::Machine without{pc::MachineConfig{}};
  pc::boot(without);
  r.ax = 0x2A00;
  without.interrupt(0x21, r);
  EXPECT_EQ(r.cx, 1980) << "without a card: 1 January 1980";
}

// The resident frame looks for exactly these bytes at the INT 21h vector.
std::optional<std::uint16_t> find_dos1_stack_words(pc::Machine& m) {
  pc::FarPtr v = m.vector(0x21);
  // The pattern is ten bytes long, so the last start tried within the 64-byte window is offset 54.
  for (std::uint16_t i = 0; i + 10 <= 64; ++i) {
    auto b = [&](int k) { return m.memory().read8(v + static_cast<std::uint16_t>(i + k)); };
    // These are the encodings of MOV CS:[x],SP and MOV CS:[y],SS; bytes 3-4 and 8-9 hold the two
    // offsets, low byte first.
    if (b(0) == 0x2E && b(1) == 0x89 && b(2) == 0x26 && b(5) == 0x2E && b(6) == 0x8C &&
        b(7) == 0x16) {
      std::uint16_t x = static_cast<std::uint16_t>(b(3) | (b(4) << 8));
      std::uint16_t y = static_cast<std::uint16_t>(b(8) | (b(9) << 8));
      // The SS word must directly follow the SP word, because callers read the pair as x and x +
      // 2. Any other match is passed over and the search goes on.
      if (y == x + 2) return x;
    }
  }
  return std::nullopt;
}

TEST(DosKernel, Dos1EntryCodeStoresTheCallersStackInKernelWords) {
  for (pc::DosVersion v : {pc::DosVersion{1, 10}, pc::DosVersion{2, 10}, pc::DosVersion{3, 30}}) {
    pc::MachineConfig config;
    config.dos = v;
    pc::Machine m(config);
    pc::boot(m);
    auto x = find_dos1_stack_words(m);
    EXPECT_EQ(x.has_value(), v.major == 1);
    if (!x) continue;
    Registers r;
    r.ss = 0x5432;
    r.sp = 0x0FEE;
    r.ax = 0x0200;
    r.dx = 'x';
    m.interrupt(0x21, r);
    // The stores carry a CS prefix, so the words lie in the segment of the INT 21h handler itself.
    pc::FarPtr words{m.vector(0x21).segment, *x};
    EXPECT_EQ(m.memory().read16(words), 0x0FEE);
    EXPECT_EQ(m.memory().read16(words + 2), 0x5432);
    EXPECT_EQ(r.ss, 0x5432);
    EXPECT_EQ(r.sp, 0x0FEE);
  }
}

TEST(DosKernel, CallerRegistersComeBackFromTheKernelFrame) {
  desk::Desk d({.dos = {1, 10}, .boot_shell = false});
  pc::Machine& m = d.machine();
  Registers after;
  bool clobber = false;
  // A hook inside the DOS key read overwrites the kernel's frame and words, as a
  // pop-up making DOS calls would; the caller then gets them back wrong.
  pc::FarPtr previous = m.vector(0x16);
  // The handler runs the nested DOS call first and chains to the old INT 16h afterwards, so the
  // outer call's frame is already overwritten when its key arrives. The old vector has to be read
  // before set_vector replaces it, or the chain would lead back here.
  m.register_handler({0x2200, 0}, [&](Registers& r) {
    // Only the waiting key read (AH 0) triggers the nested call; other INT 16h functions go
    // straight through.
    if (clobber && r.ah() == 0x00) {
      Registers inner = m.registers();
      inner.ax = 0x0900;  // print "$": a DOS call of its own
      inner.ds = 0x3000;
      inner.dx = 0;
      // Linear 30000h is 3000:0000, the DS:DX of the nested call. A string that starts with its
      // terminator prints nothing.
      m.memory().write8(0x30000, '$');
      inner.bx = 0xDEAD;
      inner.ss = 0x4100;
      inner.sp = 0x0700;
      m.interrupt(0x21, inner);
    }
    m.call_handler(previous, r);
  });
  m.set_vector(0x16, {0x2200, 0});
  m.start([&] {
    m.set_context(0x4000, 0x0800, 0x4000);
    // The first pass is the control: without the nested call, the SS:SP set above and BX 1111h
    // come back unchanged.
    for (bool c : {false, true}) {
      clobber = c;
      Registers r = m.registers();
      r.ax = 0x0800;
      r.bx = 0x1111;
      r.cx = 0x2222;
      r.si = 0x3333;
      m.interrupt(0x21, r);
      after = r;
      // DOS 1 takes SS:SP from its kernel words and the registers from its frame.
      EXPECT_EQ(after.ss, c ? 0x4100 : 0x4000);
      EXPECT_EQ(after.sp, c ? 0x0700 : 0x0800);
      EXPECT_EQ(after.bx, c ? 0xDEAD : 0x1111);
    }
  });
  // Each key completes one of the two waiting reads, so the second is pressed only after the
  // machine has gone idle in the second pass.
  m.keyboard().press(0x1E61);
  m.run_until_idle();
  m.keyboard().press(0x1E61);
  m.run_until_idle();
}

TEST(DosKernel, StayResidentKeepsExactlyTheParagraphsAskedFor) {
  desk::Desk d;
  std::uint16_t psp = 0;
  d.add_program("TSR", [&](pc::Machine& m, const pc::ProgramStart& s) {
    psp = s.psp_segment;
    Registers r = m.registers();
    r.ax = 0x3100;
    // DX counts 16-byte paragraphs: 123h is 291 of them, or 4656 bytes.
    r.dx = 0x0123;
    m.interrupt(0x21, r);
    return 1;  // never reached
  });
  d.type("tsr\r");
  ASSERT_NE(psp, 0);
  EXPECT_EQ(d.dos().arena().size_of(psp), 0x0123);
  EXPECT_EQ(d.dos().arena().owner_of(psp), psp);
  EXPECT_TRUE(d.dos().arena().valid());
  EXPECT_TRUE(d.dos().last_stayed_resident());
  EXPECT_NE(d.screen().find("C>"), std::string::npos);
}

// A program that ends or stays resident from inside INT 21h leaves frames on
// its fiber; they are unwound, so what they own is freed (a leak otherwise).
TEST(DosKernel, FramesOfAProgramThatEndsInsideDosAreUnwound) {
  struct Case {
    const char* name;
    std::uint16_t ax;
  } cases[] = {{"QUIT", 0x4C00}, {"STAY", 0x3100}};
  // The INT 21h call below does not return, so this destructor can run only if the program's
  // frames are unwound.
  struct Witness {
    bool* freed;
    ~Witness() { *freed = true; }
  };
  for (const Case& c : cases) {
    desk::Desk d;
    bool freed = false;
    d.add_program(c.name, [&](pc::Machine& m, const pc::ProgramStart&) {
      Witness on_frame{&freed};
      Registers r = m.registers();
      r.ax = c.ax;
      // Function 31h takes DX as the paragraphs to keep; 4Ch ignores it.
      r.dx = 0x0100;
      m.interrupt(0x21, r);
      return 1;  // never reached
    });
    d.type(std::string(c.name) + "\r");
    EXPECT_NE(d.screen().find("C>"), std::string::npos) << c.name;
    // Checked while the desk still exists, so the unwinding must come with the program's end and
    // not with the machine's teardown.
    EXPECT_TRUE(freed) << c.name << ": the program's frames were never unwound";
  }
}

TEST(DosKernel, ProgramsGetTheirTailAndDataAndFreeTheirMemory) {
  desk::Desk d;
  std::string tail;
  std::uint8_t first_data = 0;
  // Taken before the program runs; the same figure afterwards shows that its whole allocation was
  // given back.
  std::uint16_t largest_before = d.dos().arena().largest_free();
  d.add_program("ECHOER",
                [&](pc::Machine& m, const pc::ProgramStart& s) {
                  tail = s.tail;
                  first_data = m.memory().read8(pc::FarPtr{s.data_segment, 0});
                  // Offset 80h of the PSP holds the tail's length without the carriage return: 14
                  // for " file.txt i=50", leading blank included.
                  EXPECT_EQ(m.memory().read8(pc::FarPtr{s.psp_segment, 0x80}), s.tail.size());
                  // 5Dh is the name field of the first FCB in the PSP, after its drive byte. The
                  // name is upper-cased and padded with blanks to eight characters, so reading
                  // stops at the first blank.
                  EXPECT_EQ(m.memory().read_until(pc::FarPtr{s.psp_segment, 0x5D}, ' ', 8), "FILE");
                  return 7;
                },
                {0xAB, 0xCD});
  d.type("echoer file.txt i=50\r");
  EXPECT_EQ(tail, " file.txt i=50");
  EXPECT_EQ(first_data, 0xAB);
  EXPECT_EQ(d.dos().last_exit_code(), 7);
  EXPECT_EQ(d.dos().arena().largest_free(), largest_before);
}

TEST(DosKernel, PrintStringAndConsoleOutputReachTheScreen) {
  desk::Desk d;
  d.add_program("HELLO", [&](pc::Machine& m, const pc::ProgramStart& s) {
    // 14 bytes are 11 of text, CR, LF and the "$" that ends the string for function 09h; C's
    // closing zero is left out.
    m.memory().write_block(pc::FarPtr{s.data_segment, 0}.linear(), "Hello, desk\r\n$", 14);
    Registers r = m.registers();
    r.ax = 0x0900;
    r.dx = 0;
    m.interrupt(0x21, r);
    return 0;
  });
  d.type("hello\r");
  EXPECT_NE(d.screen().find("Hello, desk"), std::string::npos) << d.screen();
}

TEST(DosKernel, UnknownCommandGetsAClearMessage) {
  desk::Desk d;
  d.type("nosuch\r");
  EXPECT_NE(d.screen().find("Bad command or file name"), std::string::npos) << d.screen();
}

}  // namespace
