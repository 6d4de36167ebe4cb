/*
 * Checks the code page 437 conversions one character at a time and over whole strings, together
 * with the UTF-8 encoder and decoder. Bytes go out as the glyphs the screen draws, so even control
 * bytes become pictures, while text coming back in keeps carriage return and line feed as
 * controls. A single character without a match gives an empty optional; in a string it becomes a
 * substitute, '?' unless the caller picks another.
 */
#include "pcterm/cp437.h"

#include <gtest/gtest.h>

namespace pcterm {
namespace {

TEST(Cp437, DrawsTheAdaptersGlyphs) {
  struct Case {
    std::uint8_t byte;
    char32_t glyph;
  };
  const Case cases[] = {
      {0x00, U' '}, {0x01, U'☺'},      {0x03, U'♥'}, {0x07, U'•'}, {0x0D, U'♪'}, {0x10, U'►'},
      {0x18, U'↑'}, {0x19, U'↓'},      {0x1A, U'→'}, {0x1B, U'←'}, {0x1F, U'▼'}, {0x7F, U'⌂'},
      {0x80, U'Ç'}, {0x9E, U'₧'},      {0xB0, U'░'}, {0xB3, U'│'}, {0xC4, U'─'}, {0xC9, U'╔'},
      {0xCD, U'═'}, {0xDB, U'█'},      {0xDD, U'▌'}, {0xE1, U'ß'}, {0xE6, U'µ'}, {0xFB, U'√'},
      {0xFE, U'■'}, {0xFF, U'\u00A0'},
  };
  for (const Case& c : cases)
    EXPECT_EQ(cp437_to_unicode(c.byte), c.glyph) << std::hex << int(c.byte);
  // 20h to 7Eh must map to themselves; 7Fh stays out because it draws the house glyph checked
  // above.
  for (int b = 0x20; b < 0x7F; ++b)
    EXPECT_EQ(cp437_to_unicode(static_cast<std::uint8_t>(b)), char32_t(b));
}

TEST(Cp437, EveryGlyphLeadsBackToItsByte) {
  for (int b = 1; b < 256; ++b) {
    auto back = unicode_to_cp437(cp437_to_unicode(static_cast<std::uint8_t>(b)));
    // ASSERT rather than EXPECT, since the next line would dereference an empty optional.
    ASSERT_TRUE(back.has_value()) << std::hex << b;
    EXPECT_EQ(*back, b) << std::hex << b;
  }
  // 00h and 20h both draw a blank; a blank in text is a space.
  EXPECT_EQ(unicode_to_cp437(U' '), 0x20);
}

TEST(Cp437, AcceptsLookAlikesAndRefusesTheRest) {
  // These three work only on the way in: beta gives E1h, yet E1h goes out as ß, so such text
  // changes its code point on a round trip.
  EXPECT_EQ(unicode_to_cp437(U'\u03B2'), 0xE1);  // beta
  EXPECT_EQ(unicode_to_cp437(U'\u03BC'), 0xE6);  // Greek mu
  EXPECT_EQ(unicode_to_cp437(U'\u2126'), 0xEA);  // ohm sign
  EXPECT_FALSE(unicode_to_cp437(U'€').has_value());
  EXPECT_FALSE(unicode_to_cp437(U'\u00C0').has_value());
  EXPECT_FALSE(unicode_to_cp437(U'\U0001F600').has_value());
}

TEST(Utf8, EncodesEachLength) {
  EXPECT_EQ(utf8(U'A'), "A");
  EXPECT_EQ(utf8(U'é'), "\xC3\xA9");
  EXPECT_EQ(utf8(U'│'), "\xE2\x94\x82");
  EXPECT_EQ(utf8(U'\U0001F600'), "\xF0\x9F\x98\x80");
  // Surrogates and values past 10FFFFh have no UTF-8 form, so both come out as U+FFFD, the bytes
  // EF BF BD.
  EXPECT_EQ(utf8(char32_t{0xD800}), "\xEF\xBF\xBD");
  EXPECT_EQ(utf8(char32_t{0x110000}), "\xEF\xBF\xBD");
}

TEST(Utf8, DecodesValidAndRejectsMalformedSequences) {
  struct Case {
    std::string_view bytes;
    char32_t code_point;
    // The bytes consumed, not the bytes given: 2 for é followed by xyz. A malformed sequence
    // consumes 1, so in E2 41 82 decoding can go on at 41h, an 'A' that is not lost.
    std::size_t length;
  };
  const Case cases[] = {
      {"a", U'a', 1},
      {"\xC3\xA9xyz", U'é', 2},
      {"\xE2\x94\x82", U'│', 3},
      {"\xF0\x9F\x98\x80", U'\U0001F600', 4},
      {"\xC0\x80", 0xFFFD, 1},          // overlong NUL
      {"\xE0\x80\xAF", 0xFFFD, 1},      // overlong slash
      {"\xED\xA0\x80", 0xFFFD, 1},      // surrogate
      {"\xF4\x90\x80\x80", 0xFFFD, 1},  // past U+10FFFF
      {"\xE2\x94", 0xFFFD, 1},          // truncated
      {"\xE2\x41\x82", 0xFFFD, 1},      // no continuation
      {"\x80", 0xFFFD, 1},
      {"\xFF", 0xFFFD, 1},
  };
  for (const Case& c : cases) {
    Utf8Char got = decode_utf8(c.bytes);
    EXPECT_EQ(got.code_point, c.code_point) << testing::PrintToString(std::string(c.bytes));
    EXPECT_EQ(got.length, c.length) << testing::PrintToString(std::string(c.bytes));
  }
}

TEST(Cp437Text, ScreenBytesBecomeWhatTheyShow) {
  EXPECT_EQ(cp437_to_utf8("\xC9\xCD\xBB"), "╔═╗");
  // The explicit length keeps the leading NUL; built from the pointer alone, the view would end
  // there and be empty.
  EXPECT_EQ(cp437_to_utf8(std::string_view("\x00\x18\x1A", 3)), " ↑→");
  EXPECT_EQ(cp437_to_utf8("Z\x81rich"), "Zürich");
}

TEST(Cp437Text, TextKeepsItsControlsAndReplacesWhatThePcLacks) {
  EXPECT_EQ(utf8_to_cp437("Zürich ½\r\n"), "Z\x81rich \xAB\r\n");
  EXPECT_EQ(utf8_to_cp437("☺ ⌂"), "\x01 \x7F");
  EXPECT_EQ(utf8_to_cp437("5 €"), "5 ?");
  EXPECT_EQ(utf8_to_cp437("5 €", '#'), "5 #");
  // C3h announces two bytes but a space follows, so only C3h is replaced and the space survives.
  EXPECT_EQ(utf8_to_cp437("bad \xC3 byte"), "bad ? byte");
}

TEST(Cp437Text, AllBytesButNulSurviveARoundTrip) {
  std::string all;
  // Starts at 1 because NUL shows as a space and would come back as 20h.
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(utf8_to_cp437(cp437_to_utf8(all)), all);
}

}  // namespace
}  // namespace pcterm
