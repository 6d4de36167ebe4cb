// The guard in front of libvterm: what it hands on for the output libvterm
// 0.1.4 cannot take, and that ordinary output passes unchanged; then a
// terminal fed such output, which shows what a terminal shows and lives.
#include "pcterm/vt_input_guard.h"

#include <gtest/gtest.h>

#include "pcterm/cell_terminal.h"
#include "tests/pcterm/terminal_streams.h"

namespace pcterm {
namespace {

std::string filtered(const std::string& bytes, bool utf8 = true) {
  // A new guard for each call, so nothing held from one case reaches the next. What the guard
  // still holds at the end is absent from the result, which is how the unfinished-sequence case
  // sees it wait.
  VtInputGuard guard(utf8);
  std::string out;
  guard.filter(bytes, out);
  return out;
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// n parameters "1;2;...;n" of a control sequence.
std::string parameters(int n) {
  std::string out;
  for (int i = 1; i <= n; ++i) out += (i > 1 ? ";" : "") + std::to_string(i);
  return out;
}

struct FilterCase {
  const char* name;
  std::string in, out;
  // False selects 8-bit input, where bytes such as 9Bh are control codes themselves and not parts
  // of UTF-8 characters.
  bool utf8 = true;
};

TEST(VtInputGuard, CapsDropsAndMendsWhatLibvtermCannotTake) {
  const std::string e = "\xCC\x81";  // U+0301, a combining acute accent
  // Sixteen values are the limit, and empty ones count: 30 semicolons shrink to 15, which separate
  // sixteen empty values. Long numbers lose their later digits and are not clamped, so 65536
  // becomes 6553. A sequence broken off by ESC gets CAN (18h) first, which cancels it. Malformed
  // UTF-8 costs one U+FFFD for each bad byte: ED A0 80 gives three.
  const FilterCase cases[] = {
      {"sixteen parameters pass", "\x1b[" + parameters(16) + "m", "\x1b[" + parameters(16) + "m"},
      {"the 17th and later are dropped", "\x1b[" + parameters(40) + "mx",
       "\x1b[" + parameters(16) + "mx"},
      {"sub-parameters count", "\x1b[" + repeat("1:", 20) + "2m",
       "\x1b[" + repeat("1:", 15) + "1m"},
      {"empty parameters count", "\x1b[" + repeat(";", 30) + "H", "\x1b[" + repeat(";", 15) + "H"},
      {"values are capped", "\x1b[99999999999999999999999C\x1b[65536;70000H",
       "\x1b[9999C\x1b[6553;7000H"},
      {"values are written as they came", "\x1b[01;034m\x1b[" + std::string(30, '0') + "1C",
       "\x1b[01;034m\x1b[000000001C"},
      {"leader and intermediates stay", "\x1b[?25l\x1b[2 q\x1b[>c", "\x1b[?25l\x1b[2 q\x1b[>c"},
      {"a control inside a sequence is done", "\x1b[1\n2m", "\x1b[1\n2m"},
      {"ESC inside a sequence ends it", "\x1b[12\x1b[3m", "\x1b[12\x18\x1b[3m"},
      {"C1 controls as UTF-8 are dropped",
       "a\xC2\x85\xC2\x9B"
       "b",
       "ab"},
      {"malformed UTF-8 becomes U+FFFD", "\xC3(\xFF\xC0\xAF\xED\xA0\x80",
       "\xEF\xBF\xBD(\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"an unfinished sequence waits", "x\xE2\x94", "x"},
      {"well-formed UTF-8 passes", "\xC3\xA9\xE2\x94\x80\xF0\x9F\x98\x80",
       "\xC3\xA9\xE2\x94\x80\xF0\x9F\x98\x80"},
      {"five marks stay on a character", "e" + repeat(e, 9) + "x" + e,
       "e" + repeat(e, 5) + "x" + e},
      {"OSC passes", "\x1b]0;title\a\x1b]2;t\x1b\\", "\x1b]0;title\a\x1b]2;t\x1b\\"},
      {"requests for settings libvterm answers pass", "\x1bP$qm\x1b\\\x1bP$q q\a",
       "\x1bP$qm\x1b\\\x1bP$q q\a"},
      // libvterm formats its refusal of the others with an int read as a string.
      {"requests for other settings go",
       "a\x1bP$qzz\x1b\\b\x1b(P$q\x1b\\c\x1bP$q" + repeat("m", 99) + "\x1b\\d",
       "ab\x1b(\x18"
       "cd"},
      {"other DCS strings pass", "\x1bP1;2|x\x1b\\", "\x1bP1;2|x\x1b\\"},
      {"APC, PM and SOS go whole", "a\x1b_hidden\x1b\\b\x1b^pm\x1b\\c\x1bXsos\x1b\\d", "abcd"},
      {"APC ends with CAN or another escape",
       "a\x1b_x\x18"
       "b\x1b_y\x1b[1mc",
       "a\x18"
       "b\x1b[1mc"},
      {"8-bit CSI, OSC and DCS become 7-bit",
       "\x9b"
       "1;2H\x9d"
       "0;t\x9c\x90q\x9c",
       "\x1b[1;2H\x1b]0;t\x9c\x1bPq\x9c", false},
      {"8-bit APC goes",
       "a\x9fhidden\x9c"
       "b",
       "ab", false},
  };
  for (const FilterCase& c : cases) EXPECT_EQ(filtered(c.in, c.utf8), c.out) << c.name;
}

TEST(VtInputGuard, HoldsSequencesAcrossWrites) {
  VtInputGuard guard;
  std::string out;
  // The cuts fall inside the introducer, between the digits of 31 and of 44, inside a three-byte
  // character and inside the closing ESC \. The string begun by ESC _ is spread over four writes
  // and must still vanish whole, leaving only the z behind it.
  for (const char* piece :
       {"\x1b", "[3", "1;", "4", "4m\xE2", "\x94", "\x80\x1b", "_sec", "ret\x1b", "\\z"})
    guard.filter(piece, out);
  EXPECT_EQ(out, "\x1b[31;44m\xE2\x94\x80z");
}

TEST(VtInputGuard, OrdinaryOutputPassesUnchanged) {
  for (std::uint32_t seed : {1u, 2u, 3u}) {
    const std::string stream = testing::random_terminal_stream(seed, 20000);
    // Equality can be exact because the generated stream ends on a complete item, so the guard has
    // nothing left to hold back.
    EXPECT_EQ(filtered(stream), stream) << seed;
  }
  for (const char* f : {"ls_color.bin", "vim_open.bin", "top_batch.bin", "colour_test.bin"}) {
    const std::string bytes = testing::fixture(f);
    EXPECT_EQ(filtered(bytes), bytes) << f;
  }
}

std::string row_text(const CellTerminal& t, int row) {
  std::string s;
  for (int c = 0; c < t.columns(); ++c) s += static_cast<char>(t.cell(row, c).character);
  // A blank row gives npos, which wraps to 0 and leaves an empty string. The bytes are code page
  // 437, so é reads as 82h.
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

TEST(VtInputGuard, ALoneCombiningMarkDamagesTheCellItFills) {
  CellTerminal t(25, 80);
  // Takes away the damage of the new terminal, so that the rectangle read below describes the mark
  // alone.
  t.take_damage();
  t.feed("\xCC\x81");  // U+0301 with nothing to join
  const CellRect d = t.take_damage();
  EXPECT_FALSE(d.empty());
  EXPECT_EQ(d.left, 0);
  // With no character before it, the mark must fill a cell of its own, and the damage has to cover
  // that cell or it would not be redrawn.
  EXPECT_NE(t.cell(0, 0).character, ' ');
}

TEST(VtInputGuard, TheTerminalShowsHostileOutputAsATerminalWould) {
  // The cursor column catches what the text alone can miss. In the huge count case, x lands in
  // column 79 and the move back must reach column 0, where y leaves the cursor at 1. 4294967297 is
  // 2^32 + 1, so a count wrapped to 32 bits would move back by just one column.
  struct Case {
    const char* name;
    std::string bytes;
    std::string row0;
    int cursor_column;
  } cases[] = {
      // The 18th parameter once wrote over libvterm's callbacks.
      {"eighteen parameters", "\x1b[" + repeat("1;", 17) + "1mbold", "bold", 4},
      {"hundreds of parameters", "\x1b[" + repeat("7;", 500) + "31mred", "red", 3},
      // libvterm repeated a glyph of no width for ever.
      {"REP with nothing to repeat", "\x1b[3bx", "x", 1},
      {"REP after a lone combining mark", "\r\xCC\x81\x1b[5bok", "ok", 2},
      {"REP after DECALN", "\x1b#8\x1b[H\x1b[2J\x1b[4b", "", 0},
      {"REP repeats a glyph", "ab\x1b[3bc", "abbbbc", 6},
      {"a request for an unknown setting", "\x1bP$qzz\x1b\\ok", "ok", 2},
      {"a C1 control as UTF-8",
       "ab\xC2\x85\xC2\x9B"
       "c\xC2\x90\td",
       "abc     d", 9},
      {"a huge count", "\x1b[99999999999999999999Cx\x1b[4294967297Dy",
       "y" + std::string(78, ' ') + "x", 1},
      {"a UTF-8 character fed a byte at a time", "caf\xC3\xA9", "caf\x82", 4},
  };
  for (const Case& c : cases) {
    // A new terminal for each case keeps attributes and half-read sequences from leaking into the
    // next.
    CellTerminal t(25, 80);
    // Fed byte by byte, so each sequence in the table also crosses writes.
    for (char ch : c.bytes) t.feed(std::string_view(&ch, 1));
    EXPECT_EQ(row_text(t, 0), c.row0) << c.name;
    EXPECT_EQ(t.cursor().row, 0) << c.name;
    EXPECT_EQ(t.cursor().col, c.cursor_column) << c.name;
  }
}

}  // namespace
}  // namespace pcterm
