// On line at the line's own speed: a far end flooding the line while the host
// runs late loses neither line time nor bytes, and a typed key's echo from the
// far end is on the screen within its two character times, not at the next
// timer tick; with nothing arriving the loop runs at the call time's seconds.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "pc/devices/pit8253.h"
#include "pc/devices/uart8250.h"
#include "pc/line/serial_test_lines.h"
#include "tests/ktmodem/online/online_desk.h"

namespace {

using onlinetest::kMillisecond;
using onlinetest::kSecond;
using onlinetest::Nanos;
using onlinetest::OnlineDesk;

// A scripted far end that notes when the UART took each byte.
class TimedLine : public pc::ScriptedLine {
 public:
  std::optional<std::uint8_t> receive(Nanos now) override {
    std::optional<std::uint8_t> byte = ScriptedLine::receive(now);
    if (byte) taken_at.push_back(now);
    return byte;
  }
  std::vector<Nanos> taken_at;
};

// Preset 1 dialed at `speed_code` on a line whose carrier is already there,
// in the small window.
void online_at(OnlineDesk& k, TimedLine& line, std::uint8_t speed_code) {
  k.block().dial.entry_number[1].assign("5551234");
  k.block().entry_baud[1] = speed_code;
  k.block().entry_screen[1] = 0;
  line.set_dcd(true);
  k.key("ALT-M");
  k.key("F3", 9 * kSecond);
}

constexpr Nanos kChar9600 = 10 * kSecond / 9600;
constexpr Nanos kChar1200 = 10 * kSecond / 1200;

TEST(OnlineLineRate, AFloodWhileTheHostRunsLateLosesNoLineTimeAndNoByte) {
  TimedLine line;
  OnlineDesk k(&line);
  online_at(k, line, 0xE0);
  ASSERT_EQ(k.title(), "ON-LINE");
  pc::Machine& m = k.machine();

  constexpr int kLines = 400;
  std::string flood;
  for (int i = 0; i < kLines; ++i) {
    char text[16];
    std::snprintf(text, sizeof text, "L%04d\r\n", i);
    flood += text;
  }
  const std::size_t taken_before = line.taken_at.size();
  line.send(flood);

  // The host loop as dwpc runs it, late by up to 8 ms at every turn: the
  // machine runs a little, then the host is away while the line goes on.
  std::mt19937 random(18);
  std::uniform_int_distribution<Nanos> run(0, 3 * kMillisecond), away(0, 8 * kMillisecond);
  const Nanos give_up = m.now() + 2 * static_cast<Nanos>(flood.size()) * kChar9600;
  while (line.pending() > 0 && m.now() < give_up) {
    k.advance(run(random));
    m.clock().advance_by(away(random));
  }
  k.advance(100 * kMillisecond);

  ASSERT_EQ(line.pending(), 0u);
  EXPECT_EQ(m.com(1).overruns(), 0u);
  const Nanos first = line.taken_at[taken_before], last = line.taken_at.back();
  const Nanos line_time = static_cast<Nanos>(flood.size() - 1) * kChar9600;
  EXPECT_LE(last - first, line_time + 10 * kMillisecond) << "the late host cost line time";
  // Everything reached the terminal in order: the window shows the last lines.
  for (int r = 0; r < 5; ++r) {
    char text[16];
    std::snprintf(text, sizeof text, "L%04d", kLines - 5 + r);
    EXPECT_EQ(k.work_row(r), text) << r;
  }
}

TEST(OnlineLineRate, AKeysEchoIsDrawnWithinItsTwoCharacterTimesNotAtTheNextTick) {
  TimedLine line;
  OnlineDesk k(&line);
  online_at(k, line, 0x80);
  ASSERT_EQ(k.title(), "ON-LINE");
  pc::Machine& m = k.machine();
  line.expect("x", "x");
  // Right after a tick, so that the next one is a whole period away.
  k.advance(m.pit().next_tick() - m.now() + kMillisecond);
  const std::uint32_t ticks = m.memory().read32(pc::bda::base + pc::bda::timer_count);
  k.key("x", 2 * kChar1200 + 2 * kMillisecond);
  EXPECT_EQ(k.work_row(0), "x");
  EXPECT_EQ(m.memory().read32(pc::bda::base + pc::bda::timer_count), ticks)
      << "the tick came first";
}

TEST(OnlineLineRate, OnLineWithNothingArrivingTheLoopRunsAtTheSecondsOfTheCallTimeNotAtEveryTick) {
  TimedLine line;
  OnlineDesk k(&line);
  online_at(k, line, 0x80);
  ASSERT_EQ(k.title(), "ON-LINE");
  pc::Machine& m = k.machine();

  // Every clock read goes through here on its way to the BIOS.
  int clock_reads = 0;
  const pc::FarPtr bios_clock = m.vector(0x1A);
  m.set_vector(0x1A, m.add_handler(pc::layout::bios_segment, [&](pc::Registers& r) {
    ++clock_reads;
    m.call_handler(bios_clock, r);
  }));
  for (int second = 0; second < 10; ++second) {
    k.advance(kSecond);
    EXPECT_EQ(k.call_time(), k.expected_call_time()) << "after " << second + 1 << " s";
  }
  EXPECT_LE(clock_reads, 25) << "about one pass a second, not one a tick (182 in 10 s)";
  EXPECT_GE(clock_reads, 10) << "still a pass at every second";

  // A byte in the meantime is shown at once, not at the next second.
  line.send("z");
  k.advance(2 * kChar1200 + kMillisecond);
  EXPECT_EQ(k.work_row(0), "z");
}

}  // namespace
