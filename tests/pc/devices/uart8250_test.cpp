#include "pc/devices/uart8250.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "pc/line/serial_test_lines.h"

namespace pc {
namespace {

using U = Uart8250;

// 2400 baud, 8N1: 10 bits of 1/2400 s.
constexpr Nanos kChar2400 = 4166666;

class UartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    uart.on_irq = [this](bool level) { irq_edges.push_back(level); };
    uart.attach(&line, 0);
  }
  // DLAB has to be set while the divisor is written, because offsets 0 and 1 otherwise reach THR
  // and IER. The last write clears it again and leaves the same format in force. Divisor 1047 is
  // 0417h, so 17h goes to DLL and 04h to DLM.
  void program(std::uint16_t divisor, std::uint8_t format, Nanos at = 0) {
    uart.write(U::lcr, U::lcr_dlab | format, at);
    uart.write(U::dll, static_cast<std::uint8_t>(divisor), at);
    uart.write(U::dlm, static_cast<std::uint8_t>(divisor >> 8), at);
    uart.write(U::lcr, format, at);
  }
  // The latest reported level counts as the current one, and an empty log means that the output
  // has never gone high.
  bool irq() const { return !irq_edges.empty() && irq_edges.back(); }

  Uart8250 uart;
  ScriptedLine line;
  std::vector<bool> irq_edges;
};

TEST_F(UartTest, DivisorLatchSharesOffsetsZeroAndOne) {
  // IER shares offset 1 with DLM. It gets a value before DLAB is set so that the read at the end
  // can show the divisor write left it alone.
  uart.write(U::ier, 0x05, 0);
  uart.write(U::lcr, U::lcr_dlab | 0x03, 0);
  uart.write(U::dll, 0x30, 0);
  uart.write(U::dlm, 0x01, 0);
  EXPECT_EQ(uart.read(U::dll, 0), 0x30);
  EXPECT_EQ(uart.read(U::dlm, 0), 0x01);
  // A second is far more than one character time at this divisor, so a byte sent by mistake would
  // have reached the line by now.
  uart.update(kSecond);
  EXPECT_TRUE(line.transmitted().empty());  // the DLL write was not a THR write
  EXPECT_EQ(uart.read(U::lsr, kSecond), U::lsr_thre | U::lsr_temt);

  uart.write(U::lcr, 0x03, kSecond);
  EXPECT_EQ(uart.read(U::ier, kSecond), 0x05);
  // 130h is 304, and 115200 / 304 is cut down to 378 baud.
  EXPECT_EQ(line.format().baud, 115200u / 0x130);
}

TEST_F(UartTest, BaudIs115200OverDivisor) {
  struct Case {
    std::uint16_t divisor;
    std::uint32_t baud;
  };
  // The quotient is cut to a whole number: 115200 / 1047 is about 110.03 and gives 110. A divisor
  // of 0 must give a rate of 0 and must not be divided by.
  for (Case c : {Case{1047, 110}, Case{384, 300}, Case{96, 1200}, Case{48, 2400}, Case{12, 9600},
                 Case{1, 115200}, Case{0, 0}}) {
    program(c.divisor, 0x03);
    EXPECT_EQ(line.format().baud, c.baud) << "divisor " << c.divisor;
  }
}

TEST_F(UartTest, LcrGivesTheLineFormat) {
  struct Case {
    std::uint8_t lcr;
    int data_bits, stop_bits;
    char parity;
  };
  // The low two bits give 5 to 8 data bits, bit 2 adds a stop bit, bit 3 turns parity on, bit 4
  // makes it even and bit 5 makes it fixed, so 2Bh is mark and 3Bh is space. In 11h bit 4 is set
  // without bit 3, so there is no parity.
  for (Case c : {Case{0x03, 8, 1, 'N'}, Case{0x0A, 7, 1, 'O'}, Case{0x1A, 7, 1, 'E'},
                 Case{0x07, 8, 2, 'N'}, Case{0x00, 5, 1, 'N'}, Case{0x2B, 8, 1, 'M'},
                 Case{0x3B, 8, 1, 'S'}, Case{0x11, 6, 1, 'N'}}) {
    program(12, c.lcr);
    EXPECT_EQ(uart.read(U::lcr, 0), c.lcr);
    EXPECT_EQ(line.format().data_bits, c.data_bits) << int(c.lcr);
    EXPECT_EQ(line.format().stop_bits, c.stop_bits) << int(c.lcr);
    EXPECT_EQ(line.format().parity, c.parity) << int(c.lcr);
  }
}

