/*
 * Pins down how the bytes of a configuration file are cut into line parts, how one line is split
 * into two key words and a value, and how a settings block is found behind its signature. Each
 * function is called directly on strings in memory, and the tests share no state. The parts are
 * views into the case's own text, so a case has to outlive the comparison.
 */
#include "configure/config_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "configure/signature_search.h"

namespace configure {
namespace {

using Parts = std::vector<std::string_view>;

struct PartsCase {
  const char* name;
  std::string file;
  std::size_t longest;
  Parts expected;
};

TEST(ConfigLineParts, LineEndsPartsAndTheEndByte) {
  // The literals around 1Ah are split because the hex escape would otherwise take the letters
  // after it as more digits. The NUL case passes its length, as the text would end at the NUL
  // without it.
  const PartsCase cases[] = {
      {"CR LF lines", "ab\r\ncd\r\n", 255, {"ab", "cd"}},
      {"no final line end", "ab\r\ncd", 255, {"ab", "cd"}},
      {"lone LF ends a line", "ab\ncd", 255, {"ab", "cd"}},
      {"lone CR is a byte of the line", "ab\rcd\r\n", 255, {"ab\rcd"}},
      {"CR before CR LF", "ab\r\r\n", 255, {"ab\r"}},
      {"empty lines", "\r\n\r\n", 255, {"", ""}},
      {"text ends at 1Ah",
       "ab\r\ncd\x1A"
       "ef\r\n",
       255,
       {"ab", "cd"}},
      {"1Ah first",
       "\x1A"
       "ab",
       255,
       {}},
      {"NUL bytes stay", std::string("a\0b\r\n", 5), 255, {std::string_view("a\0b", 3)}},
      {"a long line gives its first characters, the rest up to its end is skipped",
       "abcdefg\r\nhi\njklmn\nop",
       3,
       {"abc", "hi", "jkl", "op"}},
      {"line end counts as a character", "ab\r\ncd", 3, {"ab", "cd"}},
      {"a line of the longest length and its line end", "abc\r\nd", 3, {"abc", "d"}},
      {"a long last line without a line end", "ab\r\ncdef", 3, {"ab", "cde"}},
  };
  for (const PartsCase& c : cases) {
    EXPECT_EQ(config_line_parts(c.file, c.longest), c.expected) << c.name;
  }
}

TEST(SplitConfigLine, TwoWordsAndTheValueFromColumn24) {
  ConfigLineFields f = split_config_line("MODEM1 NAME :          Library");
  EXPECT_TRUE(f.has_key);
  EXPECT_EQ(f.first, "MODEM1");
  EXPECT_EQ(f.second, "NAME");
  EXPECT_EQ(f.value, "Library");

  f = split_config_line(" \tPBX\t:");
  EXPECT_TRUE(f.has_key);
  EXPECT_EQ(f.first, "PBX");
  EXPECT_EQ(f.second, ":");
  EXPECT_EQ(f.value, "");

  EXPECT_FALSE(split_config_line("PBX").has_key);
  EXPECT_FALSE(split_config_line("   ").has_key);
  EXPECT_FALSE(split_config_line("").has_key);

  // The 6 + 17 = 23 characters in front put the value in column 24; of its 200 characters the
  // first 127 are kept.
  std::string long_value = "USER :" + std::string(17, ' ') + std::string(200, 'u');
  EXPECT_EQ(split_config_line(long_value).value, std::string(127, 'u'));
}

struct SearchCase {
  const char* name;
  std::string bytes;
  std::optional<std::uint32_t> block;
};

TEST(FindSettingsBlock, FirstWholeOccurrenceWithoutRestartOnTheBreakingByte) {
  const std::string sig = "Pop-Up Modem sig";
  // The signature has 16 characters and the block starts one byte behind it, so a match at 2 gives
  // 19 even where the bytes end at 18. In "PPop-Up" the second P breaks the match begun by the
  // first and is not tried as a new start, so that occurrence is missed.
  const SearchCase cases[] = {
      {"at the start", sig + '\0', 17},
      {"after other bytes", "xyz" + sig + '\0', 20},
      {"at the very end", "ab" + sig, 19},
      {"own first character in front", "P" + sig, std::nullopt},
      {"own first character in front, then a later one", "P" + sig + "--" + sig, 1 + 16 + 2 + 17},
      {"two characters of it in front", "Po" + sig, std::nullopt},
      {"broken match ended before it", "Px" + sig, 19},
      {"missing", "Pop-Up Modem si", std::nullopt},
      {"empty", "", std::nullopt},
      {"other signature", "Pop-Up Voice sig", std::nullopt},
  };
  for (const SearchCase& c : cases) {
    std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(c.bytes.data()),
                                        c.bytes.size());
    EXPECT_EQ(find_settings_block(bytes, sig), c.block) << c.name;
  }
}

}  // namespace
}  // namespace configure
