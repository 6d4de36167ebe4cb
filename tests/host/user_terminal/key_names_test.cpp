/*
 * Checks the mapping between key names, characters and 16-bit key words, which hold the scan code
 * in the high byte and the character in the low byte. A table pins names to words, a walk over
 * pc_keys() turns each word into a name and back, and a loop over the 7-bit characters checks
 * key_word_from_char.
 */
#include "host/user_terminal/key_names.h"

#include <gtest/gtest.h>

namespace host {
namespace {

// "a" is 1E61h, scan code 1Eh and character 61h; "A" changes only the low byte, to 41h. Two names
// may share a word, as ALT-1 and ALT-! do.
struct NamedKey {
  std::string_view name;
  KeyWord word;
};

// Words as the PC BIOS gives them (INT 16h function 00h, US keyboard).
constexpr NamedKey kNamedKeys[] = {
    {"a", 0x1E61},          {"A", 0x1E41},
    {"z", 0x2C7A},          {"1", 0x0231},
    {"!", 0x0221},          {"0", 0x0B30},
    {")", 0x0B29},          {"-", 0x0C2D},
    {"_", 0x0C5F},          {"=", 0x0D3D},
    {"+", 0x0D2B},          {";", 0x273B},
    {":", 0x273A},          {"'", 0x2827},
    {"\"", 0x2822},         {"`", 0x2960},
    {"~", 0x297E},          {"\\", 0x2B5C},
    {"|", 0x2B7C},          {",", 0x332C},
    {"<", 0x333C},          {".", 0x342E},
    {"/", 0x352F},          {"?", 0x353F},
    {"[", 0x1A5B},          {"}", 0x1B7D},
    {" ", 0x3920},          {"SPACE", 0x3920},
    {"ENTER", 0x1C0D},      {"CTRL-ENTER", 0x1C0A},
    {"BACKSPACE", 0x0E08},  {"CTRL-BACKSPACE", 0x0E7F},
    {"TAB", 0x0F09},        {"SHIFT-TAB", 0x0F00},
    {"ESC", 0x011B},        {"CTRL-A", 0x1E01},
    {"CTRL-Z", 0x2C1A},     {"CTRL-]", 0x1B1D},
    {"CTRL-2", 0x0300},     {"CTRL-6", 0x071E},
    {"ALT-A", 0x1E00},      {"ALT-M", 0x3200},
    {"ALT-V", 0x2F00},      {"ALT-Z", 0x2C00},
    {"ALT-1", 0x7800},      {"ALT-9", 0x8000},
    {"ALT-0", 0x8100},      {"ALT--", 0x8200},
    {"ALT-=", 0x8300},      {"ALT-!", 0x7800},
    {"F1", 0x3B00},         {"F3", 0x3D00},
    {"F10", 0x4400},        {"SHIFT-F1", 0x5400},
    {"CTRL-F1", 0x5E00},    {"ALT-F1", 0x6800},
    {"ALT-F10", 0x7100},    {"UP", 0x4800},
    {"DOWN", 0x5000},       {"LEFT", 0x4B00},
    {"RIGHT", 0x4D00},      {"CTRL-LEFT", 0x7300},
    {"CTRL-RIGHT", 0x7400}, {"HOME", 0x4700},
    {"END", 0x4F00},        {"PGUP", 0x4900},
    {"PGDN", 0x5100},       {"INS", 0x5200},
    {"DEL", 0x5300},        {"CTRL-HOME", 0x7700},
    {"CTRL-END", 0x7500},   {"CTRL-PGUP", 0x8400},
    {"CTRL-PGDN", 0x7600},  {"SHIFT-LEFT", 0x4B34},
    {"KP+", 0x4E2B},        {"KP-", 0x4A2D},
    {"KP*", 0x372A},        {"KP7", 0x4737},
    {"KP.", 0x532E},        {"alt-m", 0x3200},
    {"Ctrl-Right", 0x7400},
};

TEST(KeyNames, NamesGiveThePcsKeyWords) {
  for (const NamedKey& k : kNamedKeys) {
    auto w = key_word_from_name(k.name);
    // ASSERT, because the next line reads the value, which an empty optional does not have.
    ASSERT_TRUE(w.has_value()) << k.name;
    EXPECT_EQ(*w, k.word) << k.name;
  }
}

// Refused are combinations without a word, such as CTRL-UP, and malformed names: a modifier with
// no key, an unknown modifier, or ALTM without its hyphen.
TEST(KeyNames, CombinationsThePcLacksHaveNoWord) {
  for (std::string_view name :
       {"", "CTRL-UP", "ALT-[", "ALT-UP", "F11", "CTRL-1", "ALT-", "SHIFT-", "HYPER-A", "ALTM"})
    EXPECT_FALSE(key_word_from_name(name).has_value()) << name;
}

TEST(KeyNames, EveryWordsNameLeadsBackToIt) {
  for (const PcKey& k : pc_keys())
    for (Modifier m : {Modifier::none, Modifier::shift, Modifier::ctrl, Modifier::alt}) {
      KeyWord w = k.with(m);
      if (w == 0) continue;
      // The round trip compares words, not names: " " and SPACE are both 3920h, and key_name gives
      // only SPACE.
      auto back = key_word_from_name(key_name(w));
      ASSERT_TRUE(back.has_value()) << key_name(w);
      EXPECT_EQ(*back, w) << key_name(w);
    }
}

TEST(KeyNames, NamesReadAsTheKeys) {
  EXPECT_EQ(key_name(0x1E61), "a");
  EXPECT_EQ(key_name(0x1E41), "A");
  EXPECT_EQ(key_name(0x3200), "ALT-M");
  EXPECT_EQ(key_name(0x0F00), "SHIFT-TAB");
  EXPECT_EQ(key_name(0x7400), "CTRL-RIGHT");
  EXPECT_EQ(key_name(0x3920), "SPACE");
  // A word that belongs to no key reads as four hex digits and an h.
  EXPECT_EQ(key_name(0x00E9), "00E9h");
  EXPECT_EQ(key_name(0x0000), "0000h");
}

TEST(KeyNames, EveryCharacterHasTheKeyThatTypesIt) {
  // Starts at 1, because 0 is CTRL-2, whose word 0300h is checked below.
  for (int c = 1; c < 0x80; ++c) {
    KeyWord w = key_word_from_char(static_cast<std::uint8_t>(c));
    EXPECT_EQ(w & 0xFF, c == '\n' ? '\r' : c) << c;
    EXPECT_NE(w >> 8, 0) << c;
  }
  EXPECT_EQ(key_word_from_char('\n'), 0x1C0D);
  EXPECT_EQ(key_word_from_char('\r'), 0x1C0D);
  // Unlike in the key decoder, where byte 08h is CTRL-BACKSPACE, the character 08h here is plain
  // BACKSPACE.
  EXPECT_EQ(key_word_from_char(0x08), 0x0E08);
  EXPECT_EQ(key_word_from_char(0x7F), 0x0E7F);
  EXPECT_EQ(key_word_from_char('+'), 0x0D2B);  // the main keyboard's, not the keypad's
  EXPECT_EQ(key_word_from_char('7'), 0x0837);
  EXPECT_EQ(key_word_from_char(0x00), 0x0300);
  // A character above 7Fh gets scan code 0.
  EXPECT_EQ(key_word_from_char(0x82), 0x0082);
}

}  // namespace
}  // namespace host
