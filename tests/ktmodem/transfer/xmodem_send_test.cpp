// Sending with XMODEM (F2, name=x, F2) to a scripted receiver in virtual time:
// the blocks on the line, retries up to the tenth attempt, EOT until its ACK,
// line noise, progress, the data display and the forced 8-bit line.
#include <gtest/gtest.h>

#include <random>

#include "tests/ktmodem/transfer/transfer_desk.h"

namespace {

using namespace transfertest;

TEST(XmodemSend, ThreeHundredBytesGoAsThreeBlocksTheLastPaddedWithCtrlZThenEot) {
  ReceiverPeer peer;
  TransferDesk t(peer);
  const std::string data = test_bytes(300);
  t.k.d.write_file("REPORT.TXT", data);
  t.command("F2", "report.txt=x");
  EXPECT_EQ(t.status(), "Press F2 again to begin XMODEM send.");
  EXPECT_EQ(t.k.online().transfer_state, 3);
  ASSERT_TRUE(t.transfer("F2"));
  EXPECT_EQ(t.status(), "Transfer complete.  Press any key.");
  // frames lists every good frame, repeats included, so exactly 1, 2, 3 also shows that no block
  // went twice; blocks alone would hide a resend.
  EXPECT_EQ(peer.frames, (std::vector<std::uint8_t>{1, 2, 3}));
  ASSERT_EQ(peer.blocks.size(), 3u);
  EXPECT_EQ(peer.blocks[0], data.substr(0, 128));
  EXPECT_EQ(peer.blocks[1], data.substr(128, 128));
  EXPECT_EQ(peer.blocks[2], data.substr(256, 44) + std::string(84, '\x1A'));
  EXPECT_EQ(peer.eots, 1);
  t.k.key("ENTER");
  EXPECT_TRUE(t.idle());
  EXPECT_EQ(t.status(), "F1 for Help.  F8 to PAUSE.   F9 to EXIT.");
}

// The block buffer is the area a received file or a marked text used before:
// none of that reaches the remote.
TEST(XmodemSend, AShortFileSentAfterAReceivedOneIsPaddedWithCtrlZOnly) {
  ReceiverPeer peer;
  TransferDesk t(peer);
  // Filled before the transfer so that stale bytes would show: only 20 of the block's 128 bytes
  // are data, and an 'R' among the other 108 fails the comparison.
  t.k.data().transfer_buffer.fill('R');  // what a receive left
  const std::string data = test_bytes(20);
  t.k.d.write_file("SHORT.TXT", data);
  t.command("F2", "short.txt=x");
  ASSERT_TRUE(t.transfer("F2"));
  EXPECT_EQ(t.status(), "Transfer complete.  Press any key.");
  ASSERT_EQ(peer.blocks.size(), 1u);
  EXPECT_TRUE(same_bytes(peer.blocks[0], padded(data)));
}

TEST(XmodemSend, OnDos1TheFileIsReadThroughTheDefaultFcb) {
  ReceiverPeer peer;
  TransferDesk t(peer, 0xE0, 0x03, Reach::online_command, {.dos = {1, 10}});
  const std::string data = test_bytes(300);
  t.k.d.write_file("OLD.TXT", data);
  t.command("F2", "old.txt=x");
  ASSERT_TRUE(t.transfer("F2"));
  EXPECT_EQ(t.status(), "Transfer complete.  Press any key.");
  ASSERT_EQ(peer.blocks.size(), 3u);
  // 300 bytes end 44 bytes into the third record, so this covers a partial last record too: 384
  // bytes come across, the last 84 of them padding.
  EXPECT_EQ(peer.blocks[0] + peer.blocks[1] + peer.blocks[2], padded(data));
}

struct Attempts {
  // Also decides whether the EOT may follow: with 9 the tenth copy is acknowledged and one EOT
  // comes, with 10 the block never gets through and no EOT may be sent.
  int naks;  // answers to block 1 before its ACK; 10 or more: never an ACK
  const char* closing;
  int frames;
  int eots;
};

class SendingAgainstNaks : public ::testing::TestWithParam<Attempts> {};

TEST_P(SendingAgainstNaks, EachBlockGoesUpToTenTimes) {
  const Attempts& c = GetParam();
  ReceiverPeer peer;
  // The peer asks this only about frames it would acknowledge. seen already counts the current
  // copy, so with naks = 9 copies 1 to 9 get NAK and copy 10 gets ACK. A refused block is not
  // kept, which leaves number 1 the expected one for the next copy.
  peer.answer = [&](std::uint8_t number, int seen) -> std::optional<std::uint8_t> {
    return number == 1 && seen <= c.naks ? NAK : ACK;
  };
  TransferDesk t(peer);
  t.k.d.write_file("ONE.TXT", "one block");
  t.command("F2", "one.txt=x");
  ASSERT_TRUE(t.transfer("F2"));
  EXPECT_EQ(t.status(), c.closing);
  EXPECT_EQ(static_cast<int>(peer.frames.size()), c.frames);
  EXPECT_EQ(peer.eots, c.eots);
}

INSTANTIATE_TEST_SUITE_P(
    Send, SendingAgainstNaks,
    ::testing::Values(Attempts{9, "Transfer complete.  Press any key.", 10, 1},
                      Attempts{10, "No acknowledgement of sector, aborting.  Press any key.", 10,
                               0}));

TEST(XmodemSend, SilenceAfterABlockCountsAsAnAttemptAfterTenSeconds) {
  ReceiverPeer peer;
  // No answer also means the peer does not keep the block, so the second copy is still the
  // expected number 1 and is stored and acknowledged normally.
  peer.answer = [](std::uint8_t, int seen) -> std::optional<std::uint8_t> {
    if (seen == 1) return std::nullopt;
    return ACK;
  };
  TransferDesk t(peer);
  t.k.d.write_file("ONE.TXT", "x");
  t.command("F2", "one.txt=x");
  ASSERT_TRUE(t.transfer("F2"));
  EXPECT_EQ(t.status(), "Transfer complete.  Press any key.");
  ASSERT_EQ(peer.frames.size(), 2u);
  // Taken from the bytes as they left the PC, so the gap runs from the start of one copy to the
  // start of the next and includes the first copy's time on the line.
  const std::vector<Nanos> soh = peer.frame_starts();
  ASSERT_EQ(soh.size(), 2u);
  // The 0.14 s is the block itself: 132 characters of 10 bits at 9600 bit/s take 0.1375 s, and the
  // ten seconds of silence come on top.
  EXPECT_NEAR(static_cast<double>(soh[1] - soh[0]) / kSecond, 10.0 + 0.14, 0.3);
}

struct EotCase {
  // EOTs refused before the first ACK: with 3, EOTs 1 to 3 get NAK and the fourth is acknowledged,
  // hence eots = 4. With 10 no ACK comes within the ten attempts.
  int naks;
  const char* closing;
  int eots;
};

class EndOfFile : public ::testing::TestWithParam<EotCase> {};

TEST_P(EndOfFile, EotGoesAgainUntilItsAckTenTimesAtMost) {
  ReceiverPeer peer;
  peer.eot_answer = [&](int nth) -> std::optional<std::uint8_t> {
    return nth <= GetParam().naks ? NAK : ACK;
  };
  TransferDesk t(peer);
  t.k.d.write_file("E.TXT", std::string(200, 'e'));
  t.command("F2", "e.txt=x");
  ASSERT_TRUE(t.transfer("F2"));
  EXPECT_EQ(t.status(), GetParam().closing);
  EXPECT_EQ(peer.eots, GetParam().eots);
  // Both blocks (128 bytes, then 72 and padding) are acknowledged before the first EOT, so the
  // peer holds them even in the case where the end is never confirmed.
  EXPECT_EQ(peer.blocks.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Send, EndOfFile,
    ::testing::Values(EotCase{0, "Transfer complete.  Press any key.", 1},
                      EotCase{3, "Transfer complete.  Press any key.", 4},
                      EotCase{9, "Transfer complete.  Press any key.", 10},
                      EotCase{10, "No ACK at end of file, aborting.  Press any key.", 10}));

TEST(XmodemSend, AnEmptyFileSendsOnlyEot) {
  ReceiverPeer peer;
  TransferDesk t(peer);
  t.k.d.write_file("EMPTY.TXT", "");
  t.command("F2", "empty.txt=x");
  ASSERT_TRUE(t.transfer("F2"));
  EXPECT_EQ(t.status(), "Transfer complete.  Press any key.");
  EXPECT_TRUE(peer.frames.empty());
  EXPECT_EQ(peer.eots, 1);
}

// A flipped or dropped byte somewhere in a block, in a seeded stream: the
// receiver asks again, and keeps every block once and in order.
TEST(XmodemSend, LineNoiseMakesTheBlockGoAgain) {
  // Fixed seeds make each run damage the same bytes, so a failure can be repeated.
  for (unsigned seed : {11u, 12u, 13u}) {
    std::mt19937 random(seed);
    ReceiverPeer peer;
    int damaged = 0;
    // Called for the 131 bytes after each SOH, never for the SOH itself. Sixteen clean frames give
    // 2096 calls, so odds of 1 in 400 mean about five hits.
    peer.noise = [&](std::size_t, std::size_t, std::uint8_t byte) -> std::optional<std::uint8_t> {
      if (random() % 400 != 0) return byte;
      ++damaged;
      // A dropped byte leaves the frame at 131 of 132 bytes; the peer sends its NAK only after a
      // second of quiet.
      if (random() % 2) return std::nullopt;
      // Flips exactly one bit, so the byte is sure to differ; the peer has its full count and
      // answers NAK at once.
      return static_cast<std::uint8_t>(byte ^ (1u << (random() % 8)));
    };
    TransferDesk t(peer);
    const std::string data = test_bytes(16 * 128, seed);
    t.k.d.write_file("NOISE.BIN", data);
    t.command("F2", "noise.bin=x");
    ASSERT_TRUE(t.transfer("F2")) << seed;
    EXPECT_EQ(t.status(), "Transfer complete.  Press any key.") << seed;
    EXPECT_GT(damaged, 0) << seed;
    std::string got;
    for (const std::string& b : peer.blocks) got += b;
    EXPECT_TRUE(same_bytes(got, data)) << seed;
    // Frame starts are recorded before the noise is applied, so more than 16 means that the PC
    // itself sent blocks again.
    EXPECT_GT(peer.frame_starts().size(), 16u) << seed;
  }
}

TEST(XmodemSend, ADozenBlocksShowTheirProgressAndTheDataWhenAsked) {
  ReceiverPeer peer;
  TransferDesk t(peer);
  // Every data byte has the value of SOH. The peer looks for SOH only between frames and otherwise
  // counts to 132, so these bytes start no new frame.
  t.k.d.write_file("BIG.TXT", std::string(13 * 128, '\x01'));
  t.command("F2", "big.txt=XD");
  ASSERT_TRUE(t.transfer("F2"));
  for (int n = 1; n <= 13; ++n) EXPECT_TRUE(t.saw("Sending Sector " + std::to_string(n))) << n;
  EXPECT_EQ(peer.blocks.size(), 13u);
  EXPECT_EQ(t.k.work_row(1), std::string(64, '.'));  // unprintable bytes show as dots
}

TEST(XmodemSend, ASevenBitLineBecomesEightBitsAndStaysSo) {
  ReceiverPeer peer;
  TransferDesk t(peer, 0xE0, 0x1A);  // 7 data bits, even parity
  // Checks the starting point; without it the 8 bits found after the transfer would not prove a
  // change.
  ASSERT_EQ(peer.format.data_bits, 7);
  t.k.d.write_file("A.TXT", "abc");
  t.command("F2", "a.txt=x");
  ASSERT_TRUE(t.transfer("F2"));
  EXPECT_EQ(peer.format.data_bits, 8);
  EXPECT_EQ(peer.format.parity, 'N');
  EXPECT_EQ(peer.blocks.size(), 1u);
  t.k.key("ENTER");
  // Read again after the key that closes the transfer, since a return to the old 7-bit setting at
  // that point would be missed by the checks above.
  EXPECT_EQ(t.k.data().serial.port_line_code, 0x03);
  EXPECT_EQ(peer.format.data_bits, 8);
}

// Given up before the end of the file, the sender stops the receiver with
// CAN CAN, never with EOT: no part of the file is taken for all of it.
TEST(XmodemSend, EscBetweenBlocksSendsCanCanAndNoEot) {
  ReceiverPeer peer;
  TransferDesk t(peer);
  t.k.d.write_file("LONG.BIN", test_bytes(40 * 128));
  t.command("F2", "long.bin=x");
  t.k.key("F2");
  // Stops in mid-transfer, with 3 of 40 blocks kept, so that ESC arrives while most of the file is
  // still to go.
  ASSERT_TRUE(t.run_until([&] { return peer.blocks.size() >= 3; }, 60 * kSecond));
  t.k.key("ESC");
  ASSERT_TRUE(t.run_until([&] { return t.status() == "Aborting.  Press any key."; }, 20 * kSecond));
  EXPECT_EQ(peer.eots, 0);
  const auto& b = peer.from_pc;
  // Guards the two indexes below: on a shorter list the unsigned subtraction would wrap around.
  ASSERT_GE(b.size(), 2u);
  EXPECT_EQ(b[b.size() - 1].byte, 0x18);
  EXPECT_EQ(b[b.size() - 2].byte, 0x18);
  t.k.key("ENTER");
  EXPECT_TRUE(t.idle());
}

struct Abandoned {
  const char* name;
  // 0 does not mean an ACK: it selects the CAN CAN answer. Any other value gets NAK for every copy
  // of block 2, however many come.
  int naks;  // to every frame of block 2
  const char* closing;
  bool cancel_sent;
};

class SendingGivenUp : public ::testing::TestWithParam<Abandoned> {};

// The receiver's CAN CAN in place of an answer ends the send at once; ten
// NAKs make it give up and send CAN CAN itself.
TEST_P(SendingGivenUp, EndsWithAMessageAndTheRemoteStopped) {
  const Abandoned& c = GetParam();
  ReceiverPeer peer;
  int frames_of_two = 0;
  peer.answer = [&](std::uint8_t number, int) -> std::optional<std::uint8_t> {
    if (number != 2) return ACK;
    ++frames_of_two;
    if (c.naks == 0) {
      // Time 0 is already past, so this byte has no turnaround to wait for; the returned one is
      // queued behind it, due 2 ms from now. Neither is an ACK, so block 2 is not kept.
      peer.reply(0, "\x18");  // the first CAN goes ahead of the second
      return 0x18;
    }
    return NAK;
  };
  TransferDesk t(peer);
  t.k.d.write_file("FOUR.BIN", test_bytes(4 * 128));
  t.command("F2", "four.bin=x");
  ASSERT_TRUE(t.transfer("F2"));
  EXPECT_EQ(t.status(), c.closing);
  // A cancel must not be taken for a failed attempt: block 2 goes once, not ten times.
  EXPECT_EQ(frames_of_two, c.naks == 0 ? 1 : 10);
  EXPECT_EQ(peer.eots, 0);
  const auto& b = peer.from_pc;
  const bool cancel_sent =
      b.size() >= 2 && b[b.size() - 1].byte == 0x18 && b[b.size() - 2].byte == 0x18;
  EXPECT_EQ(cancel_sent, c.cancel_sent);
}

INSTANTIATE_TEST_SUITE_P(
    Send, SendingGivenUp,
    ::testing::Values(Abandoned{"ByTheReceiversCanCan", 0,
                                "Cancelled by the remote.  Press any key.", false},
                      Abandoned{"AfterTenNaks", 10,
                                "No acknowledgement of sector, aborting.  Press any key.", true}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(XmodemSend, AMissingFileBeepsAndNothingIsSent) {
  ReceiverPeer peer;
  TransferDesk t(peer);
  t.command("F2", "nothing.txt=x");
  // Both counts are taken after the command is typed, so that beeps and bytes from the set-up do
  // not enter the comparison.
  const std::uint64_t before = t.beeps();
  const std::size_t sent = peer.from_pc.size();
  t.k.key("F2", kSecond);
  EXPECT_EQ(t.beeps(), before + 1);
  EXPECT_TRUE(t.idle());
  // Counts only the bytes that would open a block or end a file, as other traffic on the line is
  // no sign of a transfer. Each comparison adds 0 or 1.
  std::size_t protocol = 0;
  for (std::size_t i = sent; i < peer.from_pc.size(); ++i)
    protocol += peer.from_pc[i].byte == SOH || peer.from_pc[i].byte == EOT;
  EXPECT_EQ(protocol, 0u);
}

}  // namespace
