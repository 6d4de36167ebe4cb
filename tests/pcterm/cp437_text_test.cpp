// UTF-8 passes, code page 437 bytes become their glyphs, in any split.
#include "pcterm/cp437_text.h"

#include <gtest/gtest.h>

#include "pcterm/cell_terminal.h"
#include "pcterm/cp437.h"

namespace pcterm {
namespace {

// What a 1x80 cell terminal shows for the bytes, fed whole and byte by byte.
std::string shown(std::string_view bytes, bool split) {
  Cp437Text text;
  CellTerminal t(1, 80);
  std::string fed;
  if (split) {
    // One-byte views force the converter to carry an unfinished sequence from call to call.
    for (char c : bytes) text.convert(std::string_view(&c, 1), fed);
  } else {
    text.convert(bytes, fed);
  }
  // Bytes held back as the possible start of a UTF-8 character must come out before the terminal
  // is fed, or the end of the input could be missing.
  text.flush(fed);
  t.feed(fed);
  std::string out;
  for (int c = 0; c < 80; ++c) out.push_back(static_cast<char>(t.cell(0, c).character));
  // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is empty.
  return out.substr(0, out.find_last_not_of(' ') + 1);
}

TEST(Cp437Text, EveryHighByteAloneShowsAsItself) {
  for (int b = 0x80; b <= 0xFF; ++b) {
    const std::string byte(1, static_cast<char>(b));
    // The 'x' cannot continue a UTF-8 sequence, so the byte before it has to be taken as code page
    // 437.
    EXPECT_EQ(shown(byte + "x", false), byte + "x") << b;
  }
}

TEST(Cp437Text, UnicodeAndArtBothShowRight) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string want;  // code page 437
  };
  // Being well-formed is not enough to count as UTF-8: DB B2 would decode to U+06F2 and C4 BF to
  // U+013F, yet both must stay the block and line glyphs they are in code page 437.
  const Case cases[] = {
      {"UTF-8 box and accent", "\xE2\x95\x94\xE2\x95\x90\xC3\xA9", "\xC9\xCD\x82"},
      {"CP437 box", "\xC9\xCD\xCD\xBB", "\xC9\xCD\xCD\xBB"},
      {"CP437 blocks that look like UTF-8", "\xDB\xB2\xDB\xB1\xB0", "\xDB\xB2\xDB\xB1\xB0"},
      {"a CP437 line into a corner", "\xC4\xC4\xBF", "\xC4\xC4\xBF"},
      {"Latin-1 and Greek in UTF-8", "\xC3\xBC\xCE\xA3\xCF\x80", "\x81\xE4\xE3"},
      {"a lead byte before ASCII",
       "\xC4"
       "abc",
       "\xC4"
       "abc"},
      {"a cut three-byte sequence",
       "\xE2\x95"
       "A",
       "\xE2\x95"
       "A"},
      {"an overlong form", "\xE0\x80\x80", "\xE0\x80\x80"},
      {"escape sequences pass", "\x1b[1m\xB3\x1b[0m|", "\xB3|"},
  };
  for (const Case& c : cases) {
    // One expected value serves both ways of feeding, so where a write is cut may not change what
    // is shown.
    for (bool split : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (split ? " byte by byte" : ""));
      EXPECT_EQ(shown(c.bytes, split), c.want);
    }
  }
}

}  // namespace
}  // namespace pcterm
