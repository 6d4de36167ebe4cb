// INT 2Fh AX=1680h: the idle call waits until a key, a hooked tick or the
// clock's next whole second.
#include <gtest/gtest.h>

#include "pc/bios/bios_data.h"
#include "pc/boot.h"
#include "pc/devices/keyboard_port.h"
#include "pc/devices/pit8253.h"
#include "pc/machine.h"

namespace {

using pc::Machine;
using pc::MachineConfig;
using pc::Registers;

// Runs the idle call once and returns AL, the byte that shows whether the call was answered.
// Simulated time may pass inside the interrupt, so the tests read the clock on both sides of it.
std::uint8_t idle_call(Machine& m) {
  Registers r;
  r.ax = 0x1680;
  m.interrupt(0x2F, r);
  return r.al();
}

std::uint32_t ticks(Machine& m) {
  m.catch_up_ticks();
  return m.memory().read32(pc::bda::base + pc::bda::timer_count);
}

// Multiplies before dividing because the PC timer's rate, about 18.2 ticks a second, is no whole
// number. With 182 ticks in ten seconds, count 18 gives 180 / 182 = 0 and count 19 gives 190 / 182
// = 1.
std::uint32_t clock_second(std::uint32_t count) {
  return count * 10 / pc::bda::ticks_per_ten_seconds;
}

TEST(BiosIdleCall, WithNothingToComeItEndsAtTheFirstTickOfTheClocksNextSecond) {
  Machine m(MachineConfig{});
  pc::boot(m);
  m.run_for(5 * pc::kSecond / 2);
  // The second and third rounds start where the call before them ended, at the first tick of a
  // second, so they cover a wait that starts on the boundary itself.
  for (int i = 0; i < 3; ++i) {
    const std::uint32_t before = ticks(m);
    EXPECT_EQ(idle_call(m), 0x00) << "answered";
    const std::uint32_t after = ticks(m);
    EXPECT_EQ(clock_second(after), clock_second(before) + 1);
    EXPECT_EQ(clock_second(after - 1), clock_second(before)) << "the first tick of that second";
  }
}

TEST(BiosIdleCall, AKeyOrAHookedTickEndsItSooner) {
  Machine m(MachineConfig{});
  pc::boot(m);
  m.run_for(pc::kSecond / 2);
  m.keyboard().press(0x1E61);
  const pc::Nanos start = m.now();
  idle_call(m);
  EXPECT_LT(m.now() - start, pc::kMillisecond) << "a key was there";
  // AH=01h only looks at the next key, which shows that the idle call left it in the ring.
  Registers status;
  status.set_ah(0x01);
  m.interrupt(0x16, status);
  EXPECT_FALSE(status.zf());
  EXPECT_EQ(status.ax, 0x1E61);
  // AH=00h takes the key out, so that it is not still waiting during the tick half of the test.
  status.set_ah(0x00);
  m.interrupt(0x16, status);

  int hooked_ticks = 0;
  const pc::FarPtr bios_tick = m.vector(0x1C);
  // Chains to the vector saved above, so the handler that was there still runs on each tick.
  m.set_vector(0x1C, m.add_handler(pc::layout::bios_segment, [&](Registers& r) {
    ++hooked_ticks;
    m.call_handler(bios_tick, r);
  }));
  m.run_for(pc::kMillisecond);
  // Read before waiting: afterwards it would name a later tick and the time limit below would
  // prove nothing.
  const pc::Nanos next_tick = m.pit().next_tick();
  // The first call may return at once: the key's interrupt came since the last wait.
  for (int call = 0; call < 3 && hooked_ticks == 0; ++call) idle_call(m);
  EXPECT_EQ(hooked_ticks, 1);
  EXPECT_LE(m.now(), next_tick + pc::kMillisecond) << "ended with the hooked tick";
}

TEST(BiosIdleCall, OtherMultiplexCallsGoToThePreviousHandler) {
  Machine m(MachineConfig{});
  pc::boot(m);
  const pc::Nanos start = m.now();
  Registers r;
  r.ax = 0x1600;  // an enhanced-mode query: nothing here answers it
  m.interrupt(0x2F, r);
  EXPECT_EQ(r.ax, 0x1600) << "left as it was";
  EXPECT_LT(m.now() - start, pc::kMillisecond) << "no wait";
}

}  // namespace
