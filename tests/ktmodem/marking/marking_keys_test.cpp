// Marking mode's screen, its highlight, and its ways out: F7 and Esc back on
// line, F8 pausing, F9 and the invocation key hanging up.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "pc/devices/crtc6845.h"
#include "tests/ktmodem/marking/marking_desk.h"

namespace {

using markingtest::kDummyKey;
using markingtest::kMillisecond;
using markingtest::kSecond;
using markingtest::MarkingDesk;

// The four codes are the up, down, right and left arrows of code page 437. The blank after each
// one also ends the hex escape. The text is 70 characters long, which is just the width status()
// reads, and its leading blank counts because trimmed() drops blanks only at the end.
const std::string kStatus =
    " Position:\x18 \x19 \x1A \x1B    Mark:M   Prefixes:W T L S   Feed:ALT-F   Exit:ESC";

// Item i of the small window's menu stands on screen row 3 + i, from column 73. An unused item is
// all blanks and comes back as an empty string.
std::string menu_item(MarkingDesk& k, int i) { return k.trimmed(3 + i, 73, 6); }

TEST(MarkingKeys, MarkingHasItsOwnMenuTitleAndMessageAndGivesOnLineModeItsOwnBack) {
  MarkingDesk k;
  k.receive("hello world");
  k.key("F7");
  EXPECT_EQ(k.title(), "MARKING");
  EXPECT_EQ(k.status(), kStatus);
  const std::array<const char*, 8> marking_menu = {"F1HELP", "F7ENDM", "F8PAUS", "F9EXIT",
                                                   "",       "",       "",       ""};
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(menu_item(k, i), marking_menu[static_cast<std::size_t>(i)]) << i;
  EXPECT_EQ(k.app.desk.cursor(), std::make_pair(3, 12)) << "marking starts at the terminal cursor";

  k.keys("HOME RIGHT");
  EXPECT_EQ(k.app.desk.cursor(), std::make_pair(3, 2)) << "the cursor shows the marking position";
  k.key("F7");
  EXPECT_EQ(k.title(), "ON-LINE");
  EXPECT_EQ(k.trimmed(10, 2, 59), "F1 for Help.  F9 to EXIT.");
  EXPECT_EQ(menu_item(k, 6), "F7MARK");
  EXPECT_EQ(k.app.desk.cursor(), std::make_pair(3, 12)) << "the terminal cursor is back";
  k.receive("!");
  EXPECT_EQ(k.trimmed(3, 1, 71), "hello world!");
}

TEST(MarkingKeys, TheSelectionIsHighlightedUntilTheNextMarkOrTheEnd) {
  MarkingDesk k;
  k.receive("hello world");
  const std::uint8_t text = k.work_cell(0, 0).attribute;
  const std::uint8_t highlight = static_cast<std::uint8_t>(k.data().highlight_attribute);
  // If the two attributes were equal, the map below could not tell marked cells from plain ones.
  ASSERT_NE(text, highlight);
  const auto highlighted = [&] {
    std::string cells;
    // Twelve cells are read for eleven characters, so a highlight running one cell past the text
    // would show.
    for (int c = 0; c < 12; ++c) cells += k.work_cell(0, c).attribute == highlight ? '#' : '.';
    return cells;
  };
  k.keys("F7 HOME M");
  EXPECT_EQ(highlighted(), "#...........");
  k.keys("RIGHT RIGHT M");
  EXPECT_EQ(highlighted(), "###.........");
  k.keys("W M");
  // The word from the cursor on: "llo", the blank after it dropped.
  EXPECT_EQ(highlighted(), "..###.......") << "a new selection takes the old one's highlight away";
  k.key("ESC");
  EXPECT_EQ(highlighted(), "............");
  EXPECT_EQ(k.title(), "ON-LINE");
}

TEST(MarkingKeys, TextReceivedWhileMarkingWaitsForOnLineMode) {
  MarkingDesk k;
  k.receive("one");
  k.key("F7");
  k.receive(" two");
  EXPECT_EQ(k.trimmed(3, 1, 71), "one");
  // F7 gets a full second instead of 50 ms, so that on-line mode has time to take the waiting text
  // off the line and show it.
  k.key("F7", kSecond);
  EXPECT_EQ(k.trimmed(3, 1, 71), "one two");
}

TEST(MarkingKeys, HelpShowsTheMarkingPageAndComesBackToMarking) {
  MarkingDesk k;
  k.receive("hello");
  k.keys("F7 HOME M F1");
  EXPECT_EQ(k.title(), "  HELP");
  EXPECT_NE(k.trimmed(3, 1, 71).find("MARKING"), std::string::npos) << k.trimmed(3, 1, 71);
  k.key("ESC");
  EXPECT_EQ(k.title(), "MARKING");
  EXPECT_EQ(k.status(), kStatus);
  EXPECT_EQ(k.trimmed(3, 1, 71), "hello");
  // Only one mark is set here. The other is the M pressed before F1, so the whole word is fed only
  // if that mark outlived the help page.
  k.keys("END M ALT-F");
  EXPECT_EQ(k.fed(), markingtest::fed_as("hello")) << "the selection begun before help goes on";
}

// What one way out of marking mode leaves behind: the keys the application reads, whether DTR
// stays up, and whether the call counts as paused. ALT-M also reaches the application as its own
// key word, 0x3200, ahead of the dummy key.
struct Exit {
  const char* key;
  std::vector<std::uint16_t> fed;
  bool line_kept;
  std::uint16_t call_paused;
};

TEST(MarkingKeys, F8PausesF9AndTheInvocationKeyHangUp) {
  const std::vector<Exit> cases = {
      {"F8", {kDummyKey}, true, 1},
      {"F9", {kDummyKey}, false, 0},
      {"ALT-M", {0x3200, kDummyKey}, false, 0},
  };
  for (const Exit& c : cases) {
    // Each case needs a desk of its own, because every one of these keys ends the pop-up and two
    // of them drop the line.
    MarkingDesk k;
    k.receive("hello");
    k.keys("F7 HOME M");
    k.key(c.key, kSecond);
    EXPECT_EQ(k.fed(), c.fed) << c.key;
    EXPECT_EQ(k.line.dtr(), c.line_kept) << c.key;
    EXPECT_EQ(k.data().online.call_paused, c.call_paused) << c.key;
    // HOME had moved the cursor to column 0, so 5, the column after "hello", must have been
    // restored on the way out.
    EXPECT_EQ(k.data().online.terminal.term_col, 5) << c.key << ": the terminal cursor is put back";
  }
}

TEST(MarkingKeys, CtrlArrowsMoveTheWindow) {
  MarkingDesk k;
  k.receive("hello");
  k.keys("F7 CTRL-RIGHT");
  EXPECT_EQ(k.data().window_position, 1);
  // title() reads fixed screen cells, so it finds the word only while the window is at its first
  // position.
  EXPECT_NE(k.title(), "MARKING") << "the window left its first place";
  k.keys("CTRL-LEFT");
  EXPECT_EQ(k.data().window_position, 0);
  EXPECT_EQ(k.title(), "MARKING");
  EXPECT_EQ(k.trimmed(3, 1, 71), "hello");
}

TEST(MarkingKeys, TheFullScreenShowsTheMenuLineAndMessageLine) {
  MarkingDesk k(true);
  k.receive("hello");
  k.key("F7");
  EXPECT_EQ(k.trimmed(23, 0, 80), "F1HELP    F7ENDM    F8PAUS    F9EXIT");
  EXPECT_EQ(k.trimmed(24, 0, 80), kStatus);
  k.key("F7");
  EXPECT_EQ(k.trimmed(23, 0, 80),
            "F1HELP    F2SEND    F3RECV    F4SETC    F5H/UP    F6SETD    F7MARK    F8PAUS");
}

TEST(MarkingKeys, WithMenusOffTheBottomLinesStayTheTerminals) {
  MarkingDesk k(true);
  // Switched off behind on-line mode's back: whatever stands on the bottom
  // lines now is the terminal's to keep.
  k.data().online.current_menus_off = 1;
  const std::string bottom = k.trimmed(23, 0, 80);
  const std::string status = k.trimmed(24, 0, 80);
  // The keys enter marking, set a mark and leave again, so a redraw of the bottom lines at any of
  // these steps would show in the comparison.
  k.keys("F7 M F7");
  EXPECT_EQ(k.trimmed(23, 0, 80), bottom);
  EXPECT_EQ(k.trimmed(24, 0, 80), status);
}

}  // namespace
