// Terminal cells to PC cells: what a program's colours, attributes and
// characters look like on the CGA and on the monochrome adapter.
#include "pcterm/pc_cell.h"

#include <gtest/gtest.h>

#include "tests/pcterm/reference_screen.h"

namespace pcterm {
namespace {

PcCell first_cell(std::string_view output, PcDisplay display) {
  testing::ReferenceScreen s(25, 80);
  s.feed(output);
  return s.pc(0, 0, display);
}

TEST(PcCell, ColoursAndAttributesOnTheCga) {
  struct Case {
    const char* output;
    std::uint8_t attribute;
  } cases[] = {
      {"x", 0x07},
      {"\x1b[31mx", 0x04},     // red
      {"\x1b[33mx", 0x06},     // yellow is brown
      {"\x1b[34;43mx", 0x61},  // blue on brown
      {"\x1b[91mx", 0x0C},     // bright red
      {"\x1b[1;34mx", 0x09},   // bold is bright
      {"\x1b[1mx", 0x0F},
      {"\x1b[7mx", 0x70},  // reverse swaps
      {"\x1b[7;32;44mx", 0x21},
      {"\x1b[101mx", 0x47},              // a bright background shows dark
      {"\x1b[5mx", 0x87},                // blink
      {"\x1b[4mx", 0x07},                // no underline on a colour adapter
      {"\x1b[38;5;196mx", 0x04},         // 256 colours: pure red is nearest the CGA's red
      {"\x1b[38;5;21mx", 0x01},          // pure blue
      {"\x1b[38;5;203mx", 0x0C},         // a light red
      {"\x1b[38;5;240mx", 0x08},         // dark grey
      {"\x1b[48;5;18mx", 0x17},          // dark blue background
      {"\x1b[38;2;0;0;170mx", 0x01},     // 24-bit, exact
      {"\x1b[38;2;250;250;90mx", 0x0E},  // 24-bit, nearest yellow
      {"\x1b[48;2;170;85;0mx", 0x67},    // brown background
      {"\x1b[38;5;9mx", 0x0C},           // palette index 9 is bright red
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.output)));
    EXPECT_EQ(first_cell(c.output, PcDisplay::colour).attribute, c.attribute);
  }
}

TEST(PcCell, AttributesOnTheMonochromeAdapter) {
  struct Case {
    const char* output;
    std::uint8_t attribute;
  } cases[] = {
      {"x", 0x07},         {"\x1b[4mx", 0x01},    {"\x1b[1mx", 0x0F},  {"\x1b[1;4mx", 0x09},
      {"\x1b[7mx", 0x70},  {"\x1b[5mx", 0x87},    {"\x1b[31mx", 0x07}, {"\x1b[30;47mx", 0x70},
      {"\x1b[44mx", 0x07}, {"\x1b[7;47mx", 0x07},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.output)));
    EXPECT_EQ(first_cell(c.output, PcDisplay::monochrome).attribute, c.attribute);
  }
}

TEST(PcCell, CharactersInCodePage437OrTheirNearestLookAlike) {
  struct Case {
    const char* output;
    std::uint8_t character;
  } cases[] = {
      {"A", 'A'},
      {"\xC3\xA9", 0x82},         // é has its own glyph
      {"\xE2\x94\x80", 0xC4},     // ─
      {"\xE2\x95\x94", 0xC9},     // ╔
      {"\xE2\x94\x81", 0xC4},     // heavy ━ as light
      {"\xE2\x94\x8F", 0xDA},     // ┏
      {"\xE2\x95\xAD", 0xDA},     // rounded ╭
      {"\xE2\x80\x9C", '"'},      // “
      {"\xE2\x80\x94", '-'},      // em dash
      {"\xC3\xA3", 'a'},          // ã: its base letter
      {"\xC5\xA0", 'S'},          // Š
      {"\xC3\x98", 'O'},          // Ø, which code page 437 lacks
      {"\xEF\xBC\xA1", 'A'},      // full-width A
      {"e\xCC\x81", 'e'},         // e and a combining accent
      {"\xE4\xB8\xAD", '?'},      // 中
      {"\xF0\x9F\x98\x80", '?'},  // an emoji
      {"\xE2\x96\x88", 0xDB},     // █
      {"\xE2\x82\xAC", 'E'},      // €
      {" ", ' '},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::string(c.output)));
    EXPECT_EQ(first_cell(c.output, PcDisplay::colour).character, c.character);
  }
}

TEST(PcCell, TheSecondHalfOfAWideCharacterIsBlank) {
  testing::ReferenceScreen s(25, 80);
  s.feed(
      "\xE4\xB8\xAD"
      "b");
  EXPECT_EQ(s.pc(0, 1, PcDisplay::colour).character, ' ');
  EXPECT_EQ(s.pc(0, 2, PcDisplay::colour).character, 'b');
}

}  // namespace
}  // namespace pcterm