TEST_F(UartTest, RegistersReadBackTheirImplementedBits) {
  uart.write(U::ier, 0xFF, 0);
  // EFh leaves the loopback bit clear, so the modem outputs stay connected to the line. The upper
  // bits that are written do not read back.
  uart.write(U::mcr, 0xEF, 0);
  uart.write(U::scr, 0xA5, 0);
  EXPECT_EQ(uart.read(U::ier, 0), 0x0F);
  EXPECT_EQ(uart.read(U::mcr, 0), 0x0F);
  EXPECT_EQ(uart.read(U::scr, 0), 0xA5);
}

TEST_F(UartTest, DtrRtsAndBreakReachTheLineWithTheirTimes) {
  program(48, 0x03);
  uart.write(U::mcr, U::mcr_dtr | U::mcr_rts, 10);
  uart.write(U::lcr, 0x03 | U::lcr_break, 20);
  uart.write(U::mcr, U::mcr_rts, 30);
  uart.write(U::lcr, 0x03, 40);
  using S = ScriptedLine::Signal;
  const auto& c = line.changes();
  // Four writes after the setup make five changes, because the first one raises both DTR and RTS.
  // The write at 30 keeps RTS on, and a signal that does not change is not reported again.
  ASSERT_EQ(c.size(), 5u);
  EXPECT_TRUE(c[0].signal == S::dtr && c[0].on && c[0].at == 10);
  EXPECT_TRUE(c[1].signal == S::rts && c[1].on && c[1].at == 10);
  EXPECT_TRUE(c[2].signal == S::line_break && c[2].on && c[2].at == 20);
  EXPECT_TRUE(c[3].signal == S::dtr && !c[3].on && c[3].at == 30);
  EXPECT_TRUE(c[4].signal == S::line_break && !c[4].on && c[4].at == 40);
}

TEST_F(UartTest, AttachTellsANewLineTheCurrentState) {
  // Everything is set before the second line exists. That line sees no register write of its own,
  // so what it knows can only come from the attach call.
  program(12, 0x1A);
  uart.write(U::mcr, U::mcr_dtr, 0);
  ScriptedLine other;
  uart.attach(&other, 5);
  EXPECT_EQ(other.format().baud, 9600u);
  EXPECT_EQ(other.format().parity, 'E');
  EXPECT_TRUE(other.dtr());
  EXPECT_FALSE(other.rts());
}

struct SpeedCase {
  std::uint16_t divisor;
  std::uint8_t lcr;
  Nanos char_time;
};

class UartSpeedTest : public UartTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(UartSpeedTest, ThreAndTemtFollowTheCharacterTime) {
  const SpeedCase c = GetParam();
  program(c.divisor, c.lcr);
  const Nanos t = 1000, ct = c.char_time;
  uart.write(U::thr, 'A', t);
  // With the shift register idle, A passes through THR at once, which frees THR but leaves the
  // transmitter busy. B then has to wait in THR, so both status bits are clear.
  EXPECT_EQ(uart.read(U::lsr, t), U::lsr_thre);  // A in the shift register, THR free
  uart.write(U::thr, 'B', t);
  EXPECT_EQ(uart.read(U::lsr, t), 0);
  EXPECT_EQ(uart.next_event(t), t + ct);

