// The terminal's display side on a plain grid: DUMB display in both views,
// the interpreters' cursor clamp and character output, the 25th line, and
// the screen operations with their edges.
#include <gtest/gtest.h>

#include <string>

#include "tests/ktmodem/terminal/grid_screen.h"

namespace {

using modem::kTerminalDumb;
using modem::kTerminalVt100;
using modem::kTerminalVt52;
using modem_test::GridTerminal;
using modem_test::TerminalView;

// The first flag selects the full screen, the second says that the menus are off. The cases below
// expect rows 0-5 and columns 0-70 in the window and rows 0-22 in the full screen. With the menus
// off the interpreters gain row 23, while DUMB still stops at row 22.
constexpr TerminalView kWindow = {false, false};
constexpr TerminalView kFull = {true, false};
constexpr TerminalView kFullMenusOff = {true, true};

struct Text {
  int row;
  int column;
  std::string text;
};

// `row` and `column` are where the cursor must end, counted from 0, while the escape sequences in
// `bytes` count from 1: `ESC [23;1H` is row 22, column 0.
struct DisplayCase {
  const char* name;
  std::uint16_t terminal;
  TerminalView view;
  std::string bytes;
  int row;
  int column;
  std::vector<Text> texts;
};

std::string repeat(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

class DisplayCases : public ::testing::TestWithParam<DisplayCase> {};

// The logical cursor in the state and the last position given to the screen must both match, so a
// move that is not passed on to the screen fails. Blanks inside a case's text are compared too: "y
// " demands that the cell after the y is empty.
TEST_P(DisplayCases, CursorAndCells) {
  const DisplayCase& c = GetParam();
  GridTerminal t(c.terminal, c.view);
  t.feed(c.bytes);
  EXPECT_EQ(t.row(), c.row);
  EXPECT_EQ(t.col(), c.column);
  EXPECT_EQ(t.screen.cursor_row, c.row) << "hardware cursor";
  EXPECT_EQ(t.screen.cursor_column, c.column) << "hardware cursor";
  for (const Text& x : c.texts) {
    EXPECT_EQ(t.screen.text_at(x.row, x.column, x.column + static_cast<int>(x.text.size()) - 1),
              x.text)
        << "row " << x.row << " column " << x.column << "\n"
        << t.screen.dump();
  }
  EXPECT_EQ(t.screen.outside, 0);
}

// DUMB treats its area as one run of cells. A backspace at home goes to the last cell, and a tab
// goes to the next multiple of 8 or, when that lies past the last column, to the start of the next
// row: from column 64 in the window the next stop would be 72, beyond 70, so the cursor goes to
// row 1, column 0. In BottomRowLineFeedScrolls, "top" and 22 line feeds reach row 22, and the line
// feed after "end" lifts that text to row 21 while the cursor stays at column 3.
INSTANTIATE_TEST_SUITE_P(
    Dumb, DisplayCases,
    ::testing::Values(
        // The interpreters run only in the full-screen view.
        DisplayCase{"Vt100InWindowShowsEscapeText",
                    kTerminalVt100,
                    kWindow,
                    "\x1b[2J",
                    0,
                    3,
                    {{0, 0, "[2J"}}},
        DisplayCase{"Vt52InWindowShowsEscapeText",
                    kTerminalVt52,
                    kWindow,
                    "\x1bYab",
                    0,
                    3,
                    {{0, 0, "Yab"}}},
        DisplayCase{"Vt100InFullScreenInterprets",
                    kTerminalVt100,
                    kFull,
                    "ab\x1b[2J",
                    0,
                    0,
                    {{0, 0, "  "}}},
        DisplayCase{"BackspaceAtHomeFullScreen", kTerminalDumb, kFull, "\b", 22, 79, {}},
        DisplayCase{"BackspaceAtHomeWindow", kTerminalDumb, kWindow, "\b", 5, 70, {}},
        DisplayCase{"BackspaceFromColumnZeroGoesUp", kTerminalDumb, kFull, "\n\n\b", 1, 79, {}},
        DisplayCase{"TabFromZero", kTerminalDumb, kFull, "\t", 0, 8, {}},
        DisplayCase{"TabFromEight", kTerminalDumb, kFull, "12345678\t", 0, 16, {}},
        DisplayCase{"TabFromSeven", kTerminalDumb, kFull, "1234567\t", 0, 8, {}},
        DisplayCase{"WindowTabFrom63", kTerminalDumb, kWindow, repeat('x', 63) + "\t", 0, 64, {}},
        DisplayCase{"WindowTabFrom64WrapsToNextRow",
                    kTerminalDumb,
                    kWindow,
                    repeat('x', 64) + "\t",
                    1,
                    0,
                    {}},
        DisplayCase{"FullScreenTabFrom72WrapsToNextRow",
                    kTerminalDumb,
                    kFull,
                    repeat('x', 72) + "\t",
                    1,
                    0,
                    {}},
        DisplayCase{"LineFeedKeepsColumn", kTerminalDumb, kFull, "abc\n", 1, 3, {{0, 0, "abc"}}},
        DisplayCase{"CarriageReturn", kTerminalDumb, kFull, "abc\rX", 0, 1, {{0, 0, "Xbc"}}},
        DisplayCase{"ControlsAndHighBytesIgnored",
                    kTerminalDumb,
                    kFull,
                    "a\x01\x1b\x7f\x80\xff\x0b\x0c"
                    "b",
                    0,
                    2,
                    {{0, 0, "ab "}}},
        DisplayCase{"LastColumnContinuesOnNextRow",
                    kTerminalDumb,
                    kFull,
                    repeat('x', 80) + "y",
                    1,
                    1,
                    {{1, 0, "y"}}},
        DisplayCase{"WindowLastColumnIs70",
                    kTerminalDumb,
                    kWindow,
                    repeat('x', 71) + "y",
                    1,
                    1,
                    {{0, 70, "x"}, {0, 71, " "}, {1, 0, "y"}}},
        DisplayCase{"BottomRowLineFeedScrolls",
                    kTerminalDumb,
                    kFull,
                    "top\r\n" + repeat('\n', 21) + "end\n",
                    22,
                    3,
                    {{0, 0, "   "}, {21, 0, "end"}}},
        DisplayCase{"MenusOffStillStopsAt22",
                    kTerminalDumb,
                    kFullMenusOff,
                    repeat('\n', 30) + "z",
                    22,
                    1,
                    {{22, 0, "z"}, {23, 0, " "}}},
        DisplayCase{"WindowBottomRowIs5",
                    kTerminalDumb,
                    kWindow,
                    "top\r\nnext" + repeat('\n', 5) + "z",
                    5,
                    5,
                    {{0, 0, "next"}, {5, 4, "z"}}},
        DisplayCase{"BottomRowLastColumnScrolls",
                    kTerminalDumb,
                    kFull,
                    repeat('\n', 22) + repeat('x', 80) + "y",
                    22,
                    1,
                    {{21, 0, repeat('x', 80)}, {22, 0, "y "}}}),
    [](const auto& p) { return std::string(p.param.name); });

// The interpreters differ from DUMB at the edges. Backspace stops at column 0, tab stops at column
// 79, and without wrap mode the last column is overwritten: 79 x's fill columns 0-78, then a and b
// both land in column 79 and b remains. In TabFromZeroAndEight the tab goes to 8, A moves the
// cursor to 9, the backspace returns it to 8, and the next tab goes to 16, where B leaves it at
// 17. Insert mode pushes the cell in column 79 off the row, so the z is lost.
INSTANTIATE_TEST_SUITE_P(
    Vt, DisplayCases,
    ::testing::Values(
        DisplayCase{"TabFromZeroAndEight",
                    kTerminalVt100,
                    kFull,
                    "\tA\b\tB",
                    0,
                    17,
                    {{0, 8, "A"}, {0, 16, "B"}}},
        DisplayCase{"TabAtEndStopsAtLastColumn",
                    kTerminalVt100,
                    kFull,
                    repeat('x', 75) + "\t\t",
                    0,
                    79,
                    {}},
        DisplayCase{"BackspaceDoesNotWrapUp", kTerminalVt100, kFull, "\n\b\b", 1, 0, {}},
        DisplayCase{"LineFeedKeepsColumn", kTerminalVt52, kFull, "ab\n", 1, 2, {}},
        DisplayCase{"LastColumnWithoutWrapOverwrites",
                    kTerminalVt100,
                    kFull,
                    repeat('x', 79) + "ab",
                    0,
                    79,
                    {{0, 78, "xb"}, {1, 0, " "}}},
        DisplayCase{"LastColumnWithWrap",
                    kTerminalVt100,
                    kFull,
                    "\x1b[?7h" + repeat('x', 80) + "y",
                    1,
                    1,
                    {{1, 0, "y"}}},
        // Wrapping on the bottom row continues there without scrolling.
        DisplayCase{"BottomRowWrapDoesNotScroll",
                    kTerminalVt100,
                    kFull,
                    "top\x1b[?7h\x1b[23;80HAB",
                    22,
                    1,
                    {{0, 0, "top"}, {22, 79, "A"}, {22, 0, "B"}}},
        DisplayCase{"BottomRowLineFeedScrolls",
                    kTerminalVt100,
                    kFull,
                    "top\x1b[23;1Hend\n",
                    22,
                    3,
                    {{0, 0, "   "}, {21, 0, "end"}}},
        DisplayCase{"MenusOffBottomRowIs23",
                    kTerminalVt100,
                    kFullMenusOff,
                    repeat('\n', 30) + "z",
                    23,
                    1,
                    {{23, 0, "z"}}},
        DisplayCase{
            "AutoCrOnLineFeed", kTerminalVt100, kFull, "\x1b[20hab\ncd", 1, 2, {{1, 0, "cd"}}},
        DisplayCase{"InsertModePushesRight",
                    kTerminalVt100,
                    kFull,
                    "abc\x1b[1;1H\x1b[4hXY",
                    0,
                    2,
                    {{0, 0, "XYabc "}}},
        DisplayCase{"InsertModeLosesLastColumn",
                    kTerminalVt100,
                    kFull,
                    repeat('a', 79) + "z\x1b[1;1H\x1b[4hX",
                    0,
                    1,
                    {{0, 0, "Xa"}, {0, 79, "a"}}},
        DisplayCase{"ControlsIgnored",
                    kTerminalVt100,
                    kFull,
                    "a\x0b\x0c\x01\x7f\x9b"
                    "b",
                    0,
                    2,
                    {{0, 0, "ab "}}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Dumb, WritesInTextAttributeAndBeeps) {
  GridTerminal t(kTerminalDumb, kFull);
  // Set directly in the state, since DUMB ignores the escape sequence that would turn it on.
  t.state.reverse_video = 1;  // only the interpreters look at it
  t.screen.text = 0x0B;
  t.feed("a\a");
  EXPECT_EQ(t.screen.attr(0, 0), 0x0B);
  EXPECT_EQ(t.screen.beeps, 1);
  EXPECT_EQ(t.col(), 1);
}

// With the mode set, a carriage return also moves down a row, so c lands at row 1, column 0 and
// the cursor ends at column 1.
TEST(Dumb, AutoLinefeedOnCarriageReturn) {
  GridTerminal t(kTerminalDumb, kFull);
  t.state.auto_linefeed = 1;
  t.feed("ab\rc");
  EXPECT_EQ(t.screen.text_at(1, 0, 1), "c ");
  EXPECT_EQ(t.row(), 1);
  EXPECT_EQ(t.col(), 1);
}

TEST(Dumb, ScrollKeepsRowsBelowTheArea) {
  GridTerminal t(kTerminalDumb, kFull);
  t.screen.put_cell(23, 0, 'M', 0x07);  // menu line
  t.screen.put_cell(24, 0, 'S', 0x07);  // message line
  // The first 22 line feeds bring the cursor to row 22 and the other 8 scroll. A scroll that took
  // in rows 23 or 24 would move the two marks put there.
  t.feed(repeat('\n', 30));
  EXPECT_EQ(t.screen.ch(23, 0), 'M');
  EXPECT_EQ(t.screen.ch(24, 0), 'S');
}

TEST(Confine, CursorLeftOutsideTheAreaIsBroughtIn) {
  // A position from a wider area (menus switched back on, the window after
  // the full screen) must not write over the menu line or out of the window.
  GridTerminal t(kTerminalVt100, kFull);
  // Row 23 is left writable, so a write on the menu line would land there and the x would be
  // missing from row 22.
  t.screen.writable = {0, 0, 23, 79};
  t.state.term_row = 23;
  t.feed("x");
  EXPECT_EQ(t.screen.ch(22, 0), 'x');
  GridTerminal w(kTerminalDumb, kWindow);
  w.screen.writable = {0, 0, 5, 70};
  // Row 20, column 75 is brought to row 5, column 70. Writing there passes the end of the area, so
  // the window scrolls by one and the y is found on row 4.
  w.state.term_row = 20;
  w.state.term_col = 75;
  w.feed("y");
  EXPECT_EQ(w.screen.ch(4, 70), 'y') << "written at the last cell, then scrolled";
  EXPECT_EQ(w.screen.outside, 0);
}

TEST(ReverseVideo, HighlightAttributeWhileSet) {
  GridTerminal t(kTerminalVt100, kFull);
  // The second `R` follows parameters 7;1 and is highlighted. The following 1;7 turns the
  // highlight off again, because its first parameter is 1 and the 7 after it is not looked at.
  t.feed("\x1b[7mR\x1b[0mN\x1b[7;1mR\x1b[1;7mN");
  EXPECT_EQ(t.screen.attr(0, 0), 0x70);
  EXPECT_EQ(t.screen.attr(0, 1), 0x07);
  EXPECT_EQ(t.screen.attr(0, 2), 0x70);
  EXPECT_EQ(t.screen.attr(0, 3), 0x07) << "only the first parameter counts";
}

// The 25th line: menus off, `line25_enabled`, and the cursor placed there by
// direct addressing.
TEST(Line25, DirectAddressAllowsWriting) {
  GridTerminal t(kTerminalVt100, kFullMenusOff);
  t.feed("\x1b[>1h\x1b[25;1Hhi");
  EXPECT_EQ(t.screen.text_at(24, 0, 1), "hi");
  EXPECT_EQ(t.row(), 24);
  EXPECT_EQ(t.col(), 2);
}

TEST(Line25, LineFeedFromIt) {
  GridTerminal t(kTerminalVt52, kFullMenusOff);
  // VT52 addresses carry an offset of 0x20: '8' is 0x38, so row 24, and the space is column 0. The
  // line feed after "last" goes to row 23 and keeps column 4, which is why the x below appears at
  // row 23, column 4.
  t.feed("top\x1bx1\x1bY8 last\n");
  EXPECT_EQ(t.row(), 23);
  EXPECT_EQ(t.screen.text_at(24, 0, 3), "last") << "row 24 is not scrolled";
  EXPECT_EQ(t.screen.text_at(0, 0, 2), "   ") << "rows 0-23 scrolled";
  t.feed("x");
  EXPECT_EQ(t.screen.ch(23, 4), 'x');
}

// Each case leaves out one thing that the 25th line needs: the mode, the hidden menus, direct
// addressing, or the mode again after a reset has cleared it. In the third case the cursor stands
// on row 23 and a plain cursor-down must not carry it to row 24.
TEST(Line25, NotReachedWithoutEachCondition) {
  struct Case {
    const char* name;
    TerminalView view;
    std::string bytes;
  };
  for (const Case& c :
       {Case{"not enabled", kFullMenusOff, "\x1b[25;1Hx"},
        Case{"menus shown", kFull, "\x1b[>1h\x1b[25;1Hx"},
        Case{"moved down, not addressed", kFullMenusOff, "\x1b[>1h\x1b[24;1H\x1b[Bx"},
        Case{"reset", kFullMenusOff, "\x1b[>1h\x1b[z\x1b[25;1Hx"}}) {
    GridTerminal t(kTerminalVt100, c.view);
    t.feed(c.bytes);
    EXPECT_NE(t.screen.ch(24, 0), 'x') << c.name;
    EXPECT_LE(t.row(), 23) << c.name;
  }
}

TEST(Line25, CharactersIgnoredThereOnceAddressingIsLost) {
  GridTerminal t(kTerminalVt100, kFullMenusOff);
  // Switching the mode off does not move the cursor away from row 24. It stays behind the a, at
  // column 1, and the b is dropped without advancing it.
  t.feed("\x1b[>1h\x1b[25;1Ha\x1b[>1lb");
  EXPECT_EQ(t.screen.text_at(24, 0, 1), "a ");
  EXPECT_EQ(t.row(), 24);
  EXPECT_EQ(t.col(), 1);
}

TEST(Index, BottomRowScrollsAndStays) {
  GridTerminal t(kTerminalVt100, kFull);
  // The literal is split because D is a hexadecimal digit: written together, `\x1bD` would be read
  // as one escape. The same holds for the split before E and c further down.
  t.feed(
      "top\x1b[23;5H\x1b"
      "D");
  EXPECT_EQ(t.row(), 22);
  EXPECT_EQ(t.col(), 4);
  EXPECT_EQ(t.screen.text_at(0, 0, 2), "   ");
  t.feed(
      "\x1b[1;1Hmid\x1b[12;1H\x1b"
      "D");
  EXPECT_EQ(t.row(), 12);
  EXPECT_EQ(t.screen.text_at(0, 0, 2), "mid") << "no scroll inside";
}

TEST(Index, ReverseIndexAtTopScrollsDown) {
  GridTerminal t(kTerminalVt100, kFull);
  // At the top row the reverse index pushes the text down to row 1 and leaves the cursor at row 0,
  // column 2. From row 4, in the second half, it only moves up to row 3.
  t.feed("top\x1b[1;3H\x1bM");
  EXPECT_EQ(t.row(), 0);
  EXPECT_EQ(t.col(), 2);
  EXPECT_EQ(t.screen.text_at(1, 0, 2), "top");
  t.feed("\x1b[5;1H\x1bM");
  EXPECT_EQ(t.row(), 3);
  EXPECT_EQ(t.screen.text_at(1, 0, 2), "top");
}

TEST(Erase, DisplayAndLine) {
  // Rows 0-3 full of letters, cursor at row 1, column 3; each row shows
  // columns 0-5 and 79.
  auto run = [](const std::string& erase) {
    GridTerminal t(kTerminalVt100, kFull);
    // Wrap mode is off, so the 80th letter leaves the cursor on the same row.
    for (int r = 0; r < 4; ++r) t.feed("\x1b[" + std::to_string(r + 1) + ";1H" + repeat('a', 80));
    t.feed("\x1b[2;4H" + erase);
    std::string s;
    for (int r = 0; r < 4; ++r) s += t.screen.text_at(r, 0, 5) + t.screen.text_at(r, 79, 79) + "|";
    return s;
  };
  // The cell under the cursor is erased in both directions. From the cursor on, columns 0-2
  // remain, shown as "aaa" and four blanks; up to the cursor, columns 0-3 go, shown as four blanks
  // and "aaa". The selector 3 erases nothing.
  EXPECT_EQ(run("\x1b[J"), "aaaaaaa|aaa    |       |       |");
  EXPECT_EQ(run("\x1b[0K"), "aaaaaaa|aaa    |aaaaaaa|aaaaaaa|");
  EXPECT_EQ(run("\x1b[1J"), "       |    aaa|aaaaaaa|aaaaaaa|");
  EXPECT_EQ(run("\x1b[1K"), "aaaaaaa|    aaa|aaaaaaa|aaaaaaa|");
  EXPECT_EQ(run("\x1b[2K"), "aaaaaaa|       |aaaaaaa|aaaaaaa|");
  EXPECT_EQ(run("\x1b[3J\x1b[3K"), "aaaaaaa|aaaaaaa|aaaaaaa|aaaaaaa|");
  EXPECT_EQ(run("\x1bJ"), "aaaaaaa|aaaaaaa|aaaaaaa|aaaaaaa|") << "not a VT100 command";
}

// VT100 ESC [2J and VT52 ESC E: the terminal's rows, never the menu bar and
// the message line below them.
TEST(Erase, WholeDisplayRowsByMenus) {
  for (int terminal : {kTerminalVt100, kTerminalVt52}) {
    for (bool menus_off : {false, true}) {
      GridTerminal t(terminal, {true, menus_off});
      t.screen.fill('x', 0x07);
      // In VT52 '$' is 0x24, less 0x20 is 4, so both terminals start at row 4, column 4. That
      // shows that the erase also brings the cursor home.
      t.feed(terminal == kTerminalVt100 ? "\x1b[5;5H\x1b[2J"
                                        : "\x1bY$$\x1b"
                                          "E");
      EXPECT_EQ(t.screen.ch(0, 0), ' ') << terminal;
      EXPECT_EQ(t.screen.ch(22, 79), ' ') << terminal;
      EXPECT_EQ(t.screen.ch(23, 0), menus_off ? ' ' : 'x') << terminal << menus_off;
      // With the menus off row 24 is blanked as well, although the 25th line has not been enabled.
      EXPECT_EQ(t.screen.ch(24, 0), menus_off ? ' ' : 'x') << terminal << menus_off;
      EXPECT_EQ(t.row(), 0);
      EXPECT_EQ(t.col(), 0);
    }
  }
}

TEST(Lines, InsertAndDelete) {
  GridTerminal t(kTerminalVt100, kFull);
  // The cursor is at row 1, column 1. Inserting two lines moves r1 from row 1 to row 3 and r2 to
  // row 4, pushes "last" off row 22, and takes the cursor to column 0.
  t.feed("r0\r\nr1\r\nr2\r\nr3\x1b[23;1Hlast\x1b[2;2H\x1b[2L");
  EXPECT_EQ(t.col(), 0);
  EXPECT_EQ(t.screen.row_trimmed(1), "");
  EXPECT_EQ(t.screen.row_trimmed(2), "");
  EXPECT_EQ(t.screen.row_trimmed(3), "r1");
  EXPECT_EQ(t.screen.row_trimmed(22), "") << "the last line dropped off";
  // Deleting three lines at row 1 removes the two blank ones and r1, so r2 comes up from row 4.
  t.feed("\x1b[3M");
  EXPECT_EQ(t.screen.row_trimmed(1), "r2");
  EXPECT_EQ(t.screen.row_trimmed(0), "r0");
  // Only 22 rows lie from the cursor to the bottom. The count must be cut to that before the
  // screen is asked to scroll, since GridScreen counts a larger one as misuse.
  t.feed("\x1b[999L");
  for (int r = 1; r <= 22; ++r) EXPECT_EQ(t.screen.row_trimmed(r), "") << r;
  EXPECT_EQ(t.screen.misuse, 0);
}

TEST(Characters, InsertAndDelete) {
  GridTerminal t(kTerminalVt100, kFull);
  // The row is full: letters in columns 0-5, dots in 6-78 and Z in 79. Deleting c and d at column
  // 2 brings Z to column 77 and leaves two blanks at the end.
  t.feed(std::string("abcdef") + repeat('.', 73) + "Z\x1b[1;3H");
  t.screen.put_cell(0, 3, 'd', 0x70);
  t.feed("\x1b[2P");
  EXPECT_EQ(t.screen.text_at(0, 0, 5), "abef..");
  EXPECT_EQ(t.screen.text_at(0, 76, 79), ".Z  ");
  EXPECT_EQ(t.col(), 2);
  t.feed("\x1b[3@");
  EXPECT_EQ(t.screen.text_at(0, 0, 7), "ab   ef.");
  EXPECT_EQ(t.screen.attr(0, 2), 0x07);
  // A count far larger than the row must stop at its end; here it blanks all 80 columns.
  t.feed("\x1b[1;1H\x1b[200P");
  EXPECT_EQ(t.screen.row_trimmed(0), "");
  // Without a parameter one character is inserted. In column 79 there is nothing to push right, so
  // the q is simply replaced by a blank.
  t.feed("\x1b[1;80Hq\x1b[1;80H\x1b[@");
  EXPECT_EQ(t.screen.ch(0, 79), ' ');
}

TEST(Characters, CellsMoveWithTheirAttributes) {
  GridTerminal t(kTerminalVt52, kFull);
  // The b is written between reverse on and reverse off. Home and insert mode then place X in
  // column 0, which moves b from column 1 to column 2; its highlight must go with it, and come
  // back when `ESC N` deletes the X.
  t.feed("a\x1bpb\x1bqc\x1bH\x1b@X");
  EXPECT_EQ(t.screen.text_at(0, 0, 3), "Xabc");
  EXPECT_EQ(t.screen.attr(0, 2), 0x70);
  t.feed("\x1bH\x1bN");
  EXPECT_EQ(t.screen.text_at(0, 0, 3), "abc ");
  EXPECT_EQ(t.screen.attr(0, 1), 0x70);
}

TEST(Tabs, BackTabToMarks) {
  GridTerminal t(kTerminalVt100, kFull);
  // Backward tabs stop on the mark itself, not one to its right as forward tabs do. From column 16
  // one step gives 15 and two give 7; from column 4 there is no mark to the left, so the cursor
  // goes to column 0.
  t.feed("\x1b[1;17H\x1b[Z");
  EXPECT_EQ(t.col(), 15);
  t.feed("\x1b[1;17H\x1b[2Z");
  EXPECT_EQ(t.col(), 7);
  t.feed("\x1b[1;5H\x1b[Z");
  EXPECT_EQ(t.col(), 0);
  t.feed("\x1b[9Z");
  EXPECT_EQ(t.col(), 0);
}

TEST(Tabs, SetAndClearMarks) {
  GridTerminal t(kTerminalVt100, kFull);
  // The mark is set at column 3, and a tab from column 0 stops at 4. Clearing it lets the tab run
  // to 8, one past the standing mark at 7; with all marks cleared it runs to the last column.
  t.feed("\x1b[1;4H\x1bH\x1b[1;1H\t");
  EXPECT_EQ(t.col(), 4) << "one to the right of the new mark";
  t.feed("\x1b[1;4H\x1b[g\x1b[1;1H\t");
  EXPECT_EQ(t.col(), 8);
  t.feed("\x1b[3g\x1b[1;1H\t");
  EXPECT_EQ(t.col(), 79);
}

TEST(Transmit, PageLineCharacterAnd25thLine) {
  GridTerminal t(kTerminalVt100, kFullMenusOff);
  // The cursor ends on the o of "top", which the single-character request then returns. Lines are
  // sent with their trailing blanks, 80 bytes each.
  t.feed("\x1b[>1h\x1b[25;1H25th\x1b[1;1Htop\x1b[1;2H");
  t.feed("\x1b[2p");
  EXPECT_EQ(t.screen.sent, "o");
  t.screen.sent.clear();
  t.feed("\x1b[1p");
  EXPECT_EQ(t.screen.sent, "top" + repeat(' ', 77));
  t.screen.sent.clear();
  t.feed("\x1b[3p");
  EXPECT_EQ(t.screen.sent, "25th" + repeat(' ', 76));
  t.screen.sent.clear();
  t.feed("\x1b[p");
  // The page is 25 rows of 80 with no separators between them, so the 25th line begins at offset
  // 24 * 80 = 1920.
  ASSERT_EQ(t.screen.sent.size(), 25u * 80u);
  EXPECT_EQ(t.screen.sent.substr(0, 3), "top");
  EXPECT_EQ(t.screen.sent.substr(24 * 80, 4), "25th");
}

TEST(Transmit, PageAnd25thLineNeedMenusOff) {
  GridTerminal t(kTerminalVt100, kFull);
  // Enabled directly, so that the visible menus are the only reason left for sending nothing.
  t.state.line25_enabled = 1;
  t.feed("\x1b[0p\x1b[3p\x1b[4p");
  EXPECT_EQ(t.screen.sent, "");
  GridTerminal u(kTerminalVt100, kFullMenusOff);
  u.feed("\x1b[3p");
  EXPECT_EQ(u.screen.sent, "") << "25th line not enabled";
}

TEST(Transmit, TestModeEchoSeesTheSnapshot) {
  // In test mode each transmitted byte comes back as received and is written
  // over the line while it goes out: what is sent is the line as it was.
  GridTerminal t(kTerminalVt100, kFull);
  t.loop_back();
  t.feed("\x1b[23;1Hline\x1b[1p");
  // The cursor stands at column 4, so the first echoed l is written there before the fifth byte
  // goes out. Reading the cells one by one during sending would pick up these echoes, and "line"
  // would be sent again instead of blanks.
  EXPECT_EQ(t.screen.sent, "line" + repeat(' ', 76));
  EXPECT_EQ(t.screen.text_at(22, 0, 8), "lineline ");
}

// The two terminals name the same choices differently: the VT52 letter's place in the alphabet is
// the VT100 number, as with L and 12. A selector without a speed must still reach the screen once,
// as an empty optional.
TEST(Speed, Selectors) {
  struct Case {
    std::string vt52;
    std::string vt100;
    std::optional<std::uint8_t> code;
  };
  const Case cases[] = {
      {"A", "1", 0x00},         {"B", "2", 0x20},         {"C", "3", 0x40},
      {"D", "4", 0x60},         {"E", "5", 0x80},         {"H", "8", 0xA0},
      {"J", "10", 0xC0},        {"L", "12", 0xE0},        {"F", "6", std::nullopt},
      {"G", "7", std::nullopt}, {"I", "9", std::nullopt}, {"K", "11", std::nullopt},
      {"a", "0", std::nullopt},
  };
  for (const Case& c : cases) {
    GridTerminal v52(kTerminalVt52, kFull);
    v52.feed("\x1br" + c.vt52 + "x");
    ASSERT_EQ(v52.screen.speeds.size(), 1u) << c.vt52;
    EXPECT_EQ(v52.screen.speeds[0], c.code) << c.vt52;
    // The x must be displayed, which shows that the sequence ends after its one selector letter.
    EXPECT_EQ(v52.screen.ch(0, 0), 'x');
    GridTerminal v100(kTerminalVt100, kFull);
    v100.feed("\x1b[" + c.vt100 + "w");
    ASSERT_EQ(v100.screen.speeds.size(), 1u) << c.vt100;
    EXPECT_EQ(v100.screen.speeds[0], c.code) << c.vt100;
  }
}

TEST(Modes, ResetClearsTheRemoteModes) {
  for (const char* reset : {"\x1b"
                            "c",
                            "\x1b[z"}) {
    GridTerminal t(kTerminalVt100, kFullMenusOff);
    // The parameters after > are all applied here, unlike those of the attribute sequence, where
    // only the first counts. The last part sets a tab mark at column 3.
    t.feed("\x1b[>1;6;7;8;9h\x1b[?7h\x1b[4h\x1b[7m\x1b[2h\x1b[1;4H\x1bH");
    // A reference, so the checks after the reset see the changed state.
    const modem::TerminalState& s = t.state;
    EXPECT_TRUE(s.line25_enabled && s.keypad_shifted && s.alternate_keypad && s.auto_linefeed &&
                s.auto_cr && s.wrap_at_eol && s.insert_mode && s.reverse_video && s.keys_locked);
    t.feed(reset);
    EXPECT_FALSE(s.line25_enabled || s.keypad_shifted || s.alternate_keypad || s.auto_linefeed ||
                 s.auto_cr || s.wrap_at_eol || s.insert_mode || s.reverse_video || s.keys_locked);
    EXPECT_EQ(s.tab_stops[3], 1) << "tab marks stay";
    // Set by the cursor address above and kept by the reset, so only the cleared mode closes the
    // 25th line afterwards.
    EXPECT_EQ(s.direct_addressed, 1);
  }
}

TEST(Modes, SetAndResetModeNumbers) {
  GridTerminal t(kTerminalVt52, kFull);
  t.feed("\x1bx1\x1bx2\x1bx6\x1bx7\x1bx8\x1bx9\x1bx:");
  // The flags are 0 or 1, so the sum counts them: 1, 6, 7, 8 and 9 set one each. The 2 and the
  // colon set none of the modes checked here, though 2 locks the keys when sent in the VT100 form.
  EXPECT_EQ(t.state.line25_enabled + t.state.keypad_shifted + t.state.alternate_keypad +
                t.state.auto_linefeed + t.state.auto_cr,
            5);
  EXPECT_EQ(t.state.keys_locked + t.state.insert_mode + t.state.wrap_at_eol, 0);
  t.feed("\x1by6\x1by9");
  EXPECT_EQ(t.state.keypad_shifted, 0);
  EXPECT_EQ(t.state.auto_cr, 0);
  EXPECT_EQ(t.state.line25_enabled, 1);
}

TEST(Modes, PersistFromOneCallToTheNext) {
  GridTerminal t(kTerminalVt100, kFull);
  t.feed("\x1b[4h\x1b[?7h");
  // The modes share TerminalState with the cursor, so starting over by replacing the whole state
  // would lose them.
  t.state.term_row = 0;  // a new call resets only the cursor
  t.state.term_col = 0;
  EXPECT_EQ(t.state.insert_mode, 1);
  EXPECT_EQ(t.state.wrap_at_eol, 1);
}

TEST(State, InitialValues) {
  const modem::TerminalState s = modem::initial_terminal_state();
  // Marks are at columns 7, 15 and so on up to 79. A forward tab stops one past a mark, which
  // gives the usual stops at 8, 16 and 24.
  for (int c = 0; c < 80; ++c)
    EXPECT_EQ(s.tab_stops[static_cast<std::size_t>(c)], c % 8 == 7 ? 1 : 0) << c;
  EXPECT_EQ(s.term_row, 0);
  EXPECT_EQ(s.parser_state, 0);
  EXPECT_EQ(s.key_sequence, 0);
  EXPECT_EQ(s.wrap_at_eol + s.insert_mode + s.line25_enabled + s.auto_linefeed + s.direct_addressed,
            0);
}

}  // namespace
