// The VT52 interpreter: every command after ESC and the multi-byte states,
// as byte sequences with the cursor, cells and answers they give.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/ktmodem/terminal/terminal_cases.h"

namespace {

using modem::kTerminalVt100;
using modem::kTerminalVt52;
using modem_test::check_case;
using modem_test::GridTerminal;
using modem_test::kFullView;
using modem_test::kMenusOffView;
using modem_test::SequenceCase;

// Drives the VT52 interpreter with raw bytes and checks what its commands leave behind. The table
// runs short sequences through one shared body, many of them from the address in kAt5_10. The
// tests after it hold one GridTerminal over their feeds and look closer at mode flags, cell
// attributes, tab marks, prints and answers looped back as input. Commands such as ESC Y and ESC x
// take further bytes, so the parser must be back in its normal state before text is shown again.
class Vt52Sequences : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(Vt52Sequences, Run) { check_case(kTerminalVt52, GetParam()); }

// Cursor at row 5, column 10 by ESC Y 25h 2Ah.
const std::string kAt5_10 = "\x1bY%*";

// An address byte is the position plus 20h: the letter o is 6Fh, column 79. 7Fh would be 95 and is
// clamped to 22, 79, while bytes below 20h other than CAN give 0. CAN in either place drops the
// command and leaves the cursor, so ab typed at column 10 ends at 12. In the insert case X and Y
// push b along to give aXYbcd; after ESC O the Z overwrites b, leaving aXYZcd. The status case
// makes two requests but expects one answer.
INSTANTIATE_TEST_SUITE_P(
    Commands, Vt52Sequences,
    ::testing::Values(
        SequenceCase{"DirectAddress", kAt5_10 + "x", 5, 11, {{5, 10, "x"}}},
        SequenceCase{"DirectAddressReport", kAt5_10 + "\x1bn", 5, 10, {}, "\x1bY%*"},
        SequenceCase{"DirectAddressClamps", "\x1bY\x7f\x7f", 22, 79},
        SequenceCase{"DirectAddressBelowBias", "\x1bY\x10\x10", 0, 0},
        SequenceCase{"CanAbortsAddressRow",
                     kAt5_10 + "\x1bY\x18"
                               "ab",
                     5,
                     12,
                     {{5, 10, "ab"}}},
        SequenceCase{"CanAbortsAddressColumn",
                     kAt5_10 + "\x1bY!\x18"
                               "ab",
                     5,
                     12,
                     {{5, 10, "ab"}}},
        SequenceCase{"Up",
                     kAt5_10 + "\x1b"
                               "A",
                     4, 10},
        SequenceCase{"Down",
                     kAt5_10 + "\x1b"
                               "B",
                     6, 10},
        SequenceCase{"Right",
                     kAt5_10 + "\x1b"
                               "C",
                     5, 11},
        SequenceCase{"Left",
                     kAt5_10 + "\x1b"
                               "D",
                     5, 9},
        SequenceCase{"UpAtTop",
                     "\x1b"
                     "A",
                     0, 0},
        SequenceCase{"RightAtEndWithoutWrap",
                     "\x1bY o\x1b"
                     "C",
                     0, 79},
        SequenceCase{"RightAtEndWithWrap",
                     "\x1bv\x1bY o\x1b"
                     "C",
                     1, 0},
        SequenceCase{"Home", kAt5_10 + "\x1bH", 0, 0},
        SequenceCase{"ReverseIndexAtTop", "top\x1bI", 0, 3, {{1, 0, "top"}}},
        SequenceCase{"EraseToEndOfScreen",
                     "aaaa\r\nbbbb\x1bY !\x1bJ",
                     0,
                     1,
                     {{0, 0, "a   "}, {1, 0, "    "}}},
        SequenceCase{"EraseToStartOfScreen",
                     "aaaa\r\nbbbb\x1bY!!\x1b"
                     "b",
                     1,
                     1,
                     {{0, 0, "    "}, {1, 0, "  bb"}}},
        SequenceCase{"EraseScreen",
                     "aaaa\r\nbbbb\x1b"
                     "E",
                     0,
                     0,
                     {{0, 0, "    "}, {1, 0, "    "}}},
        SequenceCase{"EraseLineToEnd", "abcd\x1bY !\x1bK", 0, 1, {{0, 0, "a   "}}},
        SequenceCase{"EraseLineToStart", "abcd\x1bY !\x1bo", 0, 1, {{0, 0, "  cd"}}},
        SequenceCase{"EraseLine", "abcd\x1bY !\x1bl", 0, 1, {{0, 0, "    "}}},
        SequenceCase{"InsertLine", "r0\r\nr1\x1bY!#\x1bL", 1, 0, {{1, 0, "  "}, {2, 0, "r1"}}},
        SequenceCase{
            "DeleteLine", "r0\r\nr1\r\nr2\x1bY!#\x1bM", 1, 0, {{1, 0, "r2"}, {2, 0, "  "}}},
        SequenceCase{"DeleteCharacter", "abcd\x1bY !\x1bN", 0, 1, {{0, 0, "acd "}}},
        SequenceCase{"InsertMode", "abcd\x1bY !\x1b@XY\x1bOZ", 0, 4, {{0, 0, "aXYZc"}}},
        SequenceCase{"ReverseVideo", "\x1bpa\x1bqb", 0, 2},
        SequenceCase{"SaveAndRestore", kAt5_10 + "\x1bj\x1bH\x1bk", 5, 10},
        SequenceCase{"Identify", "\x1bZ", 0, 0, {}, "\x1bK"},
        SequenceCase{"ReportStatus",
                     "\x1bi0\x1bi1",
                     0,
                     0,
                     {},
                     "\x1bi"
                     "B0"},
        SequenceCase{"TransmitLine", "ab\x1b^", 0, 2, {}, "ab" + std::string(78, ' ')},
        SequenceCase{"TransmitCharacter", "ab\x1bY !\x1b_", 0, 1, {}, "b"},
        SequenceCase{"TransmitPageNeedsMenusOff", "ab\x1b#", 0, 2},
        SequenceCase{"Transmit25thLineNeedsIt", "ab\x1b]", 0, 2, {}, {}, {}, kMenusOffView},
        SequenceCase{"SwitchToVt100", "\x1b<\x1b[2;3H", 1, 2, {}, {}, kTerminalVt100},
        SequenceCase{"EscEscStaysInEscape",
                     "\x1b\x1b\x1b"
                     "B",
                     1, 0},
        SequenceCase{"UnknownCommandsDoNothing",
                     "\x1b"
                     "F\x1bG\x1b[\x1b\\\x1bs\x1b-\x1b\x18x",
                     0,
                     1,
                     {{0, 0, "x"}}},
        SequenceCase{"TabMarkAt5_10", kAt5_10 + "\x1b.8\x1bY%(\t", 5, 11},
        SequenceCase{"ClearTabMark", "\x1bY '\x1b.0\x1bY  \t", 0, 16},
        SequenceCase{"ClearAllTabs", "\x1b.3\t", 0, 79},
        SequenceCase{"TabOtherByteDoesNothing", "\x1b.x\t", 0, 8}),
    modem_test::case_name);

TEST(Vt52, TabMarkChangesNothingElse) {
  GridTerminal t(kTerminalVt52, kFullView);
  t.feed("abc\x1bY%*");
  // A copy and not a reference, since it has to keep the state as it was before the command.
  modem::TerminalState before = t.state;
  // Marks the cursor's column, 10. Tab stops one column past a mark, which is why the table
  // expects 11 for this mark and 8 for the default mark at 7.
  t.feed("\x1b.8");
  EXPECT_EQ(t.state.tab_stops[10], 1);
  // Makes the one expected change in the copy, so the two states must then be equal byte for byte.
  // Comparing the whole structure also covers fields added to it later, but it needs a structure
  // of plain data.
  before.tab_stops[10] = 1;
  EXPECT_EQ(std::memcmp(&before, &t.state, sizeof before), 0);
  EXPECT_EQ(t.screen.row_trimmed(0), "abc");
}

TEST(Vt52, ModeCommands) {
  GridTerminal t(kTerminalVt52, kFullView);
  // A reference to the live state, so each check sees the effect of the latest feed.
  const modem::TerminalState& s = t.state;
  // The commands stand in the same order as the flags checked below: wrap, shifted keypad,
  // alternate keypad, locked keys, insert mode and reverse video.
  t.feed("\x1bv\x1bt\x1b=\x1b}\x1b@\x1bp");
  EXPECT_TRUE(s.wrap_at_eol && s.keypad_shifted && s.alternate_keypad && s.keys_locked &&
              s.insert_mode && s.reverse_video);
  // Each command undoes the one at the same place in the feed above, so a new pair should be added
  // at matching positions.
  t.feed("\x1bw\x1bu\x1b>\x1b{\x1bO\x1bq");
  EXPECT_FALSE(s.wrap_at_eol || s.keypad_shifted || s.alternate_keypad || s.keys_locked ||
               s.insert_mode || s.reverse_video);
  // ESC x takes its mode number from the next byte. ESC z then has to clear modes set through ESC
  // x as well as wrap, which has a command of its own.
  t.feed("\x1bx1\x1bx8\x1bv\x1bz");
  EXPECT_FALSE(s.line25_enabled || s.auto_linefeed || s.wrap_at_eol);
}

TEST(Vt52, ReverseVideoAttribute) {
  GridTerminal t(kTerminalVt52, kFullView);
  // The attribute is fixed when a character is written: a keeps 70h, the normal 07h with
  // foreground and background swapped, after ESC q has returned b to normal.
  t.feed("\x1bpa\x1bqb");
  EXPECT_EQ(t.screen.attr(0, 0), 0x70);
  EXPECT_EQ(t.screen.attr(0, 1), 0x07);
}

TEST(Vt52, Line25ByModeCommandAndAddress) {
  GridTerminal t(kTerminalVt52, kMenusOffView);
  // The 8 is 38h, row 24, and the space is column 0. That row lies below the last one ordinary
  // movement reaches, so ESC x1 has to enable it before the address is given. ESC ] then sends it
  // padded to 80 columns.
  t.feed("\x1bx1\x1bY8 bottom\x1b]");
  // The last argument is the final column, itself included, so 0 to 5 covers the six letters.
  EXPECT_EQ(t.screen.text_at(24, 0, 5), "bottom");
  EXPECT_EQ(t.screen.sent, "bottom" + std::string(74, ' '));
  // Sent bytes accumulate, and the 80 of the line would otherwise be counted with the page.
  t.screen.sent.clear();
  // The page is 25 rows of 80 columns. It is sent because the menus are off; in the full view the
  // table expects the same command to send nothing.
  t.feed("\x1b#");
  EXPECT_EQ(t.screen.sent.size(), 2000u);
}

TEST(Vt52, PrintScreen) {
  GridTerminal t(kTerminalVt52, kFullView);
  t.feed("\x1b'");
  EXPECT_EQ(t.screen.prints, 1);
}

TEST(Vt52, ReportInTestModeComesBackAsAnAddress) {
  // The answer ESC Y row col, shown as received, addresses the same cell.
  GridTerminal t(kTerminalVt52, kFullView);
  t.loop_back();
  // The x follows the report request directly, so it would be swallowed as an address byte if the
  // returned answer were left half read.
  t.feed("\x1bY%*\x1bnx");
  EXPECT_EQ(t.screen.sent, "\x1bY%*");
  EXPECT_EQ(t.screen.ch(5, 10), 'x');
  // Zero is the normal state: both address bytes of the answer have been taken.
  EXPECT_EQ(t.state.parser_state, 0);
}

}  // namespace
