// Receiving with XMODEM (F3, name=x, F3) from a scripted sender in virtual
// time: good transfers, each kind of bad block, a lost ACK, silence, line
// noise, a disk fault in the middle, and the user's stop.
#include <gtest/gtest.h>

#include <random>

#include "tests/ktmodem/transfer/transfer_desk.h"

namespace {

using namespace transfertest;

std::string flip_byte(std::string frame, std::size_t at, std::uint8_t mask = 0x10) {
  frame[at] = static_cast<char>(frame[at] ^ mask);
  return frame;
}

// Time from the last byte the PC took before `answer_at` to that answer.
Nanos quiet_before(const PeerLine& line, Nanos answer_at) {
  Nanos last = 0;
  for (const Timed& t : line.to_pc)
    if (t.at < answer_at) last = t.at;
  return answer_at - last;
}

// The last bytes the PC sent were the cancel, CAN CAN.
bool ends_with_cancel(const PeerLine& line) {
  const auto& b = line.from_pc;
  return b.size() >= 2 && b[b.size() - 1].byte == 0x18 && b[b.size() - 2].byte == 0x18;
}

struct BadBlock {
  const char* name;
  // Block 2 (index 1) on its first attempt.
  std::function<std::string(std::string)> damage;
  const char* message;
};

class ReceivingABadBlock : public ::testing::TestWithParam<BadBlock> {};

TEST_P(ReceivingABadBlock, IsAnsweredWithNakOnceTheLineIsQuietAndTheFileComesOutWhole) {
  const std::string data = test_bytes(3 * 128 + 5);
  SenderPeer peer(data);
  peer.tamper = [&](std::size_t block, int attempt, std::string frame) {
    return block == 1 && attempt == 0 ? GetParam().damage(frame) : frame;
  };
  TransferDesk t(peer);
  t.command("F3", "got.bin=x");
  EXPECT_EQ(t.status(), "Press F3 again to begin XMODEM receive.");
  ASSERT_TRUE(t.transfer("F3"));
  EXPECT_EQ(t.status(), "Transfer complete.  Press any key.");
  EXPECT_TRUE(t.saw(GetParam().message));
  EXPECT_TRUE(same_bytes(t.k.d.read_file("GOT.BIN"), padded(data)));

  // NAK at the start, after the bad block, and to the first EOT.
  const std::vector<Nanos> naks = peer.times_of(NAK);
  ASSERT_EQ(naks.size(), 3u);
  // A second by the BIOS clock's 18 ticks, counted from within a tick.
  EXPECT_GE(quiet_before(peer, naks[1]), 900 * kMillisecond);
  t.k.key("ENTER");
  EXPECT_TRUE(t.idle());
  EXPECT_EQ(t.status(), "F1 for Help.  F8 to PAUSE.   F9 to EXIT.");
}

INSTANTIATE_TEST_SUITE_P(
    Receive, ReceivingABadBlock,
    ::testing::Values(
        BadBlock{"WrongComplement", [](std::string f) { return flip_byte(f, 2, 0x01); },
                 "Sector number error"},
        BadBlock{"WrongChecksum", [](std::string f) { return flip_byte(f, 3 + 128); },
                 "Checksum error"},
        BadBlock{"DataByteFlipped", [](std::string f) { return flip_byte(f, 3 + 77); },
                 "Checksum error"},
        BadBlock{"NumberOutOfSequence",
                 [](std::string) { return frame_of(7, std::string(128, 'q')); },
                 "Synchronization error"},
        BadBlock{"ShortBlock", [](std::string f) { return f.substr(0, 100); }, "Checksum error"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(XmodemReceive, ABlockRepeatedAfterALostAckIsAcknowledgedAndWrittenOnce) {
  const std::string data = test_bytes(3 * 128);
  SenderPeer peer(data);
  int acks_of_block_one = 0;
  peer.take_ack = [&](std::size_t block) { return block != 0 || ++acks_of_block_one > 1; };
  TransferDesk t(peer);
  t.command("F3", "got.bin=X");
  ASSERT_TRUE(t.transfer("F3"));
  EXPECT_EQ(t.status(), "Transfer complete.  Press any key.");
  EXPECT_TRUE(t.saw("Received duplicate sector"));
  EXPECT_TRUE(same_bytes(t.k.d.read_file("GOT.BIN"), data));
  EXPECT_EQ(peer.times_of(NAK).size(), 2u);            // the start, the first EOT
  EXPECT_EQ(peer.times_of(ACK).size(), 3u + 1u + 1u);  // three blocks, the repeat, EOT
}

// A block the line repeats, or that a stalled sender sent again, comes right
// behind the first copy, and the sender's next block right behind that: only
// the copy is dropped. Every block the sender counted as delivered is in the
// file, and no shorter file is announced complete.
TEST(XmodemReceive, ABlockRepeatedAtOnceLosesNoBlockAfterIt) {
  for (std::size_t repeated : {0u, 1u, 2u}) {
    const std::string data = test_bytes(3 * 128);
    SenderPeer peer(data);
    peer.tamper = [&](std::size_t block, int attempt, std::string frame) {
      return block == repeated && attempt == 0 ? frame + frame : frame;
    };
    std::size_t delivered = 0;
    peer.on_acknowledged = [&](std::size_t block) { delivered = block + 1; };
    TransferDesk t(peer);
    t.command("F3", "twice.bin=x");
    ASSERT_TRUE(t.transfer("F3", 120 * kSecond)) << repeated;
    EXPECT_TRUE(t.saw("Received duplicate sector")) << repeated;
    const std::string got = t.k.d.read_file("TWICE.BIN");
    EXPECT_GE(got.size(), delivered * 128) << repeated;
    EXPECT_TRUE(same_bytes(got, data)) << repeated;
    // Here the sender takes the ACK of the copy for its EOT's and is gone:
    // the end of the file is never confirmed, and the transfer says so.
    EXPECT_EQ(t.status(), "Timeout Error, aborting.  Press any key.") << repeated;
  }
}

// The sender gives up with CAN CAN in place of a block: the transfer ends
// with a message and what came before it is kept.
TEST(XmodemReceive, TheSendersCanCanEndsTheTransferWithAMessage) {
  const std::string data = test_bytes(4 * 128);
  SenderPeer peer(data);
  peer.tamper = [&](std::size_t block, int, std::string frame) {
    return block == 2 ? std::string("\x18\x18") : frame;
  };
  TransferDesk t(peer);
  t.command("F3", "cut.bin=x");
  ASSERT_TRUE(t.transfer("F3", 60 * kSecond));
  EXPECT_EQ(t.status(), "Cancelled by the remote.  Press any key.");
  EXPECT_TRUE(same_bytes(t.k.d.read_file("CUT.BIN"), data.substr(0, 2 * 128)));
  t.k.key("ENTER");
  EXPECT_TRUE(t.idle());
}

TEST(XmodemReceive, ASilentLineTimesOutTenTimesWithANakAboutEverySixSecondsThenSaysSo) {
  SenderPeer peer("");
  peer.silent = true;
  TransferDesk t(peer);
  t.command("F3", "none.bin=x");
  ASSERT_TRUE(t.transfer("F3", 120 * kSecond));
  EXPECT_EQ(t.status(), "Timeout Error, aborting.  Press any key.");
  EXPECT_TRUE(ends_with_cancel(peer));
  t.k.key("ENTER");
  EXPECT_TRUE(t.idle());
  EXPECT_TRUE(t.saw("Timeout Error"));
  EXPECT_TRUE(t.saw("Reading Sector 1"));
  const std::vector<Nanos> naks = peer.times_of(NAK);
  ASSERT_EQ(naks.size(), 11u);
  for (std::size_t i = 1; i < naks.size(); ++i) {
    const double gap = static_cast<double>(naks[i] - naks[i - 1]) / kSecond;
    EXPECT_NEAR(gap, 6.0, 0.25) << i;
  }
  EXPECT_FALSE(t.saw("Transfer complete.  Press any key."));
  EXPECT_TRUE(t.k.d.file_exists("NONE.BIN"));
  EXPECT_TRUE(same_bytes(t.k.d.read_file("NONE.BIN"), ""));
}

// A flipped or dropped byte somewhere in a block, in a seeded stream: the block
// comes again and the file is written once, in order, exactly.
TEST(XmodemReceive, LineNoiseNeverGetsIntoTheFile) {
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    const std::string data = test_bytes(14 * 128 + 3, seed);
    SenderPeer peer(data);
    std::mt19937 random(seed);
    int damaged = 0;
    peer.tamper = [&](std::size_t, int, std::string frame) {
      if (random() % 3 != 0) return frame;
      ++damaged;
      const std::size_t at = random() % frame.size();
      if (random() % 2) return frame.erase(at, 1);
      return flip_byte(frame, at, static_cast<std::uint8_t>(1u << (random() % 8)));
    };
    TransferDesk t(peer);
    t.command("F3", "noisy.bin=x");
    ASSERT_TRUE(t.transfer("F3")) << seed;
    EXPECT_EQ(t.status(), "Transfer complete.  Press any key.") << seed;
    EXPECT_GT(damaged, 0) << seed;
    EXPECT_TRUE(same_bytes(t.k.d.read_file("NOISY.BIN"), padded(data))) << seed;
  }
}

// Each block has one byte flipped on its first attempt, at the block's own
// position in the frame: SOH, number, complement, every data byte, checksum.
TEST(XmodemReceive, ASingleFlippedByteAnywhereInAFrameNeverGetsIntoTheFile) {
  const std::string data = test_bytes(132 * 128, 5);
  SenderPeer peer(data);
  peer.tamper = [&](std::size_t block, int attempt, std::string frame) {
    return attempt == 0 ? flip_byte(frame, block, static_cast<std::uint8_t>(1u << (block % 8)))
                        : frame;
  };
  TransferDesk t(peer);
  t.command("F3", "flips.bin=x");
  ASSERT_TRUE(t.transfer("F3", 1200 * kSecond));
  EXPECT_EQ(t.status(), "Transfer complete.  Press any key.");
  EXPECT_TRUE(same_bytes(t.k.d.read_file("FLIPS.BIN"), data));
}

// The rest of a block whose SOH was lost may hold 04h bytes: they end nothing.
TEST(XmodemReceive, EotValuedBytesAfterALostSohEndNothing) {
  const std::string data(3 * 128, '\x04');
  SenderPeer peer(data);
  peer.tamper = [&](std::size_t block, int attempt, std::string frame) {
    return block == 1 && attempt == 0 ? frame.substr(1) : frame;
  };
  TransferDesk t(peer);
  t.command("F3", "eots.bin=x");
  ASSERT_TRUE(t.transfer("F3"));
  EXPECT_EQ(t.status(), "Transfer complete.  Press any key.");
  EXPECT_TRUE(same_bytes(t.k.d.read_file("EOTS.BIN"), data));
}

// DOS 1 has no handles: the blocks go through the default FCB's records, and
// the file still ends where the data does.
TEST(XmodemReceive, OnDos1TheFileGoesThroughTheDefaultFcb) {
  const std::string data = test_bytes(5 * 128 + 9);
  SenderPeer peer(data);
  TransferDesk t(peer, 0xE0, 0x03, Reach::online_command, {.dos = {1, 10}});
  t.command("F3", "dos1.bin=x");
  ASSERT_TRUE(t.transfer("F3"));
  EXPECT_EQ(t.status(), "Transfer complete.  Press any key.");
  t.k.key("ENTER");  // the file is closed after the key: its last record goes then
  EXPECT_TRUE(same_bytes(t.k.d.read_file("DOS1.BIN"), padded(data)));
}

TEST(XmodemReceive, ADozenBlocksShowTheirProgressAndTheDataWhenAsked) {
  const std::string data(13 * 128, 'k');
  SenderPeer peer(data);
  TransferDesk t(peer);
  t.command("F3", "big.bin=xd");
  ASSERT_TRUE(t.transfer("F3"));
  for (int n = 1; n <= 13; ++n) EXPECT_TRUE(t.saw("Reading Sector " + std::to_string(n))) << n;
  // Shown data: 64 columns of it to a row.
  EXPECT_EQ(t.k.work_row(1), std::string(64, 'k'));
}

TEST(XmodemReceive, ADiskFaultInTheMiddleKeepsTheBlocksWrittenBeforeItAndTheApplicationRuns) {
  const std::string data = test_bytes(10 * 128);
  SenderPeer peer(data);
  TransferDesk* desk = nullptr;
  peer.on_acknowledged = [&](std::size_t block) {
    if (block == 3) desk->files().inject_fault(2, pc::DiskFault::write_protect, 100);
  };
  TransferDesk t(peer);
  desk = &t;
  t.command("F3", "part.bin=x");
  t.k.key("F3");
  ASSERT_TRUE(t.run_until([&] { return t.k.text(9, 27, 16) == "Disk error on C:"; }, 60 * kSecond));
  EXPECT_EQ(t.k.text(10, 28, 23), "Disk is write protected");
  t.k.key("A");
  ASSERT_TRUE(t.run_until([&] { return t.status() == "Disk error, aborting.  Press any key."; },
                          10 * kSecond));
  EXPECT_TRUE(ends_with_cancel(peer));
  t.k.key("ENTER");
  EXPECT_TRUE(t.idle());
  t.files().clear_faults();
  EXPECT_TRUE(same_bytes(t.k.d.read_file("PART.BIN"), data.substr(0, 4 * 128)));
  EXPECT_FALSE(t.saw("Transfer complete.  Press any key."));
  // Still on line; F9 leaves the pop-up and the shell takes commands.
  EXPECT_EQ(t.k.title(), "ON-LINE");
  t.k.key("F9");
  t.k.d.type("echo alive\r");
  EXPECT_NE(t.k.d.screen().find("\nalive\n"), std::string::npos) << t.k.d.screen();
  EXPECT_FALSE(t.k.machine().stopped());
}

TEST(XmodemReceive, EscBetweenBlocksStopsWithAborting) {
  SenderPeer peer(test_bytes(30 * 128));
  TransferDesk t(peer);
  t.command("F3", "stop.bin=x");
  t.k.key("F3");
  ASSERT_TRUE(t.run_until([&] { return peer.block >= 3; }, 60 * kSecond));
  t.k.key("ESC");
  ASSERT_TRUE(t.run_until([&] { return t.status() == "Aborting.  Press any key."; }, 10 * kSecond));
  EXPECT_TRUE(ends_with_cancel(peer));
  const std::string got = t.k.d.read_file("STOP.BIN");
  EXPECT_EQ(got.size() % 128, 0u);
  EXPECT_GE(got.size(), 3u * 128);
  EXPECT_EQ(got, test_bytes(30 * 128).substr(0, got.size()));
}

// A sender on the host cannot say when its bytes will come: a block becomes
// ready only while the receiver already waits in its timed read for the
// header. Its bytes are taken as the line brings them, and the ACK goes out
// as the last one is in, not at the next tick.
class HostSender : public PeerLine {
 protected:
  void byte_from_pc(std::uint8_t, Nanos) override {}
};

TEST(XmodemReceive, ABlockMadeReadyWhileTheReceiverWaitsIsAcknowledgedAsItsLastByteArrives) {
  constexpr Nanos kChar = 10 * kSecond / 9600;
  HostSender line;
  TransferDesk t(line);
  t.command("F3", "got.bin=x");
  t.k.key("F3");
  t.run(1234 * kMillisecond);
  ASSERT_EQ(line.times_of(NAK).size(), 1u) << "within the first header wait";
  const Nanos ready = t.k.machine().now();
  line.reply(ready, frame_of(1, test_bytes(kBlock)));
  t.run(300 * kMillisecond);
  const std::vector<Nanos> acks = line.times_of(ACK);
  ASSERT_EQ(acks.size(), 1u);
  ASSERT_EQ(line.to_pc.size(), 132u);
  for (std::size_t i = 1; i < line.to_pc.size(); ++i)
    EXPECT_EQ(line.to_pc[i].at - line.to_pc[i - 1].at, kChar)
        << "byte " << i << " at the line rate";
  // 132 characters in, then the ACK's own character time on the wire.
  EXPECT_GE(acks[0] - ready, 133 * kChar);
  EXPECT_LE(acks[0] - ready, 133 * kChar + kMillisecond);
}

}  // namespace
