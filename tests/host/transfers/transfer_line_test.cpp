// The line between a UART and its back-end while a transfer's program has it:
// the program's bytes leave one character time apart, the far end's reach the
// program and not the PC, the PC's are dropped; afterwards all passes again.
// And CTRL-] b's break.
#include "host/transfers/transfer_line.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "pc/line/serial_test_lines.h"

namespace transfers_test {
namespace {

using host::transfers::TransferLine;
using pc::kMillisecond;
using Signal = pc::ScriptedLine::Signal;

class FakeProgram : public host::transfers::LineUser {
 public:
  void from_line(std::uint8_t byte, pc::Nanos now) override {
    got.push_back(static_cast<char>(byte));
    got_at.push_back(now);
  }
  bool has_for_line() const override { return !out.empty(); }
  std::uint8_t take_for_line() override {
    const char c = out.front();
    out.pop_front();
    return static_cast<std::uint8_t>(c);
  }
  void poll(pc::Nanos) override {}
  pc::Nanos next_event(pc::Nanos) override { return pc::kNever; }
  void line_ended(pc::Nanos now) override { ended_at.push_back(now); }

  std::deque<char> out;
  std::vector<pc::Nanos> ended_at;
  std::string got;
  std::vector<pc::Nanos> got_at;
};

pc::LineFormat at_9600() {
  pc::LineFormat f;
  f.baud = 9600;
  return f;
}

TEST(TransferLine, TheProgramsBytesLeaveOneCharacterTimeApart) {
  pc::ScriptedLine wire;
  TransferLine line(&wire);
  line.set_format(at_9600(), 0);
  const pc::Nanos each = at_9600().char_time();
  FakeProgram program;
  program.out = {'a', 'b', 'c'};
  line.attach(&program, 0);
  line.poll(0);
  EXPECT_EQ(wire.transmitted_text(), "a");
  EXPECT_EQ(line.next_event(0), each);
  line.poll(each / 2);
  EXPECT_EQ(wire.transmitted_text(), "a");
  line.poll(3 * each);
  ASSERT_EQ(wire.transmitted_text(), "abc");
  EXPECT_EQ(wire.transmitted()[1].at, each);
  EXPECT_EQ(wire.transmitted()[2].at, 2 * each);
}

TEST(TransferLine, TheFarEndsBytesGoToTheProgramAndNotToThePc) {
  pc::ScriptedLine wire;
  TransferLine line(&wire);
  line.set_format(at_9600(), 0);
  const pc::Nanos each = at_9600().char_time();
  FakeProgram program;
  line.attach(&program, 0);
  wire.send("xyz");
  EXPECT_EQ(line.receive(0), std::nullopt);
  EXPECT_EQ(line.backlog(), 0u);
  line.transmit('P', 0);  // the PC's byte meets no one
  line.poll(0);
  line.poll(each);
  line.poll(2 * each);
  EXPECT_EQ(program.got, "xyz");
  EXPECT_EQ(program.got_at, (std::vector<pc::Nanos>{0, each, 2 * each}));
  EXPECT_EQ(wire.transmitted_text(), "");
  EXPECT_FALSE(line.status(0).dcd);

  line.attach(nullptr, 3 * each);
  wire.send("k");
  line.transmit('Q', 3 * each);
  EXPECT_EQ(line.receive(3 * each), 'k');
  EXPECT_EQ(wire.transmitted_text(), "Q");
}

// A '*' may begin a ZMODEM start, so the watch holds it; with the next byte
// already there that is no gap on the line: the UART's run of bytes, and so
// its timing, must not break at every '*' of a file (an XMODEM receive lost
// a batch's time at each one).
TEST(TransferLine, AHeldStarIsNoGapWhileTheNextByteIsThere) {
  pc::ScriptedLine wire;
  TransferLine line(&wire);
  line.set_format(at_9600(), 0);
  wire.send("a*b**c*");
  std::string got;
  for (int i = 0; i < 6; ++i) {
    ASSERT_EQ(line.next_event(0), 0) << "after " << got;
    std::optional<std::uint8_t> byte = line.receive(0);
    ASSERT_TRUE(byte.has_value()) << "after " << got;
    got.push_back(static_cast<char>(*byte));
  }
  EXPECT_EQ(got, "a*b**c");
  // The last '*' has nothing after it yet: it waits for its moment.
  EXPECT_EQ(line.receive(0), std::nullopt);
  EXPECT_EQ(line.receive(host::transfers::ZmodemStartWatch::kHold), '*');
}

TEST(TransferLine, AFarEndThatHangsUpEndsTheLineOnceItsBytesAreInAndWhatFollowsIsDropped) {
  pc::ScriptedLine wire;
  TransferLine line(&wire);
  line.set_format(at_9600(), 0);
  const pc::Nanos each = at_9600().char_time();
  FakeProgram program;
  line.attach(&program, 0);  // no carrier yet: a pty's program opens it later
  line.poll(0);
  EXPECT_TRUE(program.ended_at.empty());
  wire.set_dcd(true);
  line.poll(each);
  // Its last bytes, then it is gone.
  wire.send("ok");
  wire.set_dcd(false);
  line.poll(2 * each);
  line.poll(3 * each);
  line.poll(4 * each);
  EXPECT_EQ(program.got, "ok");
  ASSERT_EQ(program.ended_at.size(), 1u);
  EXPECT_GT(program.ended_at[0], program.got_at.back()) << "told after its last byte";
  program.out = {'Z', 'F'};
  line.poll(5 * each);
  line.poll(6 * each);
  EXPECT_EQ(wire.transmitted_text(), "");
  EXPECT_FALSE(program.has_for_line());
  EXPECT_EQ(program.ended_at.size(), 1u);

  // The next transfer starts afresh; a line whose carrier never came never ends.
  FakeProgram next;
  line.attach(&next, 7 * each);
  line.poll(8 * each);
  next.out = {'a'};
  line.poll(9 * each);
  EXPECT_TRUE(next.ended_at.empty());
  EXPECT_EQ(wire.transmitted_text(), "a");
}

TEST(TransferLine, ABreakLastsItsLengthUnlessThePcHoldsOne) {
  pc::ScriptedLine wire;
  TransferLine line(&wire);
  line.send_break(10 * kMillisecond);
  EXPECT_TRUE(wire.in_break());
  EXPECT_EQ(line.next_event(10 * kMillisecond), 10 * kMillisecond + TransferLine::kBreakLength);
  line.poll(10 * kMillisecond + TransferLine::kBreakLength - 1);
  EXPECT_TRUE(wire.in_break());
  line.poll(10 * kMillisecond + TransferLine::kBreakLength);
  EXPECT_FALSE(wire.in_break());
  ASSERT_EQ(wire.changes().size(), 2u);
  EXPECT_EQ(wire.changes()[1].at, 10 * kMillisecond + TransferLine::kBreakLength);

  line.send_break(pc::kSecond);
  line.set_break(true, pc::kSecond + kMillisecond);  // the PC's own, through its LCR
  line.poll(pc::kSecond + TransferLine::kBreakLength);
  EXPECT_TRUE(wire.in_break());
  line.set_break(false, 2 * pc::kSecond);
  EXPECT_FALSE(wire.in_break());
}

}  // namespace
}  // namespace transfers_test
