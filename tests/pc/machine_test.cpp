// Vectors, handlers, fibers, time and the BIOS clock.
#include "pc/machine.h"

#include <gtest/gtest.h>

#include "pc/bios/bios_data.h"
#include "pc/boot.h"
#include "pc/machine_stopped.h"

namespace {

using pc::kSecond;
using pc::Machine;
using pc::MachineConfig;
using pc::Registers;

// The BIOS keeps its tick count as a 32-bit value at 0040:006C, which is linear 0x46C.
std::uint32_t ticks(Machine& m) { return m.memory().read32(0x46C); }

TEST(Machine, AVectorPointingAtNoCodeStopsWithADiagnostic) {
  Machine m(MachineConfig{});
  pc::boot(m);
  m.set_vector(0x60, pc::FarPtr{0x1234, 0x5678});
  Registers r;
  try {
    m.interrupt(0x60, r);
    FAIL() << "no stop";
  } catch (const pc::MachineStopped& e) {
    EXPECT_NE(std::string(e.what()).find("INT 60h"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("1234:5678"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(m.stopped());
}

// Here the stop happens inside the started program. It does not reach the test as an exception:
// the run returns false and the machine keeps the diagnostic.
TEST(Machine, AStopOnTheDosSideEndsTheRun) {
  Machine m(MachineConfig{});
  pc::boot(m);
  m.start([&] {
    m.set_vector(0x61, pc::FarPtr{0x0BAD, 0x0001});
    Registers r = m.registers();
    m.interrupt(0x61, r);
  });
  EXPECT_FALSE(m.run_until_idle());
  EXPECT_TRUE(m.stopped());
  EXPECT_NE(m.diagnostic().find("0BAD:0001"), std::string::npos);
}

TEST(Machine, InterruptClearsIfForTheHandlerAndRestoresIt) {
  Machine m(MachineConfig{});
  pc::boot(m);
  // Starts as true, so the test also fails if the handler is never called.
  bool inside = true;
  m.register_handler({0x2000, 0}, [&](Registers&) { inside = m.interrupts_enabled(); });
  m.set_vector(0x62, {0x2000, 0});
  Registers r;
  // Interrupts must be on before the call, or their restoration afterwards could not be seen.
  m.sti();
  m.interrupt(0x62, r);
  EXPECT_FALSE(inside);
  EXPECT_TRUE(m.interrupts_enabled());
}

TEST(Machine, TickCountFollowsVirtualTimeAt18Point2PerSecond) {
  Machine m(MachineConfig{});
  pc::boot(m);
  m.start([&] {
    for (;;) {
      Registers r = m.registers();
      r.set_ah(0);
      // INT 16h with AH=0 waits for a key. None comes, so the program stays idle while time
      // passes.
      m.interrupt(0x16, r);
    }
  });
  m.run_until_idle();
  std::uint32_t before = ticks(m);
  m.run_for(100 * kSecond);
  // 100 s at 18.2065 ticks a second is 1820.65, of which 1820 are whole ticks.
  EXPECT_EQ(ticks(m) - before, 1820u);  // 18.2065 a second
  m.run_for(3600 * kSecond);
  // The starting count was taken before both runs, hence 3700 s. The margin of one tick allows for
  // where in a tick the runs begin and end.
  EXPECT_NEAR(static_cast<double>(ticks(m) - before), 3700 * 18.2065, 1.0);
}

TEST(Machine, MidnightRollsTheCountOverAndSetsTheFlagOnce) {
  Machine m(MachineConfig{});
  pc::boot(m);
  // Two ticks short of midnight. The second that follows brings about 18 ticks, so the count wraps
  // and ends near 16.
  m.memory().write32(0x46C, pc::bda::ticks_per_day - 2);
  m.start([&] {
    for (;;) {
      Registers r = m.registers();
      r.set_ah(0);
      m.interrupt(0x16, r);
    }
  });
  m.run_for(kSecond);
  EXPECT_LT(ticks(m), 20u);
  Registers r;
  r.set_ah(0);
  // INT 1Ah with AH=0 returns the count in CX:DX and the midnight flag in AL.
  m.interrupt(0x1A, r);
  EXPECT_EQ(r.al(), 1);
  EXPECT_EQ((static_cast<std::uint32_t>(r.cx) << 16) | r.dx, ticks(m));
  r.set_ah(0);
  m.interrupt(0x1A, r);
  EXPECT_EQ(r.al(), 0) << "reading clears the midnight flag";
}

TEST(Machine, AWaitOnTheClockSkipsVirtualTimeToTheTicks) {
  Machine m(MachineConfig{});
  pc::boot(m);
  pc::Nanos waited = 0;
  m.start([&] {
    Registers r = m.registers();
    r.set_ah(0);
    m.interrupt(0x1A, r);
    std::uint32_t target = ((static_cast<std::uint32_t>(r.cx) << 16) | r.dx) + 18 * 45;
    pc::Nanos start = m.now();
    for (;;) {
      r.set_ah(0);
      m.interrupt(0x1A, r);
      // The test is for equality, so a wait that jumped over the target tick would leave this loop
      // running on.
      if (((static_cast<std::uint32_t>(r.cx) << 16) | r.dx) == target) break;
    }
    waited = m.now() - start;
    r.set_ah(0);
    m.interrupt(0x16, r);
  });
  m.run_until_idle();
  // 18 * 45 = 810 ticks take about 44.49 s. The wait can start partway through a tick, and the
  // margin of 0.06 s is just over one tick of 0.055 s.
  EXPECT_NEAR(static_cast<double>(waited) / kSecond, 45 * 18 / 18.2065, 0.06);
}

TEST(Machine, TimerHookRunsEveryTick) {
  Machine m(MachineConfig{});
  pc::boot(m);
  int calls = 0;
  // Read before the vector is replaced, so the hook can pass control on to the old handler rather
  // than to itself.
  pc::FarPtr previous = m.vector(0x1C);
  m.register_handler({0x2100, 0}, [&](Registers& r) {
    ++calls;
    m.call_handler(previous, r);
  });
  m.set_vector(0x1C, {0x2100, 0});
  m.start([&] {
    for (;;) {
      Registers r = m.registers();
      r.set_ah(0);
      m.interrupt(0x16, r);
    }
  });
  m.run_for(10 * kSecond);
  // 10 s * 18.2065 = 182.07, so 182 whole ticks.
  EXPECT_EQ(calls, 182);
}

// With nothing hooking the tick, a machine waiting for a key runs no tick at
// all, yet the count is right whenever it is read; a hook made later gets the
// ticks from then on, not those that passed unhooked.
TEST(Machine, AnUnhookedTickIsCountedWhenReadAndAHookGetsOnlyTheTicksAfterIt) {
  Machine m(MachineConfig{});
  pc::boot(m);
  m.start([&] {
    for (;;) {
      Registers r = m.registers();
      r.set_ah(0);
      m.interrupt(0x16, r);
    }
  });
  const pc::Nanos before = m.cycles();
  m.run_for(10 * kSecond);
  EXPECT_TRUE(m.tick_lazy());
  EXPECT_EQ(m.memory().read32(pc::bda::base + pc::bda::timer_count), 182u);
  // Ten seconds of waiting took no instruction boundaries beyond the wait's own.
  EXPECT_LT(m.cycles() - before, 10 * kSecond + 100 * m.config().boundary_quantum);

  int calls = 0;
  pc::FarPtr previous = m.vector(0x1C);
  m.register_handler({0x2100, 0}, [&](Registers& r) {
    ++calls;
    m.call_handler(previous, r);
  });
  m.set_vector(0x1C, {0x2100, 0});
  // Setting the vector is enough to end lazy counting; no time has to pass first.
  EXPECT_FALSE(m.tick_lazy());
  m.run_for(kSecond);
  // One second holds 18.2 ticks, so 18 or 19 fall within it. Replaying the unhooked ticks would
  // add 182 more.
  EXPECT_GE(calls, 18);
  EXPECT_LE(calls, 19);
  // 11 s * 18.2065 = 200.27: the count carries on from 182 without loss or repetition.
  EXPECT_EQ(m.memory().read32(pc::bda::base + pc::bda::timer_count), 200u);
}

// A program polling a device register waits tick by tick, counted or not.
TEST(Machine, AWaitForTimeWithNothingElseToComeGoesFromTickToTick) {
  Machine m(MachineConfig{});
  pc::boot(m);
  bool done = false;
  m.start([&] {
    // If each wait ends by the next tick, 182 of them take at most about 10 s, which fits in the
    // 11 s run.
    for (int i = 0; i < 182; ++i) m.idle(pc::WaitReason::time);
    done = true;
    for (;;) {
      Registers r = m.registers();
      r.set_ah(0);
      m.interrupt(0x16, r);
    }
  });
  m.run_for(11 * kSecond);
  EXPECT_TRUE(done);
  EXPECT_GE(m.memory().read32(pc::bda::base + pc::bda::timer_count), 200u);
}

TEST(Machine, RomDateAndVideoTableAreInTheRom) {
  MachineConfig c;
  c.rom_date = "04/24/81";
  Machine m(c);
  pc::boot(m);
  EXPECT_EQ(m.memory().read_until({0xF000, 0xFFF5}, '\0', 8), "04/24/81");
  pc::FarPtr table = m.vector(0x1D);
  // INT 1Dh points at four sets of 16 CRT controller values, so the sets begin at offsets 0, 16,
  // 32 and 48.
  EXPECT_EQ(m.memory().read8(table), 0x38);       // 40-column set
  EXPECT_EQ(m.memory().read8(table + 16), 0x71);  // 80-column set
  EXPECT_EQ(m.memory().read8(table + 32), 0x38);  // graphics set
  EXPECT_EQ(m.memory().read8(table + 48), 0x61);  // monochrome set
  EXPECT_EQ(m.memory().read8(table + 16 + 10), 0x06);
}

TEST(Machine, FibersSwitchAndADiscardedFiberIsReleased) {
  Machine m(MachineConfig{});
  pc::boot(m);
  std::vector<int> order;
  m.start([&] {
    pc::Fiber& self = m.current_fiber();
    // The fiber's body uses this pointer, which is assigned only when create_fiber returns. That
    // works because the body does not run before the switch below.
    pc::Fiber* popup = nullptr;
    popup = &m.create_fiber([&] {
      order.push_back(2);
      // The popup discards itself while still running, then must switch away; control resumes
      // after the main fiber's own switch.
      m.discard(*popup);
      m.switch_to(self);
    });
    order.push_back(1);
    m.switch_to(*popup);
    order.push_back(3);
    Registers r = m.registers();
    r.set_ah(0);
    m.interrupt(0x16, r);
  });
  m.run_until_idle();
  EXPECT_EQ((std::vector<int>{1, 2, 3}), order);
}

}  // namespace
