// KTVOICE's main screen through the Desk: the entries drawn from the settings,
// the menu keys, the four places, help, colour, and the keys that end the
// pop-up.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/ktvoice/voice_desk.h"
#include "tests/support/fixture_file.h"

namespace {

using voicetest::VoiceDesk;

std::string fixture(const std::string& name) { return desk::fixture_file(__FILE__, name); }

// Rows first to first + count - 1 from column `column`, 40 wide, trailing blanks dropped.
std::string window_rows(const desk::Desk& d, int first, int column) {
  std::string out;
  for (int r = first; r < first + 12; ++r) {
    std::string line = d.row(r);
    // Rows are UTF-8: take the 40 cells by counting code points.
    std::size_t at = 0, cells = 0, begin = std::string::npos;
    while (at < line.size() && cells < static_cast<std::size_t>(column + 40)) {
      if (cells == static_cast<std::size_t>(column)) begin = at;
      at++;
      while (at < line.size() && (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80) at++;
      cells++;
    }
    std::string cut = begin == std::string::npos ? "" : line.substr(begin, at - begin);
    cut.erase(cut.find_last_not_of(' ') + 1);
    out += cut + "\n";
  }
  return out;
}

// Presets with flags, an empty one with the long-distance flag, and a number
// too long for its column: it is cut a blank short of the flags.
void presets(voice::KtVoiceData& k) {
  auto& dial = k.settings.block.dial;
  dial.entry_number[1].assign("555-1234");
  dial.entry_pbx[1] = 1;
  dial.entry_number[2].assign("123456789012345678901234567890");
  dial.entry_ld[2] = 1;
  dial.entry_ld[3] = 1;
}

TEST(VoiceMainScreen, EntriesFlagsAndTheCapturedNumber) {
  VoiceDesk v(nullptr, "", presets);
  v.d.type("call 555-0100");
  v.pop_up();
  EXPECT_EQ(window_rows(v.d, 12, 0), fixture("main_screen.txt"));
  EXPECT_EQ(v.cursor(), std::make_pair(10, 2));
  EXPECT_EQ(v.d.row(0).substr(0, 15), "C>call 555-0100") << "the application's screen above stays";
}

TEST(VoiceMainScreen, KeysNotInTheTableBeepAndChangeNothing) {
  VoiceDesk v;
  v.pop_up();
  const std::string shown = v.d.screen();
  // RETURN does not run the highlighted item; only CTRL E does.
  for (const char* key : {"ENTER", "A", "ALT-F", "F7", "UP", "ALT-M", "T"}) {
    const std::uint64_t tones = v.beeps();
    v.d.press(key);
    EXPECT_EQ(v.beeps(), tones + 1) << key;
    EXPECT_EQ(v.d.screen(), shown) << key;
  }
}

TEST(VoiceMainScreen, NumpadPlusAndMinusWrapAndTheSelectionStays) {
  VoiceDesk v;
  v.pop_up();
  EXPECT_EQ(v.selected_item(6), 0);
  v.d.press("KP-");
  EXPECT_EQ(v.selected_item(6), 5) << "F1HELP back to F6 NEW";
  v.d.press("KP+");
  EXPECT_EQ(v.selected_item(6), 0) << "F6 NEW on to F1HELP";
  v.d.keys("KP+ KP+");
  EXPECT_EQ(v.selected_item(6), 2);
  v.d.press("ESC");
  v.pop_up();
  EXPECT_EQ(v.selected_item(6), 2) << "kept for the next pop-up";
}

TEST(VoiceMainScreen, CtrlArrowsWalkTheFourPlaces) {
  VoiceDesk v;
  v.pop_up();
  const std::string first = v.d.screen();
  // Lower left, lower right, upper right, upper left, lower left again.
  for (int position : {1, 2, 3, 0}) {
    v.d.press("CTRL-RIGHT");
    EXPECT_EQ(v.data().window_position, position);
    const auto place = v.place();
    EXPECT_EQ(v.d.cell(place.row, place.column).character, 0xC9) << position;
    EXPECT_EQ(v.title(), "   VOICE") << "the title moves along";
    EXPECT_EQ(v.work(0), "                       PBX LDS");
    EXPECT_EQ(v.cursor(), std::make_pair(10, 2));
  }
  EXPECT_EQ(v.d.screen(), first);
  v.d.press("CTRL-LEFT");
  EXPECT_EQ(v.data().window_position, 3);
  v.d.press("ESC");
  v.pop_up();
  EXPECT_EQ(v.d.cell(0, 0).character, 0xC9) << "the place is kept";
}

TEST(VoiceMainScreen, TheTopOrBottomOptionPlacesTheWindow) {
  struct Case {
    const char* tail;
    int top;
  };
  for (const Case& c : {Case{" l=t", 12}, Case{" l=b", 0}, Case{" L=B", 0}}) {
    VoiceDesk v(nullptr, c.tail);
    v.pop_up();
    EXPECT_EQ(v.d.cell(c.top, 0).character, 0xC9) << c.tail;
    EXPECT_EQ(v.d.cell(c.top + 11, 39).character, 0xBC) << c.tail;
    EXPECT_EQ(v.d.cell(c.top, 40).character, ' ') << c.tail;
  }
}

TEST(VoiceMainScreen, FirstCtrlCFromMonochromeGivesPairZero) {
  VoiceDesk v;
  v.pop_up();
  struct Step {
    std::uint8_t text, highlight;
  };
  for (Step s : {Step{0x0E, 0x60}, Step{0x07, 0x70}, Step{0x0D, 0x50}}) {
    v.d.press("CTRL-C");
    EXPECT_EQ(v.attribute(0, 0), s.text) << "the tab";
    EXPECT_EQ(v.attribute(5, 20), s.text) << "the work area";
    EXPECT_EQ(v.attribute(4, 33), s.highlight) << "an item's label";
    EXPECT_EQ(v.attribute(3, 35), s.highlight) << "the selected item's name";
  }
  EXPECT_EQ(v.work(0), "                       PBX LDS");
}

TEST(VoiceMainScreen, HelpStartsAtThePageOfTheHighlightedItem) {
  struct Case {
    int item;
    const char* first_line;
  };
  const Case cases[] = {
      {0, "     VOICE Commands"},           {1, " DIAL FIRST NUMBER - F2"},
      {2, "DIAL PRESET NUMBER - F3 F4 F5"}, {4, "DIAL PRESET NUMBER - F3 F4 F5"},
      {5, " DIAL NEW NUMBER - F6"},
  };
  for (const Case& c : cases) {
    VoiceDesk v;
    v.pop_up();
    for (int i = 0; i < c.item; ++i) v.d.press("KP+");
    v.d.press("F1");
    EXPECT_EQ(v.title(), "   HELP") << c.item;
    EXPECT_EQ(v.work(0), std::string(" ") + c.first_line) << c.item;
    EXPECT_EQ(v.cursor(), std::make_pair(10, 2));
    v.d.press("ESC");
    EXPECT_EQ(v.title(), "   VOICE") << c.item;
    EXPECT_EQ(v.status(), "F1 for Help.  ESC to Exit.");
    EXPECT_EQ(v.work(1).substr(0, 3), " F2") << "the entries come back";
  }
}

TEST(VoiceMainScreen, HelpPagesInTurnFromCtrlE) {
  VoiceDesk v;
  v.pop_up();
  v.d.press("CTRL-E");
  const char* firsts[] = {"     VOICE Commands",           "     Commands (cont.)",
                          " Connect your modem",           " DIAL FIRST NUMBER - F2",
                          "DIAL PRESET NUMBER - F3 F4 F5", " DIAL NEW NUMBER - F6"};
  for (const char* first : firsts) {
    EXPECT_EQ(v.work(0), std::string(" ") + first);
    if (first == firsts[1]) {
      EXPECT_EQ(v.work(2), " CTRL \x1A/\x1B    Move window");
    }
    v.d.press("SPACE");
  }
  EXPECT_EQ(v.title(), "   VOICE") << "after the last page";
}

TEST(VoiceMainScreen, EscAndTheInvocationKeyEndThePopUp) {
  pc::ScriptedLine line;
  VoiceDesk v(&line);
  v.d.type("dir");
  const std::string before = v.d.screen();
  v.pop_up();
  EXPECT_TRUE(line.dtr());
  v.d.press("ESC");
  EXPECT_EQ(v.d.screen(), before);
  EXPECT_FALSE(line.dtr()) << "the modem is on hook";
  EXPECT_FALSE(line.rts());
  // The invocation key inside the pop-up reaches the shell, which takes it as
  // no key at all.
  v.pop_up();
  v.d.press("ALT-V");
  EXPECT_EQ(v.d.screen(), before);
  EXPECT_FALSE(line.dtr());
}

}  // namespace

namespace {

// Starting KTVOICE again, even with a bad tail, carries the executable's new
// settings into the copy already resident and says nothing more.
TEST(VoiceMainScreen, ASecondStartUpdatesTheResidentSettingsSilently) {
  VoiceDesk v;
  voicetest::patch_image(v.d, [](voice::KtVoiceData& k) {
    k.settings.block.dial.entry_number[2].assign("555-0187");
    k.settings.block.dial.entry_pbx[2] = 1;
  });
  v.d.type("ktvoice c=9 bad\r");
  EXPECT_EQ(v.d.screen().find("Error"), std::string::npos) << v.d.screen();
  v.d.type("cls\r");
  v.pop_up();
  EXPECT_EQ(v.work(3), " F4 555-0187            Y   N");
}

}  // namespace