  EXPECT_EQ(uart.read(U::lsr, t + ct - 1), 0);
  EXPECT_TRUE(line.transmitted().empty());
  // When A's last bit is out, B moves into the shift register and THR is free again. TEMT stays
  // clear for one more character time, until B has gone too.
  EXPECT_EQ(uart.read(U::lsr, t + ct), U::lsr_thre);
  ASSERT_EQ(line.transmitted().size(), 1u);
  EXPECT_EQ(line.transmitted()[0].byte, 'A');
  EXPECT_EQ(line.transmitted()[0].at, t + ct);

  EXPECT_EQ(uart.read(U::lsr, t + 2 * ct - 1), U::lsr_thre);
  EXPECT_EQ(uart.read(U::lsr, t + 2 * ct), U::lsr_thre | U::lsr_temt);
  ASSERT_EQ(line.transmitted().size(), 2u);
  EXPECT_EQ(line.transmitted()[1].byte, 'B');
  EXPECT_EQ(line.transmitted()[1].at, t + 2 * ct);
  EXPECT_EQ(uart.next_event(t + 2 * ct), kNever);
}

// A character is a start bit, the data bits, any parity bit and the stop bits. 8N2 at 110 baud is
// 11 bits, or 100 ms; 7N1 at 115200 baud is 9 bits, or 78125 ns.
INSTANTIATE_TEST_SUITE_P(Speeds, UartSpeedTest,
                         ::testing::Values(SpeedCase{48, 0x03, kChar2400},    // 2400 8N1
                                           SpeedCase{12, 0x03, 1041666},      // 9600 8N1
                                           SpeedCase{384, 0x1A, 33333333},    // 300 7E1
                                           SpeedCase{1047, 0x07, 100000000},  // 110 8N2
                                           SpeedCase{1, 0x02, 78125}));       // 115200 7N1

// A byte the line has is on the wire from then and in RBR one character time
// later; the next follows one character time after that.
TEST_F(UartTest, ReceivesOneByteEachCharacterTime) {
  program(48, 0x03);
  line.send("AB");
  uart.update(0);
  EXPECT_EQ(uart.next_event(0), kChar2400);
  EXPECT_EQ(uart.read(U::lsr, kChar2400 - 1) & U::lsr_dr, 0);
  EXPECT_EQ(uart.read(U::lsr, kChar2400) & U::lsr_dr, U::lsr_dr);
  EXPECT_EQ(uart.read(U::rbr, kChar2400), 'A');
  EXPECT_EQ(uart.read(U::lsr, kChar2400) & U::lsr_dr, 0);
  EXPECT_EQ(uart.next_event(kChar2400), 2 * kChar2400);

  EXPECT_EQ(uart.read(U::lsr, 2 * kChar2400 - 1) & U::lsr_dr, 0);
  EXPECT_EQ(uart.read(U::lsr, 2 * kChar2400) & U::lsr_dr, U::lsr_dr);
  EXPECT_EQ(uart.read(U::rbr, 2 * kChar2400), 'B');
  EXPECT_EQ(line.pending(), 0u);
}

TEST_F(UartTest, ByteArrivingWhileDataReadyOverruns) {
  program(48, 0x03);
  line.send("XY");
  uart.update(0);
  uart.update(kChar2400);
  uart.update(2 * kChar2400);
  EXPECT_EQ(uart.read(U::lsr, 2 * kChar2400), U::lsr_dr | U::lsr_oe | U::lsr_thre | U::lsr_temt);
  EXPECT_EQ(uart.read(U::lsr, 2 * kChar2400), U::lsr_dr | U::lsr_thre | U::lsr_temt);
  EXPECT_EQ(uart.read(U::rbr, 2 * kChar2400), 'Y');
}

