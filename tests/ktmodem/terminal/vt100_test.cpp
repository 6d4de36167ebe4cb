// The VT100 interpreter: escape commands, control sequences with their
// parameters, answers, and the switch to VT52 and back.
#include <gtest/gtest.h>

#include "tests/ktmodem/terminal/terminal_cases.h"

namespace {

using modem::kTerminalVt100;
using modem::kTerminalVt52;
using modem_test::check_case;
using modem_test::GridTerminal;
using modem_test::kFullView;
using modem_test::kMenusOffView;
using modem_test::SequenceCase;

// Feeds escape sequences to the VT100 interpreter as bytes from the remote and compares the
// cursor, cells, answers and mode flags with what the sequence must give. The tables run through
// one parameterized body, while the stand-alone tests keep one GridTerminal across their feeds, so
// the state left by one feed is the starting point of the next. A sequence can switch the
// interpreter in the middle of a feed, and both interpreters work on the same state, saved cursor
// and parser position included.
class Vt100Sequences : public ::testing::TestWithParam<SequenceCase> {};

// Each case starts in VT100. After the expected row and column come the cells, the answer sent,
// the terminal expected at the end and the view; {} leaves a field at its default.
TEST_P(Vt100Sequences, Run) { check_case(kTerminalVt100, GetParam()); }

// Parameters count from 1 and the expected cursor from 0, so ESC [5;10H gives 4, 9, and a zero or
// absent parameter counts as 1. Parameters are kept in 16 bits: 65538;65537 becomes 2;1, which is
// 1, 0. Movement stops at row 22 in the full view and at 23 with the menus off. With wrap on,
// three steps right from column 78 pass 79 and end at 5, 1. Back tab lands on the marked columns
// 15 and 7, whereas Tab stops one past a mark, at 16.
INSTANTIATE_TEST_SUITE_P(
    Cursor, Vt100Sequences,
    ::testing::Values(
        SequenceCase{"Position", "\x1b[5;10Hx", 4, 10, {{4, 9, "x"}}},
        SequenceCase{"PositionF", "\x1b[5;10f", 4, 9},
        SequenceCase{"PositionHome", "\x1b[5;10H\x1b[H", 0, 0},
        SequenceCase{"PositionZeros", "\x1b[5;10H\x1b[0;0H", 0, 0},
        SequenceCase{"PositionRowOnly", "\x1b[5;10H\x1b[7H", 6, 0},
        SequenceCase{"PositionLeadingZeros", "\x1b[00000000004;000000012H", 3, 11},
        SequenceCase{"PositionClampsFar", "\x1b[99;200H", 22, 79},
        SequenceCase{
            "PositionClampsFarMenusOff", "\x1b[99;200H", 23, 79, {}, {}, {}, kMenusOffView},
        SequenceCase{"ParameterWrapsAt16Bits", "\x1b[65538;65537H", 1, 0},
        SequenceCase{"Up", "\x1b[5;10H\x1b[2A", 2, 9},
        SequenceCase{"UpZeroIsOne", "\x1b[5;10H\x1b[0A", 3, 9},
        SequenceCase{"UpPastTop", "\x1b[5;10H\x1b[30A", 0, 9},
        SequenceCase{"Down", "\x1b[5;10H\x1b[B", 5, 9},
        SequenceCase{"DownPastBottom", "\x1b[5;10H\x1b[65535B", 22, 9},
        SequenceCase{"Right", "\x1b[5;10H\x1b[3C", 4, 12},
        SequenceCase{"RightPastEnd", "\x1b[5;10H\x1b[300C", 4, 79},
        SequenceCase{"RightWithWrap", "\x1b[?7h\x1b[5;79H\x1b[3C", 5, 1},
        SequenceCase{"Left", "\x1b[5;10H\x1b[4D", 4, 5},
        SequenceCase{"LeftPastStart", "\x1b[5;10H\x1b[40D", 4, 0},
        SequenceCase{"SaveRestore", "\x1b[5;10H\x1b[s\x1b[H\x1b[u", 4, 9},
        SequenceCase{"SavedIsSharedWithVt52",
                     "\x1b[5;10H\x1b[s\x1b[?2l\x1bH\x1bk",
                     4,
                     9,
                     {},
                     {},
                     kTerminalVt52},
        SequenceCase{"Index",
                     "\x1b[5;10H\x1b"
                     "D",
                     5, 9},
        SequenceCase{"IndexOnBottomRowScrolls",
                     "top\x1b[23;1H\x1b"
                     "D",
                     22,
                     0,
                     {{0, 0, "   "}}},
        SequenceCase{"ReverseIndex", "\x1b[5;10H\x1bM", 3, 9},
        SequenceCase{"BackTab", "\x1b[1;17H\x1b[Z", 0, 15},
        SequenceCase{"BackTabTwo", "\x1b[1;17H\x1b[2Z", 0, 7}, SequenceCase{"Tab", "\t\t", 0, 16}),
    modem_test::case_name);

// The answers to the remote: transcripts/vt100_answers.txt.

INSTANTIATE_TEST_SUITE_P(
    Parsing, Vt100Sequences,
    ::testing::Values(
        SequenceCase{"UnknownFinalEndsSequence", "\x1b[5;10Xab", 0, 2, {{0, 0, "ab"}}},
        SequenceCase{"ControlCharacterEndsSequence", "\x1b[5\rab", 0, 2, {{0, 0, "ab"}}},
        SequenceCase{"EscapeEndsSequence", "\x1b[5\x1b[2Jab", 0, 5, {{0, 0, "[2Jab"}}},
        SequenceCase{"CharacterSetsIgnored", "\x1b(Ba\x1b)0b", 0, 2, {{0, 0, "ab"}}},
        SequenceCase{"EscEscStaysInEscape", "\x1b\x1b[2;2H", 1, 1},
        SequenceCase{"UnknownEscapeDoesNothing",
                     "\x1b"
                     "E\x1bQx",
                     0,
                     1,
                     {{0, 0, "x"}}},
        SequenceCase{"QuestionMarkTwoKeepsVt100", "\x1b[?2h\x1b[2;2H", 1, 1},
        SequenceCase{"SwitchToVt52", "\x1b[?2l\x1bY%*", 5, 10, {}, {}, kTerminalVt52},
        SequenceCase{"SwitchToVt52AndBack", "\x1b[?2l\x1b<\x1b[3;3H", 2, 2},
        SequenceCase{"KeysLockedNoMarker", "\x1b[2h", 0, 0},
        SequenceCase{"CharacterEditing", "abcdef\x1b[1;2H\x1b[2P\x1b[@", 0, 1, {{0, 0, "a def "}}},
        SequenceCase{"LineEditing",
                     "r0\r\nr1\r\nr2\x1b[2;2H\x1b[M\x1b[L",
                     1,
                     0,
                     {{1, 0, "  "}, {2, 0, "r2"}}}),
    modem_test::case_name);

TEST(Vt100, ModesByParameters) {
  GridTerminal t(kTerminalVt100, kFullView);
  const modem::TerminalState& s = t.state;
  t.feed("\x1b[>1;6;7;8;9h");
  EXPECT_TRUE(s.line25_enabled && s.keypad_shifted && s.alternate_keypad && s.auto_linefeed &&
              s.auto_cr);
  // Clears only 6 and 9; the three modes still set show that each parameter acts on its own flag.
  t.feed("\x1b[>6;9l");
  EXPECT_FALSE(s.keypad_shifted || s.auto_cr);
  EXPECT_TRUE(s.line25_enabled && s.alternate_keypad && s.auto_linefeed);
  // Auto CR has a second number here, 20 without a marker. The feed before cleared the flag, so
  // finding it set is the work of this one.
  t.feed("\x1b[?7h\x1b[4h\x1b[20h\x1b[2h");
  EXPECT_TRUE(s.wrap_at_eol && s.insert_mode && s.auto_cr && s.keys_locked);
  t.feed("\x1b[?7l\x1b[4l\x1b[20l\x1b[2l");
  EXPECT_FALSE(s.wrap_at_eol || s.insert_mode || s.auto_cr || s.keys_locked);
  // The numbers come with the wrong marker: 4 and 20 take none, and 7 needs the question mark. The
  // flags must be clear beforehand, which the previous feed sees to.
  t.feed("\x1b[?4h\x1b[7h\x1b[?20h");
  EXPECT_FALSE(s.insert_mode || s.wrap_at_eol || s.auto_cr) << "each number only with its marker";
  t.feed("\x1b=");
  EXPECT_EQ(s.alternate_keypad, 1);
  t.feed("\x1b>");
  EXPECT_EQ(s.alternate_keypad, 0);
}

// Only ten parameters are kept; the digits after the tenth run on into it.
TEST(Vt100, TenthParameterCollectsTheRest) {
  GridTerminal t(kTerminalVt100, kFullView);
  // The tenth parameter is 1, and the separator after it no longer moves the index, so the 8 is
  // appended: 1 * 10 + 8 = 18. Neither mode 1 nor mode 8 is set.
  t.feed("\x1b[>0;0;0;0;0;0;0;0;0;1;8h");
  EXPECT_EQ(t.state.csi_index, 9);
  EXPECT_EQ(t.state.csi_params[9], 18);
  EXPECT_EQ(t.state.line25_enabled, 0);
  EXPECT_EQ(t.state.auto_linefeed, 0);
  // Here 8 is itself the tenth parameter and still works. The 18 of the sequence before must be
  // gone, or the digit would make 188.
  t.feed("\x1b[>0;0;0;0;0;0;0;0;0;8h");
  EXPECT_EQ(t.state.auto_linefeed, 1);
}

TEST(Vt100, HashSevenPrints) {
  GridTerminal t(kTerminalVt100, kFullView);
  // The literal is split because a hex escape in C++ takes in every hex digit that follows, so ESC
  // and 7 written in one piece would be a single escape with a different value.
  t.feed(
      "\x1b"
      "7");
  EXPECT_EQ(t.screen.prints, 0);
  t.feed("\x1b#7");
  EXPECT_EQ(t.screen.prints, 1);
  EXPECT_EQ(t.state.hash_seen, 0);
  t.feed(
      "\x1b"
      "7");
  EXPECT_EQ(t.screen.prints, 1);
}

TEST(Vt100, HashMarkLastsOneByte) {
  // ESC # 8 (screen alignment elsewhere) must not make a later ESC 7 print.
  GridTerminal t(kTerminalVt100, kFullView);
  // The 8 uses up the first mark, so the ESC 7 behind it adds no print. Repeated ESC bytes do not
  // use up the second mark, and the last 7 gives the one print expected.
  t.feed(
      "\x1b#8\x1b"
      "7\x1b#\x1b\x1b"
      "7");
  EXPECT_EQ(t.screen.prints, 1) << "only ESC # ESC 7, still straight after the mark";
}

TEST(Vt100, SwitchesCarryTheParserState) {
  // ESC < arrives as a VT52 command; the VT100 interpreter then takes the
  // next byte in its normal state.
  GridTerminal t(kTerminalVt100, kFullView);
  t.feed("\x1b[?2l");
  EXPECT_EQ(t.current_terminal, kTerminalVt52);
  EXPECT_EQ(t.state.parser_state, 0);
  t.feed(
      "\x1b"
      "A\x1b<");
  EXPECT_EQ(t.current_terminal, kTerminalVt100);
  EXPECT_EQ(t.state.parser_state, 0);
  // The first sequence has already switched to VT52 when the second arrives, so ESC [ is dropped
  // as an unknown command and the rest is printed as text.
  t.feed("\x1b[?2l\x1b[?2h");
  EXPECT_EQ(t.current_terminal, kTerminalVt52) << "VT52 has no ESC [";
  EXPECT_EQ(t.screen.text_at(0, 0, 3), "?2h ");
}

TEST(Vt100, CursorReportInTestMode) {
  // The answer comes back through the interpreter as a control sequence it
  // does not know, and leaves the cursor and screen alone.
  GridTerminal t(kTerminalVt100, kFullView);
  t.loop_back();
  // The report counts from 1, so 5;10 is cell 4, 9. The x must land there, which it would not if
  // the returned answer had been printed.
  t.feed("\x1b[5;10H\x1b[6nx");
  EXPECT_EQ(t.screen.sent, "\x1b[5;10R");
  EXPECT_EQ(t.screen.ch(4, 9), 'x');
  EXPECT_EQ(t.screen.row_trimmed(0), "");
}

TEST(Vt100, TransmitPageInTestModeEndsAndKeepsItsSnapshot) {
  GridTerminal t(kTerminalVt100, kMenusOffView);
  t.loop_back();
  // Wrap is on so that the page coming back can run from row to row, over the same screen that is
  // being sent.
  t.feed("\x1b[?7hpage\x1b[1;1H\x1b[0p");
  // A whole page is 25 rows of 80 columns without line ends. The size also shows that the
  // looped-back text does not keep the transmission going.
  ASSERT_EQ(t.screen.sent.size(), 2000u);
  EXPECT_EQ(t.screen.sent.substr(0, 5), "page ");
  EXPECT_EQ(t.screen.sent.find("page", 1), std::string::npos);
}

TEST(Vt100, SpeedAndReset) {
  GridTerminal t(kTerminalVt100, kFullView);
  // ESC [12w asks for speed code E0h, and an entry without a value means that the speed stays as
  // it was. Reverse video is turned on before ESC [z so that the reset has something to clear.
  t.feed("\x1b[12w\x1b[w\x1b[7m\x1b[z");
  ASSERT_EQ(t.screen.speeds.size(), 2u);
  EXPECT_EQ(t.screen.speeds[0], std::optional<std::uint8_t>(0xE0));
  EXPECT_EQ(t.screen.speeds[1], std::nullopt) << "reopened at the same speed";
  EXPECT_EQ(t.state.reverse_video, 0);
}

}  // namespace
