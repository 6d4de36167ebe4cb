// KTMODEM's main screen through the Desk: the directory drawn from the
// settings, the menu keys, moving, help from the menu, and the keys that end
// the pop-up.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "pc/devices/speaker.h"
#include "tests/ktmodem/main_screen_fixture.h"
#include "tests/support/fixture_file.h"

namespace {

using modemtest::Application;
using modemtest::chars;

std::string fixture(const std::string& name) { return desk::fixture_file(__FILE__, name); }

// The shell's prompt on a cleared screen, then the pop-up.
void pop_up_over_the_prompt(desk::Desk& d, const char* command = "ktmodem\r") {
  d.type(command);
  d.type("cls\r");
  d.press("ALT-M");
}

TEST(MainScreen, TheShippedSettings) {
  desk::Desk d;
  pop_up_over_the_prompt(d);
  EXPECT_EQ(modemtest::rows(d, 0, 12), fixture("main_screen_shipped.txt"));
  EXPECT_EQ(d.cursor(), std::make_pair(10, 2));
  // Below the window the application's screen is untouched.
  EXPECT_EQ(modemtest::rows(d, 12, 13), std::string(13, '\n'));
}

TEST(MainScreen, PresetsWithNamesFlagsAndUnusualCodes) {
  desk::Desk d;
  modemtest::patch_image(d, [](modem::KtModemData& k) {
    auto& b = k.settings.block;
    b.dial.entry_number[0].assign("5551212");
    b.entry_name[0].assign("Home");
    b.entry_baud[0] = 0xA0;
    b.entry_parity[0] = 0x03;
    b.dial.entry_number[1].assign("1-800-555-0199");
    b.entry_name[1].assign("CompuServ");
    b.dial.entry_pbx[1] = 1;
    b.entry_baud[1] = 0x80;
    b.entry_parity[1] = 0x1A;
    // A 39-character number: the flag columns are drawn over it.
    b.dial.entry_number[2].assign("123456789012345678901234567890123456789");
    b.entry_name[2].assign("BBS");
    b.dial.entry_ld[2] = 1;
    b.entry_baud[2] = 0x60;  // every stored speed has its text
    b.entry_parity[2] = 0x0A;
    b.dial.entry_number[3].assign("9,,555 0100");
    b.entry_name[3].assign("Long Name");
    b.dial.entry_pbx[3] = 7;
    b.dial.entry_ld[3] = 1;
    b.entry_baud[3] = 0xE0;
    b.entry_parity[3] = 0x00;  // anything but 1Ah and 0Ah is None
  });
  pop_up_over_the_prompt(d);
  EXPECT_EQ(modemtest::rows(d, 0, 12), fixture("main_screen_presets.txt"));
}

TEST(MainScreen, TheNumberAtTheCursorBecomesEntryZero) {
  desk::Desk d;
  d.type("ktmodem\r");
  d.type("cls\r");
  d.type("call 555-1234");
  d.press("ALT-M");
  EXPECT_EQ(chars(d, 4, 16, 9), "555-1234 ");
  d.press("ESC");
  EXPECT_EQ(d.row(0).substr(0, 15), "C>call 555-1234");
  // With no number at the cursor the last one stays.
  d.type(" x");
  d.press("ALT-M");
  EXPECT_EQ(chars(d, 4, 16, 9), "555-1234 ");
}

// Which menu item shows as selected: its label in the text attribute.
int selected_item(const desk::Desk& d, int top = 0) {
  int selected = -1;
  for (int i = 0; i < 8; ++i) {
    bool inverted =
        d.cell(top + 3 + i, 73).attribute == 0x07 && d.cell(top + 3 + i, 75).attribute == 0x70;
    if (inverted) {
      EXPECT_EQ(selected, -1) << "two items selected";
      selected = i;
    }
  }
  return selected;
}

TEST(MainScreen, NumpadPlusAndMinusWrapAndTheSelectionStays) {
  desk::Desk d;
  pop_up_over_the_prompt(d);
  EXPECT_EQ(selected_item(d), 0);
  d.press("KP-");
  EXPECT_EQ(selected_item(d), 7) << "F1HELP back to F8SETD";
  d.press("KP+");
  EXPECT_EQ(selected_item(d), 0) << "F8SETD on to F1HELP";
  d.keys("KP+ KP+ KP+");
  EXPECT_EQ(selected_item(d), 3);
  d.press("ESC");
  d.press("ALT-M");
  EXPECT_EQ(selected_item(d), 3) << "kept for the next pop-up";
}

TEST(MainScreen, CtrlArrowsMoveTheWindowAndFourStepsComeBack) {
  desk::Desk d;
  pop_up_over_the_prompt(d);
  const std::string first = d.screen();
  const int tops[] = {4, 8, 12, 0};
  for (int top : tops) {
    d.press("CTRL-RIGHT");
    EXPECT_EQ(d.cell(top, 0).character, 0xC9) << top;
    EXPECT_EQ(chars(d, top + 1, 2, 7), " MODEM ") << "the title moves along";
    EXPECT_EQ(chars(d, top + 3, 5, 4), "NAME");
    EXPECT_EQ(d.cursor(), std::make_pair(top + 10, 2));
  }
  EXPECT_EQ(d.screen(), first);
  d.press("CTRL-LEFT");
  EXPECT_EQ(d.cell(12, 0).character, 0xC9);
  d.press("ESC");
  d.press("ALT-M");
  EXPECT_EQ(d.cell(12, 0).character, 0xC9) << "the position is kept";
}

TEST(MainScreen, HelpForTheSelectedItemThenTheTitleWithTwoBlanks) {
  desk::Desk d;
  pop_up_over_the_prompt(d);
  d.press("F1");
  EXPECT_EQ(chars(d, 1, 2, 6), "  HELP");
  EXPECT_EQ(chars(d, 3, 2, 34), "                    MODEM Commands");
  d.press("ESC");
  EXPECT_EQ(chars(d, 1, 2, 8), "  MODEM ");
  EXPECT_EQ(chars(d, 10, 2, 26), "F1 for Help.  ESC to Exit.");
  // The directory is not drawn again: help left the work area as it was.
  EXPECT_EQ(chars(d, 3, 5, 4), "NAME");
  EXPECT_EQ(chars(d, 5, 2, 2), "F3");
}

TEST(MainScreen, ReturnAndCtrlERunTheSelectedItem) {
  desk::Desk d;
  pop_up_over_the_prompt(d);
  d.press("ENTER");
  EXPECT_EQ(chars(d, 1, 2, 6), "  HELP");
  d.press("ESC");
  d.press("CTRL-E");
  EXPECT_EQ(chars(d, 1, 2, 6), "  HELP");
  d.press("ESC");
}

TEST(MainScreen, WithF1AsTheInvocationKeyF1RunsHelp) {
  desk::Desk d;
  d.type("ktmodem i=59\r");
  d.type("cls\r");
  d.press("F1");
  EXPECT_EQ(chars(d, 3, 5, 4), "NAME");
  d.press("F1");
  EXPECT_EQ(chars(d, 1, 2, 6), "  HELP") << "the scan-code table comes first";
  d.press("ESC");
  d.press("ESC");
  EXPECT_EQ(d.row(0), "C>" + std::string(78, ' '));
}

// The beep is the BIOS teletype's BEL with page 0 and attribute 7 in BX.
TEST(MainScreen, KeysNotInTheTableBeep) {
  desk::Desk d;
  pop_up_over_the_prompt(d);
  pc::Machine& m = d.machine();
  std::vector<std::pair<std::uint16_t, std::uint16_t>> teletype;  // AX, BX
  const pc::FarPtr bios_video = m.vector(0x10);
  const pc::FarPtr hook{0xC800, 0};
  m.register_handler(hook, [&m, &teletype, bios_video](pc::Registers& r) {
    if (r.ah() == 0x0E) teletype.emplace_back(r.ax, r.bx);
    m.call_handler(bios_video, r);
  });
  m.set_vector(0x10, hook);
  const std::string shown = d.screen();
  for (const char* key : {"ALT-F", "A", "F9", "UP", "ALT-V"}) {
    const std::uint64_t tones = m.speaker().tones_started();
    teletype.clear();
    d.press(key);
    EXPECT_EQ(m.speaker().tones_started(), tones + 1) << key;
    EXPECT_EQ(teletype, (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{0x0E07, 0x0007}}))
        << key;
    EXPECT_EQ(d.screen(), shown) << key;
  }
  m.set_vector(0x10, bios_video);
}

