// Kermit packets read off the far end's bytes: headers found whole in any
// block check, names that would leave the folder, and announced sizes.
#include "host/transfers/kermit_packets.h"

#include <gtest/gtest.h>

namespace transfers_test {
namespace {

using host::transfers::KermitPacket;
using host::transfers::KermitPacketReader;

// Frames Kermit packets the way a sender does and feeds them byte by byte to the reader, which
// hands back a packet only when it is complete and its check agrees. Damaged, cut and noisy input
// is made by altering those well-formed packets. Name and size decoding are tested directly on
// encoded text.
char tochar(int v) { return static_cast<char>(v + 32); }

// A packet as a Kermit sender frames it, with a one-character block check.
std::string packet(char type, const std::string& data, int seq = 1) {
  std::string body;
  // The length counts what follows it: sequence, type, data and check. "DATA.BIN" gives 8 + 3 =
  // 11, sent as '+'.
  body.push_back(tochar(static_cast<int>(data.size()) + 3));
  body.push_back(tochar(seq));
  body.push_back(type);
  body += data;
  unsigned s = 0;
  for (char c : body) s += static_cast<unsigned char>(c);
  // The top two bits of the sum are folded into the low six: 0xC5 becomes 0xC5 + 3 = 0xC8, then 8,
  // sent as '('.
  body.push_back(tochar(static_cast<int>((s + ((s & 0xC0) >> 6)) & 0x3F)));
  return "\x01" + body + "\r";
}

std::vector<KermitPacket> read_all(const std::string& bytes) {
  KermitPacketReader r;
  std::vector<KermitPacket> out;
  for (char c : bytes)
    if (auto p = r.feed(static_cast<std::uint8_t>(c))) out.push_back(*p);
  return out;
}

TEST(KermitPackets, AFileHeaderIsReadWithItsName) {
  // In "1$1025" the '$' is a length, 36 - 32 = 4, covering "1025".
  auto got = read_all("noise" + packet('F', "DATA.BIN") + packet('A', "1$1025"));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].type, 'F');
  EXPECT_EQ(got[0].data, "DATA.BIN");
  EXPECT_EQ(host::transfers::kermit_announced_size(got[1].data), 1025u);
}

TEST(KermitPackets, APacketWhoseCheckFailsIsNotTaken) {
  std::string p = packet('F', "../x");
  // The check is the last character but one, before the carriage return.
  p[p.size() - 2] = static_cast<char>(p[p.size() - 2] ^ 1);
  EXPECT_TRUE(read_all(p).empty());
}

TEST(KermitPackets, AMarkInsideAPacketBeginsANewOne) {
  const std::string cut = packet('F', "LONGNAME.TXT").substr(0, 6);
  auto got = read_all(cut + packet('F', "../x"));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].data, "../x");
}

TEST(KermitPackets, NamesThatLeaveTheFolder) {
  using host::transfers::kermit_name_leaves_folder;
  EXPECT_TRUE(kermit_name_leaves_folder("../x"));
  EXPECT_TRUE(kermit_name_leaves_folder("/tmp/x"));
  EXPECT_TRUE(kermit_name_leaves_folder("~#/x")) << "a '/' after a repeat count";
  EXPECT_FALSE(kermit_name_leaves_folder("DATA.BIN"));
  EXPECT_FALSE(kermit_name_leaves_folder("..")) << "no file can be made by that name";
  // "#M" is a carriage return, "~#." is three dots (35 - 32 = 3), and "&C" is 'C' with its high
  // bit set.
  EXPECT_EQ(host::transfers::kermit_decoded("A#MB~#.&C"), std::string("A\rB...\xC3", 7));
}

}  // namespace
}  // namespace transfers_test