// The line keeps its own clock: an update that comes late finds every byte due
// meanwhile, each due one character time after the one before, and the run
// goes on from there as if the UART had been on time.
TEST_F(UartTest, ALateHostLosesNoLineTime) {
  program(48, 0x03);
  line.send("ABCDE");
  uart.update(0);
  EXPECT_EQ(uart.read(U::rbr, kChar2400), 'A');
  const Nanos late = 4 * kChar2400 + kChar2400 / 2;
  std::string got;
  while (uart.read(U::lsr, late) & U::lsr_dr)
    got.push_back(static_cast<char>(uart.read(U::rbr, late)));
  EXPECT_EQ(got, "BCD");
  EXPECT_EQ(uart.next_event(late), 5 * kChar2400);
  EXPECT_EQ(uart.read(U::rbr, 5 * kChar2400), 'E');

  // After the line ran empty, the next run is on the wire from when the line
  // has it: the UART wakes then and takes it a character time on.
  line.send_at(10 * kChar2400, "FG");
  EXPECT_EQ(uart.next_event(6 * kChar2400), 10 * kChar2400);
  uart.update(10 * kChar2400);
  EXPECT_EQ(uart.next_event(10 * kChar2400), 11 * kChar2400);
  EXPECT_EQ(uart.read(U::rbr, 11 * kChar2400), 'F');
  EXPECT_EQ(uart.next_event(11 * kChar2400), 12 * kChar2400);
}

// A line that says how many bytes it holds, as the Hayes modem does.
class CountingLine : public ScriptedLine {
 public:
  // Reports the real number of queued bytes, which lets the UART limit how long a batch may be put
  // off.
  std::size_t backlog() const override { return pending(); }
};

// A host taking a run of bytes in batches is woken up to the slack late, but
// no later than the last byte the line has ready.
TEST(UartBatches, ARunIsTakenInBatchesNoLongerThanWhatTheLineHasReady) {
  constexpr Nanos kSlack = 100 * kMillisecond;
  ScriptedLine unknown;
  CountingLine counted;
  for (ScriptedLine* line : {&unknown, static_cast<ScriptedLine*>(&counted)}) {
    Uart8250 uart;
    uart.attach(line, 0);
    uart.write(U::lcr, U::lcr_dlab | 0x03, 0);
    uart.write(U::dll, 48, 0);
    uart.write(U::dlm, 0, 0);
    uart.write(U::lcr, 0x03, 0);
    line->send("ABCDEF");
    uart.update(0);
    EXPECT_EQ(uart.read(U::rbr, kChar2400), 'A');
    const Nanos late = 4 * kChar2400 + kChar2400 / 2;
    while (uart.read(U::lsr, late) & U::lsr_dr) uart.read(U::rbr, late);
    // E is due at five character times; E and F are all the line holds.
    const Nanos expected =
        line == &counted ? 5 * kChar2400 + 2 * kChar2400 : 5 * kChar2400 + kSlack;
    EXPECT_EQ(uart.next_event(late, kSlack), expected)
        << (line == &counted ? "counted" : "unknown");
  }
}

// A byte due while RBR is still full overruns only once the program has had
// a character time to read RBR; a host that was late gives it none.
TEST_F(UartTest, AByteDueWhileTheProgramHadNoTimeWaitsOnTheLine) {
  program(48, 0x03);
  line.send("XY");
  uart.update(0, 0);
  const Nanos late = 5 * kChar2400;
  uart.update(late, 10 * kMicrosecond);
  EXPECT_EQ(uart.read(U::lsr, late, 10 * kMicrosecond), U::lsr_dr | U::lsr_thre | U::lsr_temt);
  EXPECT_EQ(uart.read(U::rbr, late, 12 * kMicrosecond), 'X');
  EXPECT_EQ(uart.read(U::rbr, late, 14 * kMicrosecond), 'Y');

  // A program that does not read loses the byte as on the chip.
  line.send("Z");
  uart.update(late + kChar2400, kChar2400);
  uart.update(late + 2 * kChar2400, 2 * kChar2400);
  line.send("!");
  uart.update(late + 3 * kChar2400, 3 * kChar2400);
  uart.update(late + 4 * kChar2400, 4 * kChar2400);
  EXPECT_EQ(uart.read(U::lsr, late + 4 * kChar2400, 4 * kChar2400) & U::lsr_oe, U::lsr_oe);
  EXPECT_EQ(uart.read(U::rbr, late + 4 * kChar2400, 4 * kChar2400), '!');
}

