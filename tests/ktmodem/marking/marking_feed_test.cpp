// Selections made with marking mode's keys, each checked by what the
// application reads key by key after ALT-F; the call waits meanwhile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/devices/speaker.h"
#include "tests/ktmodem/marking/marking_desk.h"

namespace {

using markingtest::fed_as;
using markingtest::kSecond;
using markingtest::MarkingDesk;

// One row of the table below: the remote's text goes to the terminal, the keys are pressed between
// F7 and ALT-F, and fed is what the application must then read. It is written as plain text
// without the closing dummy key, because fed_as adds that and turns each character into its key
// word.
struct Selection {
  const char* name;
  const char* remote;  // what is on the terminal
  const char* keys;    // in marking mode, before ALT-F
  const char* fed;
  bool full_screen = false;
};

class MarkingFeed : public ::testing::TestWithParam<Selection> {};

TEST_P(MarkingFeed, FeedsTheSelectedText) {
  const Selection& c = GetParam();
  MarkingDesk k(c.full_screen);
  k.receive(c.remote);
  // The blanks around c.keys matter: keys() splits at blanks, so without them F7 and ALT-F would
  // run into the neighbouring names and the key lookup would fail.
  k.keys(std::string("F7 ") + c.keys + " ALT-F");
  EXPECT_EQ(k.fed(), fed_as(c.fed));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MarkingFeed,
    ::testing::Values(
        Selection{"MarkThreeRightsMark", "hello world", "HOME M RIGHT RIGHT RIGHT M", "hell"},
        Selection{"WordPrefixStopsBeforeTheNextWord", "hello world next", "HOME W RIGHT W M",
                  "world"},
        Selection{"WordPrefixOnTheLastWordOfARow", "hello world", "HOME W RIGHT W M", "world"},
        Selection{"TwoRowsDropTrailingBlanks", "first   \r\nsecond", "CTRL-HOME M DOWN END M",
                  "first\rsecond"},
        Selection{"ABackslashIsFedAsItself", "a\\b", "HOME M RIGHT RIGHT M", "a\\b"},
        Selection{"ABackslashAloneIsFedAsItself", "x\\y", "HOME RIGHT M", "\\"},
        Selection{"SentencePrefixIncludesTheFullStop", "First one. Second", "HOME S M",
                  "First one."},
        Selection{"OneMarkSelectsOneCharacter", "hello", "HOME RIGHT M", "e"},
        Selection{"ABlankAloneIsKept", "a b", "HOME RIGHT M", " "},
        Selection{"MarksInEitherOrder", "hello world",
                  "END LEFT LEFT LEFT LEFT m HOME RIGHT RIGHT m", "llo world"},
        Selection{"LinePrefixToTheEndOfTheRow", "one two   ", "HOME RIGHT RIGHT RIGHT RIGHT L M",
                  "two"},
        Selection{"TabPrefixToTheColumnBeforeTheNextTabStop", "abcdefghijkl", "HOME RIGHT T M",
                  "bcdefgh"},
        Selection{"TabAndShiftTabMoveByTabFields", "0123456789abcdef",
                  "HOME TAB TAB SHIFT-TAB M RIGHT M", "89"},
        Selection{"BackwardWordEndsOnThePreviousWordsLastCharacter", "one two three",
                  "END W LEFT W LEFT W LEFT M END M", "e two three"},
        Selection{"BackwardSentenceFindsTheStop", "Yes. No? Maybe", "END S LEFT M HOME M",
                  "Yes. No?"},
        Selection{"EnterGoesToTheEndOfTheLineThenTheNextRow", "ab\r\ncd",
                  "CTRL-HOME M ENTER ENTER RIGHT M", "ab\rcd"},
        Selection{"BackspaceStepsBackOneCharacter", "abcd",
                  "HOME RIGHT RIGHT RIGHT M BACKSPACE BACKSPACE M", "bcd"},
        Selection{"CornersOfTheWindow", "top\r\n\r\n\r\n\r\n\r\nbottom", "CTRL-PGDN M CTRL-HOME M",
                  "top\r\r\r\r\rbottom"},
        Selection{"PgDnAndPgUpKeepTheColumn", "top\r\n\r\n\r\n\r\n\r\nbottom",
                  "CTRL-HOME RIGHT PGDN M PGUP M", "op\r\r\r\r\rbo"},
        Selection{"CtrlEndAndCtrlPgUp", "top\r\n\r\n\r\n\r\n\r\nbottom", "CTRL-END M CTRL-PGUP M",
                  "\r\r\r\r\rb"},
        Selection{"DownAfterAPrefixMovesByTheUnit", "hello world", "HOME W DOWN M END M", "world"},
        Selection{"UpAndDownKeepTheColumn", "abc\r\nxyz", "CTRL-HOME RIGHT M DOWN M", "bc\rxy"},
        Selection{"ASelectionRunsOnInTheNextUse", "hello world", "HOME M F7 F7 END M",
                  "hello world"},
        Selection{
            "FullScreenRowsAreEightyColumnsWide",
            "0123456789012345678901234567890123456789012345678901234567890123456789012345678X",
            "CTRL-HOME M END M",
            "0123456789012345678901234567890123456789012345678901234567890123456789012345678X",
            true}),
    [](const ::testing::TestParamInfo<Selection>& p) { return std::string(p.param.name); });

TEST(MarkingFeed, FeedingPausesTheCallAndTheNextPopUpTakesItUp) {
  MarkingDesk k;
  k.receive("hello");
  k.keys("F7 HOME M ALT-F");
  ASSERT_EQ(k.fed(), fed_as("h"));
  EXPECT_EQ(k.data().online.call_paused, 1);
  EXPECT_TRUE(k.line.dtr()) << "the line is kept";
  k.key("ALT-M", kSecond);
  EXPECT_EQ(k.title(), "ON-LINE");
  EXPECT_EQ(modemtest::chars(k.app.desk, 3, 1, 5), "hello") << "the terminal's text is back";
  EXPECT_EQ(k.work_cell(0, 0).attribute, k.work_cell(0, 1).attribute)
      << "without the selection's highlight";
}

// The ANSI terminal's text is marked as it is drawn, and comes back in its
// colours when the call is taken up.
TEST(MarkingFeed, TheAnsiTerminalsTextIsMarkedAsDrawn) {
  MarkingDesk k(false, modem::kTerminalAnsi);
  k.receive("\x1b[2;3H\x1b[1;33mhello\x1b[0m world");
  k.keys("F7 CTRL-HOME DOWN RIGHT RIGHT M RIGHT RIGHT RIGHT RIGHT M ALT-F");
  EXPECT_EQ(k.fed(), fed_as("hello"));
  k.key("ALT-M", kSecond);
  EXPECT_EQ(k.title(), "ON-LINE");
  EXPECT_EQ(modemtest::chars(k.app.desk, 4, 3, 11), "hello world");
  EXPECT_EQ(k.work_cell(1, 2).attribute, 0x0E)
      << "bright yellow, without the selection's highlight";
  EXPECT_EQ(k.work_cell(1, 8).attribute, 0x07);
}

TEST(MarkingFeed, MarkingStopsACaptureWhoseBufferTheMarkedTextThenTakes) {
  MarkingDesk k;
  k.key("F3");
  k.type("cap.txt\r");
  ASSERT_EQ(k.data().online.transfer_state, 1);
  k.receive("hello world");
  k.key("F7");
  EXPECT_EQ(k.data().online.transfer_state, 0);
  EXPECT_EQ(k.app.desk.read_file("CAP.TXT"), "hello world")
      << "what was captured is written out first";
  k.keys("HOME M END M ALT-F");
  EXPECT_EQ(k.fed(), fed_as("hello world"));
  EXPECT_EQ(k.app.desk.read_file("CAP.TXT"), "hello world");
}

// Nothing marked, or a transfer since the last mark: ALT-F beeps, feeds
// nothing and marking goes on; a new mark is fed.
TEST(MarkingFeed, WithNoNewMarkAltFBeepsAndFeedsNothing) {
  for (bool transfer_since : {false, true}) {
    MarkingDesk k;
    k.app.desk.write_file("SENT.TXT", "bytes of a file sent before");
    k.receive("hello");
    if (transfer_since) {
      k.keys("F7 HOME M ALT-F");
      ASSERT_EQ(k.fed(), fed_as("h"));
      k.key("ALT-M", kSecond);
      ASSERT_EQ(k.title(), "ON-LINE");
    }
    k.key("F2");
    k.type("sent.txt\r");
    k.app.desk.advance(2 * kSecond);  // the whole file goes
    ASSERT_EQ(k.data().online.transfer_state, 0);
    const std::uint64_t before = k.app.desk.machine().speaker().tones_started();
    k.keys("F7 ALT-F", 300 * pc::kMillisecond);
    EXPECT_EQ(k.app.desk.machine().speaker().tones_started() - before, 1u) << transfer_since;
    EXPECT_TRUE(k.fed().empty()) << transfer_since;
    EXPECT_EQ(k.title(), "MARKING") << transfer_since;
    EXPECT_EQ(k.data().online.call_paused, 0) << transfer_since;
    k.keys("HOME M ALT-F");
    EXPECT_EQ(k.fed(), fed_as("h")) << transfer_since;
  }
}

TEST(MarkingFeed, ATextOfManyBackslashesStopsAtTheLimit) {
  // Ten full rows of backslashes: each takes three bytes, and a row its
  // carriage return, so eight rows and 24 more fit in 2000 bytes.
  MarkingDesk k(true);
  // receive() allows 40 ms a character plus half a second, here 32.5 seconds. At 30 characters a
  // second the 800 need about 27, so all ten rows are in before F7.
  k.receive(std::string(10 * 80, '\\'));
  k.keys("F7 CTRL-HOME M CTRL-PGDN M ALT-F");
  std::vector<std::uint16_t> expected;
  for (int row = 0; row < 9; ++row) {
    // Eight full rows take 8 * (80 * 3 + 1) = 1928 bytes. That leaves 72, which is room for
    // exactly 24 backslashes.
    const int n = row < 8 ? 80 : 24;
    expected.insert(expected.end(), static_cast<std::size_t>(n), 0x625C);
    if (row < 8) expected.push_back(0x0D);
  }
  // The ninth row stops for want of room; its carriage return still comes.
  expected.push_back(0x0D);
  expected.push_back(markingtest::kDummyKey);
  EXPECT_EQ(k.fed(), expected);
}

TEST(MarkingFeed, AfterATransferOverwroteTheTextFeedingStopsInsideTheBuffer) {
  // A transfer leaves the shared area full, with no zero byte anywhere and a
  // feed escape at its very end.
  MarkingDesk k;
  k.receive("hello");
  k.keys("F7 HOME M");
  auto& buffer = k.data().transfer_buffer;
  // The overwrite comes after M and before ALT-F, so feeding meets bytes that marking did not put
  // there.
  buffer.fill('z');
  // An escape takes three bytes, so this one ends exactly on the buffer's last byte. The two z's
  // behind it count as part of the escape, and only the size() - 3 z's before it are expected as
  // keys.
  buffer[buffer.size() - 3] = 0x5C;
  k.key("ALT-F", kSecond);
  const std::vector<std::uint16_t> fed = k.fed();
  // back() and front() below are undefined on an empty vector, so the test has to stop here if
  // nothing was fed.
  ASSERT_FALSE(fed.empty());
  EXPECT_EQ(fed.back(), markingtest::kDummyKey);
  EXPECT_EQ(fed.size(), buffer.size() - 3 + 1) << "every z, then the dummy key";
  EXPECT_EQ(fed.front(), 'z');
}

}  // namespace
