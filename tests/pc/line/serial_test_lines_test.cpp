#include "pc/line/serial_test_lines.h"

#include <gtest/gtest.h>

#include "pc/devices/uart8250.h"

namespace pc {
namespace {

using U = Uart8250;

constexpr Nanos kChar9600 = 1041666;  // 10 bits at 9600 baud

// The divisor is reachable only while DLAB is set: 115200 / 12 = 9600. The last write clears DLAB,
// so offset 0 is the data register again, and leaves 8N1.
void program_9600(Uart8250& uart) {
  uart.write(U::lcr, U::lcr_dlab | 0x03, 0);
  uart.write(U::dll, 12, 0);
  uart.write(U::dlm, 0, 0);
  uart.write(U::lcr, 0x03, 0);
}

TEST(LoopbackLine, BytesComeBackAtLineSpeed) {
  Uart8250 uart;
  LoopbackLine plug;
  uart.attach(&plug, 0);
  program_9600(uart);
  // Each byte goes out in a character time and comes back in another.
  uart.write(U::thr, 'H', 0);
  uart.write(U::thr, 'I', 0);
  uart.update(kChar9600);
  EXPECT_EQ(uart.read(U::lsr, 2 * kChar9600 - 1) & U::lsr_dr, 0);
  EXPECT_EQ(uart.read(U::rbr, 2 * kChar9600), 'H');
  EXPECT_EQ(uart.next_event(2 * kChar9600), 3 * kChar9600);
  EXPECT_EQ(uart.read(U::lsr, 3 * kChar9600 - 1) & U::lsr_dr, 0);
  EXPECT_EQ(uart.read(U::rbr, 3 * kChar9600), 'I');
}

TEST(LoopbackLine, RtsFeedsCtsAndDtrFeedsDsrAndDcd) {
  Uart8250 uart;
  LoopbackLine plug;
  uart.attach(&plug, 0);
  uart.write(U::mcr, U::mcr_rts, 0);
  // The mask keeps the four line levels and drops the change bits below them.
  EXPECT_EQ(uart.read(U::msr, 0) & 0xF0, U::msr_cts);
  uart.write(U::mcr, U::mcr_dtr, 0);
  EXPECT_EQ(uart.read(U::msr, 0) & 0xF0, U::msr_dsr | U::msr_dcd);
}

TEST(ScriptedLine, QueuedBytesAreTakenInOrderFromTheirTimes) {
  ScriptedLine line;
  line.send_at(10, "A");
  line.send("B");
  EXPECT_EQ(line.next_event(0), 10);
  EXPECT_FALSE(line.receive(9));
  EXPECT_EQ(line.receive(10), 'A');
  EXPECT_EQ(line.receive(10), 'B');
  EXPECT_EQ(line.next_event(10), kNever);
}

TEST(ScriptedLine, ScriptStepsMatchOneAfterAnother) {
  ScriptedLine line;
  line.expect("AT", "1", 5 * kMillisecond);
  line.expect("T\r", "2");
  for (char c : std::string("AT\r")) line.transmit(static_cast<std::uint8_t>(c), 100);
  // "T\r" was sent, but its "T" belongs to the first step.
  EXPECT_EQ(line.steps_left(), 1u);
  // The match completed at 100, so the reply is due 5 ms after that.
  EXPECT_EQ(line.next_event(100), 100 + 5 * kMillisecond);
  EXPECT_FALSE(line.receive(100));
  EXPECT_EQ(line.receive(100 + 5 * kMillisecond), '1');

  // The X before the match is skipped; "T\r" still completes the second step.
  for (char c : std::string("XT\r")) line.transmit(static_cast<std::uint8_t>(c), 200);
  EXPECT_EQ(line.steps_left(), 0u);
  EXPECT_EQ(line.receive(200), '2');
  EXPECT_EQ(line.transmitted_text(), "AT\rXT\r");
  EXPECT_EQ(line.transmitted()[3].at, 200);
}

TEST(ScriptedLine, RecordsOnlyRealChangesOfTheControlLines) {
  ScriptedLine line;
  line.set_dtr(false, 1);
  line.set_dtr(true, 2);
  line.set_dtr(true, 3);
  line.set_break(true, 4);
  line.set_rts(true, 5);
  // The changes are at 2, 4 and 5: DTR starts low, and raising it again at 3 adds nothing.
  ASSERT_EQ(line.changes().size(), 3u);
  EXPECT_EQ(line.changes()[0].at, 2);
  EXPECT_TRUE(line.changes()[1].signal == ScriptedLine::Signal::line_break);
  EXPECT_TRUE(line.dtr() && line.rts() && line.in_break());
}

}  // namespace
}  // namespace pc
