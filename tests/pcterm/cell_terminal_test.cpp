// The cell terminal against libvterm's own screen layer through changes of
// size: every cell after the mapping, and the cursor, after each step.
#include "pcterm/cell_terminal.h"

#include <gtest/gtest.h>

#include "tests/pcterm/reference_screen.h"
#include "tests/pcterm/terminal_streams.h"

namespace pcterm {
namespace {

std::string differences(const CellTerminal& t, const testing::ReferenceScreen& reference) {
  std::string out;
  if (t.rows() != reference.rows() || t.columns() != reference.columns()) return "sizes differ\n";
  int shown = 0;
  for (int r = 0; r < t.rows(); ++r)
    for (int c = 0; c < t.columns(); ++c) {
      const PcCell want = reference.pc(r, c, PcDisplay::colour);
      const PcCell got = t.cell(r, c);
      if (got == want || ++shown > 5) continue;
      out += "(" + std::to_string(r) + "," + std::to_string(c) + ") has " +
             std::to_string(got.character) + "/" + std::to_string(got.attribute) + ", the model " +
             std::to_string(want.character) + "/" + std::to_string(want.attribute) + "\n";
    }
  const VTermPos a = t.cursor(), b = reference.cursor();
  if (a.row != b.row || a.col != b.col) out += "cursor differs\n";
  return out;
}

struct Size {
  int rows, columns;
};

// The views of an on-line terminal: full screen, menus on and off, and the
// small window; each stream goes through all of them and back.
TEST(CellTerminal, ResizedItKeepsWhatLibvtermsScreenKeeps) {
  const Size sizes[] = {{24, 80}, {6, 71}, {23, 80}, {24, 80}, {6, 71}, {25, 80}};
  std::vector<std::pair<std::string, std::string>> streams;
  for (const char* f : {"ls_color.bin", "vim_open.bin", "top_batch.bin", "colour_test.bin"})
    streams.emplace_back(f, testing::fixture(f));
  for (std::uint32_t seed : {21u, 22u, 23u, 24u, 25u, 26u, 27u, 28u})
    streams.emplace_back("random", testing::random_terminal_stream(seed, 12000));
  for (const auto& [name, bytes] : streams) {
    SCOPED_TRACE(name);
    ASSERT_FALSE(bytes.empty());
    CellTerminal t(25, 80);
    testing::ReferenceScreen reference(25, 80);
    const std::size_t step = bytes.size() / std::size(sizes) + 1;
    std::size_t at = 0;
    for (const Size& s : sizes) {
      SCOPED_TRACE(std::to_string(s.rows) + "x" + std::to_string(s.columns) + " at " +
                   std::to_string(at));
      t.resize(s.rows, s.columns);
      reference.resize(s.rows, s.columns);
      EXPECT_EQ(differences(t, reference), "") << "right after the resize";
      const std::string_view piece = std::string_view(bytes).substr(at, step);
      t.feed(piece);
      reference.feed(piece);
      at += piece.size();
      EXPECT_EQ(differences(t, reference), "");
    }
  }
}

// A far side that was never told of the sizes finds every row where it was:
// the blank rows below the cursor come back blank, below.
TEST(CellTerminal, AScreenShrunkAndGrownAgainHasItsRowsWhereTheyWere) {
  CellTerminal t(24, 80);
  for (int i = 1; i <= 22; ++i) t.feed("line " + std::to_string(i) + (i < 22 ? "\r\n" : ""));
  t.feed("\x1b[24;1Hstatus\x1b[22;3H");
  t.resize(6, 71);
  EXPECT_EQ(t.cell(0, 5).character, '1');
  EXPECT_EQ(t.cell(0, 6).character, '9') << "up to the status line, the lowest row with text";
  EXPECT_EQ(t.cursor().row, 3);
  t.resize(24, 80);
  for (int r = 0; r < 22; ++r)
    EXPECT_EQ(t.cell(r, 5).character, r < 9 ? '1' + r : '0' + (r + 1) / 10) << r;
  EXPECT_EQ(t.cell(23, 0).character, 's');
  EXPECT_EQ(t.cursor().row, 21);
  EXPECT_EQ(t.cursor().col, 2);
}

TEST(CellTerminal, DamageCoversTheCellsWrittenOnly) {
  CellTerminal t(24, 80);
  t.take_damage();
  t.feed("\x1b[5;10Habc");
  const CellRect d = t.take_damage();
  EXPECT_EQ(d.top, 4);
  EXPECT_EQ(d.bottom, 5);
  EXPECT_EQ(d.left, 9);
  EXPECT_EQ(d.right, 12);
  EXPECT_TRUE(t.take_damage().empty());
}

TEST(CellTerminal, ResetGivesANewTerminal) {
  CellTerminal t(24, 80);
  t.feed("\x1b[1;31mred\x1b[?1049h\x1b[5;5Halt");
  t.reset();
  for (int c = 0; c < 10; ++c) EXPECT_EQ(t.cell(4, c + 4), (PcCell{' ', 0x07}));
  EXPECT_EQ(t.cell(0, 0), (PcCell{' ', 0x07}));
  t.feed("x");
  EXPECT_EQ(t.cell(0, 0), (PcCell{'x', 0x07}));
  // A sequence cut off by the reset does not take up what comes next.
  t.feed("\x1b[3");
  t.reset();
  t.feed("5Hy");
  EXPECT_EQ(t.cell(0, 0), (PcCell{'5', 0x07}));
  EXPECT_EQ(t.cell(0, 2), (PcCell{'y', 0x07}));
}

}  // namespace
}  // namespace pcterm