// The BIOS writes the divisor with LCR at 80h, 5 data bits, for a moment: the
// byte then on the wire still comes in whole at its own time, and the new
// speed applies from the next byte, whichever way the host is late.
TEST_F(UartTest, AFormatSetWhileAByteIsOnTheWireAppliesFromTheNextByte) {
  constexpr Nanos kChar4800 = kChar2400 / 2;
  for (const Nanos late : {Nanos{0}, 3 * kChar2400}) {
    Uart8250 u;
    ScriptedLine l;
    u.attach(&l, 0);
    u.write(U::lcr, U::lcr_dlab | 0x03, 0);
    u.write(U::dll, 48, 0);
    u.write(U::dlm, 0, 0);
    u.write(U::lcr, 0x03, 0);
    l.send("lmn");
    u.update(0);
    // Past the character time of a 5-bit byte, short of this one's.
    const Nanos at = kChar2400 * 4 / 5;
    for (auto [offset, value] :
         {std::pair{U::lcr, 0x80}, {U::dll, 24}, {U::dlm, 0}, {U::lcr, 0x03}})
      u.write(offset, static_cast<std::uint8_t>(value), at);
    if (late == 0) {
      EXPECT_EQ(u.read(U::lsr, kChar2400 - 1) & U::lsr_dr, 0);
      EXPECT_EQ(u.read(U::rbr, kChar2400), 'l');
      EXPECT_EQ(u.next_event(kChar2400), kChar2400 + kChar4800);
      EXPECT_EQ(u.read(U::rbr, kChar2400 + kChar4800), 'm');
    } else {
      std::string got;
      while (u.read(U::lsr, late) & U::lsr_dr)
        got.push_back(static_cast<char>(u.read(U::rbr, late)));
      EXPECT_EQ(got, "lmn") << "late";
    }
  }
}

TEST_F(UartTest, SevenDataBitsDropTheEighthBothWays) {
  program(48, 0x1A);
  line.send("\xC1");
  uart.update(0);
  EXPECT_EQ(uart.read(U::rbr, kChar2400), 0x41);
  uart.write(U::thr, 0xC1, 0);
  uart.update(kSecond);
  ASSERT_EQ(line.transmitted().size(), 1u);
  EXPECT_EQ(line.transmitted()[0].byte, 0x41);
}

TEST_F(UartTest, IirReportsSourcesInPriorityOrder) {
  program(48, 0x03);
  line.send("AB");
  line.set_dcd(true);
  uart.write(U::mcr, U::mcr_out2, 0);
  uart.write(U::ier, 0x0F, 0);  // THR is empty: the THRE source latches at once
  uart.update(kChar2400);       // A is in
  uart.update(2 * kChar2400);   // B overruns it
  EXPECT_TRUE(irq());

  const Nanos t = 2 * kChar2400;
  EXPECT_EQ(uart.read(U::iir, t), U::iir_line_status);
  uart.read(U::lsr, t);
  EXPECT_EQ(uart.read(U::iir, t), U::iir_received_data);
  uart.read(U::rbr, t);
  EXPECT_EQ(uart.read(U::iir, t), U::iir_thre);  // this read clears it
  EXPECT_EQ(uart.read(U::iir, t), U::iir_modem_status);
  EXPECT_TRUE(irq());
  uart.read(U::msr, t);
  EXPECT_EQ(uart.read(U::iir, t), U::iir_none);
  EXPECT_FALSE(irq());
}

