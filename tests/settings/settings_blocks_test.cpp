/*
 * Checks the settings records of the modem and voice programs byte for byte against blocks built
 * by hand. Each test takes a record from the settings code, turns it into bytes and compares the
 * whole vector, so a moved field or a stray value anywhere shows up. The expected side starts as
 * zeros and has values put in at plain numeric offsets, so it can't share a layout mistake with
 * the structures. The last test does the same for the larger area in which a block follows its
 * program's signature.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "settings/block_bytes.h"
#include "settings/initial_blocks.h"
#include "settings/line_codes.h"
#include "settings/settings_area.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Expected blocks are written at raw offsets, independent of the structures.
struct RawBlock {
  Bytes bytes;
  explicit RawBlock(std::size_t size) : bytes(size, 0) {}
  // No end byte is written, since the zero fill supplies it. The text must fit in the block,
  // because the vector's index is not checked.
  RawBlock& text(std::size_t offset, std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i) bytes[offset + i] = static_cast<std::uint8_t>(s[i]);
    return *this;
  }
  // Words are stored low byte first, so 30 becomes 1Eh, 00h.
  RawBlock& word(std::size_t offset, std::uint16_t v) {
    bytes[offset] = static_cast<std::uint8_t>(v);
    bytes[offset + 1] = static_cast<std::uint8_t>(v >> 8);
    return *this;
  }
  RawBlock& byte(std::size_t offset, std::uint8_t v) {
    bytes[offset] = v;
    return *this;
  }
};

template <typename Record>
Bytes bytes_of(const Record& record) {
  auto raw = settings::to_bytes(record);
  return Bytes(raw.begin(), raw.end());
}

// Both programs share this layout. It fills the whole 334-byte voice block, while the 920-byte
// modem block goes on with the entry names at 334.
RawBlock dial_part(std::size_t size, std::uint16_t port, std::string_view pbx, std::uint16_t ld,
                   std::uint16_t pbx_delay) {
  RawBlock raw(size);
  raw.word(40, port).text(82, pbx).text(122, "AT DT").word(170, ld).word(172, pbx_delay);
  return raw;
}

TEST(SettingsBlocks, ModemImageBlockHoldsTheShippedDefaults) {
  RawBlock raw = dial_part(920, 1, "", 15, 1);
  raw.byte(886, 0x03).byte(887, 0x03).byte(888, 0x03).byte(889, 0x03);
  raw.byte(890, 0x40).byte(891, 0xFF).byte(892, 0xFF).byte(893, 0xFF);
  raw.word(894, 30).word(896, 1);
  EXPECT_EQ(bytes_of(settings::modem_image_block()), raw.bytes);
}

TEST(SettingsBlocks, VoiceImageBlockHoldsTheShippedDefaults) {
  EXPECT_EQ(bytes_of(settings::voice_image_block()), dial_part(334, 1, "", 15, 1).bytes);
}

// Both configurators start on COM1 without a PBX prefix, as DWVSETUP's first run.
TEST(SettingsBlocks, ModemcfgStartsFromItsOwnValues) {
  RawBlock raw = dial_part(920, 1, "", 0, 0);
  // Unlike the shipped image, all four entries get the same pair of values here, and the word at
  // 896 stays zero.
  for (std::size_t n = 0; n < 4; ++n) raw.byte(886 + n, 0x03).byte(890 + n, 0x40);
  raw.word(894, 30);
  EXPECT_EQ(bytes_of(settings::modemcfg_start_block()), raw.bytes);
}

TEST(SettingsBlocks, VoicecfgStartsOnCom1WithoutPbxPrefix) {
  EXPECT_EQ(bytes_of(settings::voicecfg_start_block()), dial_part(334, 1, "", 0, 0).bytes);
}

TEST(SettingsBlocks, EntryArraysReachTheirPresetOffsets) {
  // Non-zero indexes are used so that a wrong element size shows as well as a wrong start: name 3
  // lies at 334 + 3 * 10 = 364 and login 2 at 374 + 2 * 128 = 630.
  settings::ModemSettingsBlock block{};
  block.dial.entry_number[3].assign("555-0003");
  block.dial.entry_ld[2] = 1;
  block.dial.entry_pbx[1] = 1;
  block.entry_name[3].assign("Library");
  block.entry_login[2].assign("S(\"x\")");
  block.entry_parity[3] = settings::kLineCodeEvenParity;
  block.entry_baud[2] = 0xA0;
  block.entry_screen[3] = 1;
  block.entry_terminal[3] = settings::kTerminalVt100;
  block.menus_off[3] = 1;
  RawBlock raw(920);
  raw.text(174 + 3 * 40, "555-0003").byte(162 + 2, 1).byte(166 + 1, 1);
  raw.text(334 + 3 * 10, "Library").text(374 + 2 * 128, "S(\"x\")");
  raw.byte(886 + 3, 0x1A).byte(890 + 2, 0xA0).word(896 + 6, 1).word(904 + 6, 2).word(918, 1);
  EXPECT_EQ(bytes_of(block), raw.bytes);
}

TEST(SettingsBlocks, BytesRoundTripAndShortInputCountsAsZero) {
  settings::ModemSettingsBlock image = settings::modem_image_block();
  auto raw = settings::to_bytes(image);
  EXPECT_EQ(bytes_of(settings::from_bytes<settings::ModemSettingsBlock>(raw)), bytes_of(image));

  // Fifty bytes take in the port at 40 but stop before the dial command at 122 and the redial
  // interval at 894. The full image holds "AT DT" and 30 there, so the empty values come from the
  // zero fill.
  Bytes head(raw.begin(), raw.begin() + 50);
  auto partial = settings::from_bytes<settings::ModemSettingsBlock>(head);
  EXPECT_EQ(partial.dial.comm_port, 1);
  EXPECT_EQ(partial.dial.dial_command.view(), "");
  EXPECT_EQ(partial.redial_interval, 0);
}

struct AreaCase {
  const char* name;
  Bytes area;
  std::string_view signature;
  std::size_t identity_length;
  Bytes block;
};

TEST(SettingsArea, SignatureStandsBetweenIdentityZerosAndBlock) {
  const AreaCase cases[] = {
      {"modem", bytes_of(settings::modem_image_area()), "Pop-Up Modem sig", 15,
       bytes_of(settings::modem_image_block())},
      {"voice", bytes_of(settings::voice_image_area()), "Pop-Up Voice sig", 11,
       bytes_of(settings::voice_image_block())},
  };
  for (const AreaCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The 22 bytes are 3 of answer area, 2 zeros, 16 of signature and 1 closing zero. A wrong size
    // ends the test here, before the fixed indexes below are used.
    ASSERT_EQ(c.area.size(), 22 + c.block.size());
    EXPECT_EQ(Bytes(c.area.begin(), c.area.begin() + 5), Bytes(5, 0));  // answer area, zeros
    EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(&c.area[5]), 16), c.signature);
    EXPECT_EQ(c.area[21], 0);
    EXPECT_EQ(Bytes(c.area.begin() + 22, c.area.end()), c.block);

    // The identity is the two zero bytes and the first characters of the signature.
    Bytes identity(c.area.begin() + settings::kIdentityOffset,
                   c.area.begin() + settings::kIdentityOffset + c.identity_length);
    // A length of 15 takes 13 signature characters, "Pop-Up Modem " with its blank, and 11 takes
    // 9, "Pop-Up Vo".
    Bytes expected{0, 0};
    expected.insert(expected.end(), c.signature.begin(),
                    c.signature.begin() + (c.identity_length - 2));
    EXPECT_EQ(identity, expected);
  }
  EXPECT_EQ(settings::kModemIdentityLength, 15u);
  EXPECT_EQ(settings::kVoiceIdentityLength, 11u);
}

}  // namespace
