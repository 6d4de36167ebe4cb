// Keys through the keyboard interrupt into the BIOS ring and out of INT 16h.
#include <gtest/gtest.h>

#include "pc/bios/bios_data.h"
#include "pc/boot.h"
#include "pc/devices/keyboard_port.h"
#include "pc/devices/speaker.h"
#include "pc/machine.h"

namespace {

using pc::Machine;
using pc::MachineConfig;
using pc::Registers;

// Starts from fresh registers with just AH set and hands back the whole set, since the answer is
// in AX and the zero flag. With AH=00h and an empty ring the call waits, so a key has to be on its
// way first.
Registers call16(Machine& m, std::uint8_t function) {
  Registers r;
  r.set_ah(function);
  m.interrupt(0x16, r);
  return r;
}

TEST(BiosKeyboard, KeysLandInTheRingAndComeOutInOrder) {
  Machine m(MachineConfig{});
  pc::boot(m);
  m.keyboard().press(0x1E61);  // a
  m.keyboard().press(0x3B00);  // F1
  m.boundary();
  m.boundary();
  pc::Memory& mem = m.memory();
  // Head and tail are offsets in segment 0040h. The head stays at 1Eh, the ring's start, and two
  // keys of two bytes each bring the tail to 22h.
  EXPECT_EQ(mem.read16(0x41A), 0x1E);
  EXPECT_EQ(mem.read16(0x41C), 0x22);
  EXPECT_EQ(mem.read16(0x41E), 0x1E61);
  EXPECT_EQ(mem.read16(0x420), 0x3B00);

  Registers status = call16(m, 0x01);
  EXPECT_FALSE(status.zf());
  EXPECT_EQ(status.ax, 0x1E61);
  EXPECT_EQ(mem.read16(0x41A), 0x1E) << "a status call takes nothing";
  EXPECT_EQ(call16(m, 0x00).ax, 0x1E61);
  EXPECT_EQ(call16(m, 0x00).ax, 0x3B00);
  EXPECT_TRUE(call16(m, 0x01).zf());
  // Head equal to tail is how the ring says it is empty.
  EXPECT_EQ(mem.read16(0x41A), mem.read16(0x41C));
}

TEST(BiosKeyboard, CtrlBreakEmptiesTheRingCallsInt1BhAndLeavesAZeroWord) {
  Machine m(MachineConfig{});
  pc::boot(m);
  int breaks = 0;
  // Starts at a value an empty ring cannot give, so the 0 expected below must have been measured
  // inside the handler.
  std::uint16_t ring_at_break = 0xFFFF;
  m.set_vector(0x1B, m.add_handler(pc::layout::bios_segment, [&](Registers&) {
    ++breaks;
    ring_at_break = static_cast<std::uint16_t>(m.memory().read16(0x41C) - m.memory().read16(0x41A));
  }));
  m.keyboard().press(0x1E61);  // a, typed before: gone
  m.keyboard().press(0x0000);  // CTRL-BREAK
  for (int i = 0; i < 4; ++i) m.boundary();
  EXPECT_EQ(breaks, 1);
  EXPECT_EQ(ring_at_break, 0) << "the ring is empty when INT 1Bh runs";
  EXPECT_EQ(m.memory().read8(0x471) & 0x80, 0x80) << "the break flag";
  // The zero word goes in after INT 1Bh has run, as the ring was still empty there. It comes out
  // first and alone, so the key typed earlier is really gone.
  EXPECT_EQ(call16(m, 0x00).ax, 0x0000);
  EXPECT_TRUE(call16(m, 0x01).zf());
}

TEST(BiosKeyboard, RingWrapsAndAFullRingDropsWithABeep) {
  Machine m(MachineConfig{});
  pc::boot(m);
  // The ring has 16 words but holds 15 keys: a sixteenth would bring the tail round to the head,
  // which means empty. The keys are 1061h to 1070h, and 1070h is the one dropped.
  for (int i = 0; i < 16; ++i) m.keyboard().press(static_cast<std::uint16_t>(0x1000 + 'a' + i));
  for (int i = 0; i < 40; ++i) m.boundary();
  EXPECT_EQ(m.speaker().tones_started(), 1u) << "the sixteenth key finds the ring full";
  for (int i = 0; i < 15; ++i) EXPECT_EQ(call16(m, 0x00).ax, 0x1000 + 'a' + i);
  EXPECT_TRUE(call16(m, 0x01).zf());
  // Head and tail have wrapped past the end of the 32-byte ring.
  m.keyboard().press(0x1C0D);
  m.boundary();
  EXPECT_EQ(call16(m, 0x00).ax, 0x1C0D);
}

TEST(BiosKeyboard, RingFollowsTheStartAndEndWords) {
  Machine m(MachineConfig{});
  pc::boot(m);
  pc::Memory& mem = m.memory();
  // A program may move the ring; the BIOS follows 0040:0080/0082.
  mem.write16(0x480, 0x0100);
  // From 0100h up to 0104h there are two words, which leaves room for one key.
  mem.write16(0x482, 0x0104);
  // Head and tail have to move with the ring. Setting both to its new start makes it empty.
  mem.write16(0x41A, 0x0100);
  mem.write16(0x41C, 0x0100);
  m.keyboard().press(0x3062);
  m.boundary();
  // Offset 0100h in segment 0040h is linear address 400h + 100h = 500h.
  EXPECT_EQ(mem.read16(0x500), 0x3062);
  EXPECT_EQ(mem.read16(0x41C), 0x0102);
  EXPECT_EQ(call16(m, 0x00).ax, 0x3062);
}

TEST(BiosKeyboard, ShiftStatusComesFromTheDataArea) {
  Machine m(MachineConfig{});
  pc::boot(m);
  m.memory().write8(0x417, 0x08);
  Registers r;
  // AL starts as FFh so that the 08h expected below can only come from the call, and BX carries a
  // marker that must survive it.
  r.ax = 0x02FF;
  r.bx = 0x1234;
  m.interrupt(0x16, r);
  EXPECT_EQ(r.al(), 0x08);
  EXPECT_EQ(r.bx, 0x1234);
}

TEST(BiosKeyboard, AHookSeesEveryCallFirstAndChains) {
  Machine m(MachineConfig{});
  pc::boot(m);
  // Saved before the vector is replaced. Read later, it would be the hook's own address and the
  // hook would call itself without end.
  pc::FarPtr previous = m.vector(0x16);
  std::vector<std::uint8_t> seen;
  pc::FarPtr hook{0x2000, 0x0010};
  m.register_handler(hook, [&](Registers& r) {
    // Noted before chaining, because the answer overwrites AH: reading 1E61h leaves 1Eh there, not
    // the function number.
    seen.push_back(r.ah());
    m.call_handler(previous, r);
    if (r.ah() == 0x00 || r.ax == 0x1E61) r.ax |= 0;  // passes the answer through unchanged
  });
  m.set_vector(0x16, hook);
  m.keyboard().press(0x1E61);
  m.boundary();
  Registers s = call16(m, 0x01);
  Registers k = call16(m, 0x00);
  Registers t = call16(m, 0x02);
  EXPECT_EQ((std::vector<std::uint8_t>{0x01, 0x00, 0x02}), seen);
  EXPECT_FALSE(s.zf());
  EXPECT_EQ(k.ax, 0x1E61);
  (void)t;
}

TEST(BiosKeyboard, ReadWaitsUntilAKeyComes) {
  Machine m(MachineConfig{});
  pc::boot(m);
  std::uint16_t got = 0;
  // The read runs as the machine's program so that it can block in INT 16h while the test goes on.
  // The first run_until_idle returns with the call still waiting and got untouched; the key then
  // lets the same call finish.
  m.start([&] {
    Registers r = m.registers();
    r.set_ah(0);
    m.interrupt(0x16, r);
    got = r.ax;
  });
  EXPECT_TRUE(m.run_until_idle());
  EXPECT_EQ(got, 0);
  m.keyboard().press(0x011B);
  m.run_until_idle();
  EXPECT_EQ(got, 0x011B);
}

}  // namespace