TEST_F(UartTest, ThreInterruptClearedByIirReadOrThrWrite) {
  program(48, 0x03);
  uart.write(U::ier, U::ier_etbei, 0);
  EXPECT_EQ(uart.read(U::iir, 0), U::iir_thre);
  EXPECT_EQ(uart.read(U::iir, 0), U::iir_none);

  uart.write(U::thr, 'A', 0);  // goes straight to the shift register: THR empty again
  EXPECT_EQ(uart.read(U::iir, 0), U::iir_thre);
  uart.write(U::thr, 'B', 0);  // waits in THR
  EXPECT_EQ(uart.read(U::iir, 0), U::iir_none);
  EXPECT_EQ(uart.read(U::iir, kChar2400 - 1), U::iir_none);
  // OUT2 has been off so far, so no edge could reach the bus. It is turned on while nothing is
  // pending, which ties the next edge to B leaving THR.
  uart.write(U::mcr, U::mcr_out2, kChar2400 - 1);
  EXPECT_FALSE(irq());
  uart.update(kChar2400);  // B moves on: THR empty again
  EXPECT_TRUE(irq());
  uart.write(U::thr, 'C', kChar2400);
  EXPECT_FALSE(irq());
  EXPECT_EQ(uart.read(U::iir, kChar2400), U::iir_none);
  // C waited behind B for a whole character time; its move into the shift register empties THR and
  // raises the source again.
  EXPECT_EQ(uart.read(U::iir, 2 * kChar2400), U::iir_thre);
}

TEST_F(UartTest, Out2GatesTheInterruptOntoTheBus) {
  program(48, 0x03);
  uart.write(U::ier, U::ier_erbfi, 0);
  uart.write(U::mcr, U::mcr_dtr | U::mcr_rts, 0);
  line.send("A");
  uart.update(0);
  uart.update(kChar2400);
  EXPECT_EQ(uart.read(U::iir, kChar2400), U::iir_received_data);
  EXPECT_TRUE(irq_edges.empty());

  uart.write(U::mcr, 0x0B, kChar2400);
  uart.write(U::mcr, 0x03, kChar2400);
  uart.write(U::mcr, 0x0B, kChar2400);
  uart.read(U::rbr, kChar2400);
  EXPECT_EQ(irq_edges, (std::vector<bool>{true, false, true, false}));
}

TEST_F(UartTest, MsrDeltasSetOnChangeAndClearOnRead) {
  uart.write(U::ier, U::ier_edssi, 0);
  uart.write(U::mcr, U::mcr_out2, 0);
  line.set_cts(true);
  uart.update(1);
  EXPECT_TRUE(irq());
  // The change bit comes with the new level and is gone at the next read, which shows only the
  // level.
  EXPECT_EQ(uart.read(U::msr, 1), U::msr_cts | U::msr_dcts);
  EXPECT_FALSE(irq());
  EXPECT_EQ(uart.read(U::msr, 2), U::msr_cts);

  line.set_ri(true);  // RI reports only its trailing edge
  EXPECT_EQ(uart.read(U::msr, 3), U::msr_cts | U::msr_ri);
  line.set_ri(false);
  EXPECT_EQ(uart.read(U::msr, 4), U::msr_cts | U::msr_teri);

  line.set_dsr(true);
  line.set_dcd(true);
  EXPECT_EQ(uart.read(U::msr, 5), U::msr_cts | U::msr_dsr | U::msr_dcd | U::msr_ddsr | U::msr_ddcd);
  line.set_status({});
  // CTS, DSR and DCD fall together and each sets its change bit. RI was already low, so its
  // trailing-edge bit stays clear.
  EXPECT_EQ(uart.read(U::msr, 6), U::msr_dcts | U::msr_ddsr | U::msr_ddcd);
}