TEST(MainScreen, FourCtrlCFromMonochrome) {
  desk::Desk d;
  pop_up_over_the_prompt(d);
  struct Step {
    std::uint8_t text, highlight;
  };
  for (Step s : {Step{0x0B, 0x30}, Step{0x07, 0x70}, Step{0x0A, 0x20}, Step{0x07, 0x70}}) {
    d.press("CTRL-C");
    EXPECT_EQ(d.cell(2, 0).attribute, s.text);
    EXPECT_EQ(d.cell(5, 20).attribute, s.text);
    EXPECT_EQ(d.cell(4, 73).attribute, s.highlight) << "an item's label";
    EXPECT_EQ(d.cell(3, 75).attribute, s.highlight) << "the selected item's name";
  }
  EXPECT_EQ(chars(d, 3, 5, 4), "NAME");
}

TEST(MainScreen, EscAndTheInvocationKeyEndThePopUp) {
  Application app;
  app.start();
  app.desk.machine().memory().write8(0xB8000 + 2 * (20 * 80 + 10), 'Q');
  const std::string before = app.desk.screen();
  app.desk.press("ALT-M");
  EXPECT_EQ(chars(app.desk, 3, 5, 4), "NAME");
  app.desk.press("ESC");
  EXPECT_EQ(app.desk.screen(), before);
  app.desk.press("ALT-M");
  app.desk.press("ALT-M");
  EXPECT_EQ(app.desk.screen(), before);
  // ESC leaves the dummy key; the invocation key inside the pop-up reaches
  // the application itself, without a pop-up, and the dummy key follows.
  EXPECT_EQ(app.keys_read, (std::vector<std::uint16_t>{0xFF00, 0x3200, 0xFF00}));
}

}  // namespace
