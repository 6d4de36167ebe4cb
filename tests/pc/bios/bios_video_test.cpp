// INT 10h over video memory, the data area and the CRT controller.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "pc/bios/bios.h"
#include "pc/boot.h"
#include "pc/devices/crtc6845.h"
#include "pc/devices/keyboard_port.h"
#include "pc/devices/speaker.h"
#include "pc/machine.h"

namespace {

using pc::Machine;
using pc::MachineConfig;
using pc::Registers;

// Reads one text cell, character in the low byte and attribute in the high byte. The address
// assumes 80 columns in colour text memory: row 1, column 0 is B8000h + 160.
std::uint16_t cell(Machine& m, int row, int col) {
  return m.memory().read16(0xB8000 + (row * 80 + col) * 2);
}

// Gives each row its own letter under attribute 1Eh, so a character found later tells which row it
// came from: row 2 holds C, row 6 holds G.
void fill_screen(Machine& m) {
  for (int row = 0; row < 25; ++row)
    for (int col = 0; col < 80; ++col)
      m.memory().write16(0xB8000 + (row * 80 + col) * 2,
                         static_cast<std::uint16_t>(0x1E00 | ('A' + row)));
}

// For calls whose effect is on the machine. The registers that come back are dropped, so a test
// that needs an answer fills its own Registers.
void video(Machine& m, std::uint16_t ax, std::uint16_t bx, std::uint16_t cx, std::uint16_t dx) {
  Registers r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  m.interrupt(0x10, r);
}

// In ax the high byte is the direction, 06h up or 07h down, and the low byte the number of lines,
// where 0 clears the rectangle.
struct ScrollCase {
  const char* name;
  std::uint16_t ax;
  // expected character at rows 2..6 of column 10 (inside) after the call
  const char* inside;
};

TEST(BiosVideo, ScrollUpDownAndClearRectangles) {
  const ScrollCase cases[] = {
      {"up 1", 0x0601, "DEFG "},
      {"up 2", 0x0602, "EFG  "},
      {"down 1", 0x0701, " CDEF"},
      {"clear", 0x0600, "     "},
      {"more lines than the rectangle", 0x0609, "     "},
  };
  for (const auto& c : cases) {
    Machine m(MachineConfig{});
    pc::boot(m);
    fill_screen(m);
    video(m, c.ax, 0x4F00, 0x0205, 0x0614);  // rows 2-6, columns 5-20, attribute 4Fh
    std::string got;
    for (int row = 2; row <= 6; ++row) got.push_back(static_cast<char>(cell(m, row, 10) & 0xFF));
    EXPECT_EQ(got, c.inside) << c.name;
    for (int row = 2; row <= 6; ++row) {
      // Rows 2 to 6 start as CDEFG. Up 1 gives DEFG and a blank, and a blanked row must take the
      // attribute passed in BH rather than keep 1Eh.
      if (got[row - 2] == ' ') {
        EXPECT_EQ(cell(m, row, 10) >> 8, 0x4F) << c.name;
      }
    }
    // These four cells lie just outside the rectangle, one past each edge, so an off-by-one in any
    // bound shows up.
    EXPECT_EQ(cell(m, 1, 10), 0x1E00 | 'B') << c.name << ": above untouched";
    EXPECT_EQ(cell(m, 7, 10), 0x1E00 | 'H') << c.name << ": below untouched";
    EXPECT_EQ(cell(m, 4, 4), 0x1E00 | 'E') << c.name << ": left untouched";
    EXPECT_EQ(cell(m, 4, 21), 0x1E00 | 'E') << c.name << ": right untouched";
  }
}

TEST(BiosVideo, CursorPositionShapeAndModeQuery) {
  Machine m(MachineConfig{});
  pc::boot(m);
  video(m, 0x0200, 0x0000, 0, 0x0A14);
  Registers r;
  r.ax = 0x0300;
  m.interrupt(0x10, r);
  EXPECT_EQ(r.dh(), 10);
  EXPECT_EQ(r.dl(), 20);
  EXPECT_EQ(r.cx, 0x0607);
  // The controller counts characters, not bytes: 10 * 80 + 20 = 820.
  EXPECT_EQ(m.crtc().cursor_address(), 10 * 80 + 20);
  // A start line of 20h sets the 6845's cursor-off bit, the usual way to hide the cursor. It must
  // reach both the data area and the chip.
  video(m, 0x0100, 0, 0x2000, 0);
  EXPECT_EQ(m.memory().read16(0x460), 0x2000);
  EXPECT_EQ(m.crtc().cursor_start(), 0x20);
  r = Registers{};
  r.ax = 0x0F00;
  m.interrupt(0x10, r);
  EXPECT_EQ(r.al(), 3);
  EXPECT_EQ(r.ah(), 80);
  EXPECT_EQ(r.bh(), 0);
}

TEST(BiosVideo, ModeSetFillsTheDataAreaAndProgramsTheController) {
  Machine m(MachineConfig{});
  pc::boot(m);
  video(m, 0x0004, 0, 0, 0);
  pc::Memory& mem = m.memory();
  EXPECT_EQ(mem.read8(0x449), 4);
  EXPECT_EQ(mem.read16(0x44A), 40);
  EXPECT_EQ(mem.read16(0x44C), 0x4000);
  EXPECT_EQ(mem.read16(0x463), 0x3D4);
  // The mode select port cannot be read back on a CGA, so the data area keeps a copy that has to
  // match the chip.
  EXPECT_EQ(mem.read8(0x465), 0x2A);
  EXPECT_EQ(m.crtc().mode_select(), 0x2A);
  EXPECT_EQ(m.crtc().reg(4), 0x7F) << "graphics register set";
  EXPECT_EQ(mem.read16(0xB8000), 0x0000);
}

TEST(BiosVideo, TeletypeWritesScrollsAndBeeps) {
  Machine m(MachineConfig{});
  pc::boot(m);
  video(m, 0x0200, 0, 0, 0x1800);  // bottom row
  // Hi lands on row 24, the carriage return goes back to column 0, and the line feed on the bottom
  // row scrolls Hi up to row 23. X then starts the cleared row 24.
  for (char c : std::string("Hi\r\nX"))
    video(m, static_cast<std::uint16_t>(0x0E00 | static_cast<std::uint8_t>(c)), 0x0007, 0, 0);
  EXPECT_EQ(cell(m, 23, 0) & 0xFF, 'H');
  EXPECT_EQ(cell(m, 24, 0) & 0xFF, 'X');
  EXPECT_EQ(m.speaker().tones_started(), 0u);
  video(m, 0x0E07, 0x0007, 0, 0);
  EXPECT_EQ(m.speaker().tones_started(), 1u);
  // The tone has started and already ended when the call returns.
  EXPECT_FALSE(m.speaker().sounding());
  EXPECT_EQ(cell(m, 24, 1) & 0xFF, ' ') << "the bell writes nothing";
}

TEST(BiosVideo, EgaTestChangesBlOnlyWithAnEga) {
  for (auto adapter : {pc::VideoAdapter::mda, pc::VideoAdapter::cga, pc::VideoAdapter::ega}) {
    MachineConfig c;
    c.video = adapter;
    Machine m(c);
    pc::boot(m);
    Registers r;
    r.ax = 0x1200;
    // BL=10h selects the query and is also the value that stays when nothing answers, which is how
    // programs tell an EGA from older adapters.
    r.bx = 0x0010;
    m.interrupt(0x10, r);
    EXPECT_EQ(r.bl() != 0x10, adapter == pc::VideoAdapter::ega);
  }
}

TEST(BiosVideo, MonochromeAdapterStartsInMode7AtB000) {
  MachineConfig c;
  c.video = pc::VideoAdapter::mda;
  Machine m(c);
  pc::boot(m);
  EXPECT_EQ(m.memory().read8(0x449), 7);
  EXPECT_EQ(m.video_segment(), 0xB000);
  EXPECT_EQ(m.memory().read16(0x463), 0x3B4);
  EXPECT_EQ(m.memory().read16(0x460), 0x0B0C);
}

TEST(BiosVideo, StatusPortRetraceBitFollowsTheLinesAndASpinSkipsToItsChange) {
  Machine m(MachineConfig{});
  pc::boot(m);
  int reads = 0;
  auto retrace = [&] {
    ++reads;
    return (m.in(0x3DA) & 1) != 0;
  };
  // Leaves a retrace that may be under way; the next loop then finds the start of a fresh one.
  // Without both, the measurement could begin in the middle of a pulse.
  while (retrace()) {
  }
  while (!retrace()) {
  }
  const pc::Nanos start = m.cycles();
  // Counts from the pulse's start, over the two loops that follow. Each needs at least one read to
  // see its change, so four leaves little room for spinning.
  reads = 0;
  while (retrace()) {
  }
  const pc::Nanos end = m.cycles();
  while (!retrace()) {
  }
  const pc::Nanos next = m.cycles();
  // Both ends of a measured span are noticed only by a read, so each is allowed one quantum of
  // error.
  const pc::Nanos slack = 2 * MachineConfig{}.boundary_quantum;
  EXPECT_NEAR(end - start, pc::Crtc6845::hretrace_length, slack);
  EXPECT_NEAR(next - start, pc::Crtc6845::line_period, slack);
  EXPECT_LE(reads, 4) << "the reads that would find the bit unchanged are skipped, not their time";
}

TEST(BiosPrintScreen, AppendsTheScreenTextToThePrintFile) {
  auto path = std::filesystem::temp_directory_path() / "dw_print_test.txt";
  // Printing appends, so a file left by an earlier run would spoil the comparison.
  std::filesystem::remove(path);
  MachineConfig c;
  c.print_file = path;
  Machine m(c);
  pc::boot(m);
  m.memory().write16(0xB8000, 0x0741);
  m.memory().write16(0xB8000 + 160, 0x0742);
  Registers r;
  m.interrupt(0x05, r);
  m.interrupt(0x05, r);
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  // Trailing blanks are not printed, so the 23 empty rows give only line ends. The spaces are
  // placeholders, and the loop turns them into CR LF pairs from index 6, just after the A and B
  // lines.
  std::string one = "A\r\nB\r\n" + std::string(23 * 2, ' ');
  for (std::size_t i = 6; i < one.size(); i += 2) one[i] = '\r', one[i + 1] = '\n';
  EXPECT_EQ(s.str(), one + one);
  // The print screen status byte at 0050:0000, where 0 means the last print succeeded.
  EXPECT_EQ(m.memory().read8(0x500), 0);
  std::filesystem::remove(path);
}

}  // namespace