TEST_F(UartTest, LoopbackTurnsTheLineAwayAndFeedsTheReceiver) {
  program(48, 0x03);
  uart.write(U::ier, U::ier_erbfi, 0);
  uart.write(U::mcr, U::mcr_dtr | U::mcr_rts, 0);
  ASSERT_TRUE(line.dtr() && line.rts());

  uart.write(U::mcr, U::mcr_loop | U::mcr_dtr | U::mcr_out2, 100);
  EXPECT_FALSE(line.dtr());
  EXPECT_FALSE(line.rts());
  // DTR -> DSR, RTS -> CTS, OUT1 -> RI, OUT2 -> DCD.
  EXPECT_EQ(uart.read(U::msr, 100), U::msr_dsr | U::msr_dcd | U::msr_ddsr | U::msr_ddcd);
  uart.write(U::mcr, U::mcr_loop | U::mcr_rts | U::mcr_out1, 100);
  EXPECT_EQ(uart.read(U::msr, 100),
            U::msr_cts | U::msr_ri | U::msr_dcts | U::msr_ddsr | U::msr_ddcd);

  line.send("Z");
  uart.write(U::mcr, U::mcr_loop | U::mcr_out2, 100);
  uart.write(U::thr, 'Q', 100);
  EXPECT_EQ(uart.read(U::lsr, 100 + kChar2400 - 1) & U::lsr_dr, 0);
  EXPECT_EQ(uart.read(U::lsr, 100 + kChar2400) & U::lsr_dr, U::lsr_dr);
  EXPECT_EQ(uart.read(U::iir, 100 + kChar2400), U::iir_received_data);
  EXPECT_FALSE(irq());  // the OUT2 pin is held inactive in loopback
  EXPECT_EQ(uart.read(U::rbr, 100 + kChar2400), 'Q');
  EXPECT_TRUE(line.transmitted().empty());
  EXPECT_EQ(line.pending(), 1u);

  const Nanos later = 100 + 2 * kChar2400;
  uart.write(U::mcr, 0x0B, later);
  EXPECT_TRUE(line.dtr() && line.rts());
  uart.update(later);
  uart.update(later + kChar2400);
  EXPECT_TRUE(irq());
  EXPECT_EQ(uart.read(U::rbr, later + kChar2400), 'Z');
}

TEST_F(UartTest, NextEventLetsTimeJumpToTheNextByte) {
  EXPECT_EQ(uart.next_event(0), kNever);
  line.send("A");
  EXPECT_EQ(uart.next_event(0), kNever);  // no divisor yet: the receiver does not run

  program(48, 0x03);
  uart.update(0);
  EXPECT_EQ(uart.read(U::rbr, kChar2400), 'A');
  line.send_at(50 * kMillisecond, "B");
  line.send("C");
  EXPECT_EQ(uart.next_event(kChar2400), 50 * kMillisecond);
  uart.write(U::thr, 'x', kChar2400);
  EXPECT_EQ(uart.next_event(kChar2400), 2 * kChar2400);

  uart.update(50 * kMillisecond);
  EXPECT_EQ(uart.next_event(50 * kMillisecond), 50 * kMillisecond + kChar2400);
  EXPECT_EQ(uart.read(U::rbr, 50 * kMillisecond + kChar2400), 'B');
  EXPECT_EQ(uart.next_event(50 * kMillisecond + kChar2400), 50 * kMillisecond + 2 * kChar2400);
}

TEST_F(UartTest, ByteWaitingForTheBaudGeneratorStartsWhenItIsProgrammed) {
  uart.write(U::thr, 'A', 0);
  uart.update(kSecond);
  EXPECT_TRUE(line.transmitted().empty());
  // Without a divisor the byte still moves into the shift register, so THR is free but TEMT is
  // clear, and nothing goes out however long it waits.
  EXPECT_EQ(uart.read(U::lsr, kSecond), U::lsr_thre);
  uart.write(U::lcr, U::lcr_dlab | 0x03, kSecond);
  uart.write(U::dll, 48, kSecond);  // the baud generator starts here
  uart.write(U::lcr, 0x03, kSecond);
  uart.update(kSecond + kChar2400 - 1);
  EXPECT_TRUE(line.transmitted().empty());
  uart.update(kSecond + kChar2400);
  ASSERT_EQ(line.transmitted().size(), 1u);
  // The character time counts from the divisor write, not from the THR write a second before.
  EXPECT_EQ(line.transmitted()[0].at, kSecond + kChar2400);
}

}  // namespace
}  // namespace pc
