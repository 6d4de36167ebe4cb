// SETUP D over the main screen and over on-line mode: the message line, the
// switch request and the screen mode it leaves, the toggles and what entry 0
// keeps of them, the terminal type of a redialed preset, and the view switch
// with the terminal's text carried across.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/ktmodem/setups/setup_desk.h"

namespace {

using setuptest::kMillisecond;
using setuptest::kSecond;
using setuptest::OnlineDesk;

// The defaults describe the line with nothing switched on: MINI, MENUS ON, DUMB, ECHO OFF, AUTO LF
// OFF. Tests therefore name just the fields that differ, and message({}) is the plain state.
struct Shown {
  bool full = false, menus_off = false;
  int terminal = 0;
  bool echo = false, line_feed = false;
};

// Builds the expected line field by field. The names are padded to equal widths within a field, so
// a toggle leaves the later fields in their columns.
std::string message(const Shown& s) {
  const char* terminals[] = {"DUMB TERMINAL   ", "VT52 TERMINAL   ", "VT100 TERMINAL  ",
                             "ANSI TERMINAL   "};
  // A terminal outside 0 to 3 adds nothing, not even blanks, so ECHO then follows directly on the
  // menus field.
  return std::string(s.full ? "FULL  " : "MINI  ") + (s.menus_off ? "MENUS OFF  " : "MENUS ON   ") +
         (s.terminal >= 0 && s.terminal < 4 ? terminals[s.terminal] : "") +
         (s.echo ? "ECHO ON   " : "ECHO OFF  ") +
         (s.line_feed ? "AUTO LF ON   " : "AUTO LF OFF  ") + "ESC to exit";
}

// The ASSERT ends just this helper when it fails; the calling test still runs on.
void open_from_main_screen(OnlineDesk& k) {
  k.key("ALT-M");
  k.key("F8");
  ASSERT_EQ(k.title(), "SETUP D");
}

// The mode starts as 1, yet no presses must leave 0: Esc stores the switch request, which starts
// at the small window here, rather than keeping the old mode. Presses 1 and 3 leave 1, presses 0
// and 2 leave 0.
TEST(DisplaySetup, FromTheMainScreenEscLeavesTheModeTheSwitchRequestGives) {
  for (int presses = 0; presses < 4; ++presses) {
    SCOPED_TRACE(presses);
    OnlineDesk k;
    k.data().current_screen_mode = 1;
    k.data().current_terminal = 2;
    open_from_main_screen(k);
    EXPECT_EQ(setuptest::small_menu(k), "F1HELP F2FULL F3MENU F4TERM F5ECHO F6LINE");
    for (int i = 0; i < presses; ++i) k.key("F2");
    const bool full = presses % 2 == 1;
    // The menu item names the view F2 would switch to, so it is the opposite of the one in the
    // message line.
    EXPECT_EQ(k.text(4, 73, 6), full ? "F2MINI" : "F2FULL");
    EXPECT_EQ(setuptest::message_line(k), message({.full = full, .terminal = 2}));
    k.key("ESC");
    EXPECT_EQ(k.data().current_screen_mode, full ? 1 : 0);
    EXPECT_EQ(k.title(), " MODEM");
  }
}

TEST(DisplaySetup, ItemsToggleAndEntryZeroKeepsMenuAndTerminalWhileItIsCurrent) {
  struct Case {
    std::uint8_t last_entry;
    bool stored;  // F3 and F4 also change entry 0's stored values
  };
  for (const Case& c : {Case{0, true}, Case{2, false}, Case{modem::kNoEntry, false}}) {
    // The cast makes the trace print a number; a std::uint8_t would be streamed as a character.
    SCOPED_TRACE(static_cast<int>(c.last_entry));
    OnlineDesk k;
    k.online().last_entry = c.last_entry;
    // The current type and entry 0's stored type differ on purpose. F4 steps the current one from
    // 0 to 1, and the stored 2 must become 1 too: a copy of the current value, not a step of its
    // own, which would give 0.
    k.data().current_terminal = 0;
    k.block().entry_terminal[0] = 2;
    k.block().menus_off[0] = 0;
    open_from_main_screen(k);
    EXPECT_EQ(setuptest::message_line(k), message({}));
    k.key("F3");
    EXPECT_EQ(setuptest::message_line(k), message({.menus_off = true}));
    k.key("F4");
    EXPECT_EQ(setuptest::message_line(k), message({.menus_off = true, .terminal = 1}));
    k.key("F5");
    k.key("F6");
    EXPECT_EQ(setuptest::message_line(k),
              message({.menus_off = true, .terminal = 1, .echo = true, .line_feed = true}));
    EXPECT_EQ(k.online().current_menus_off, 1);
    EXPECT_EQ(k.online().echo_on, 1);
    EXPECT_EQ(k.online().terminal.auto_linefeed, 1);
    EXPECT_EQ(k.block().menus_off[0], c.stored ? 1 : 0);
    EXPECT_EQ(k.block().entry_terminal[0], c.stored ? 1 : 2);
  }
}

TEST(DisplaySetup, TerminalTypeCyclesAndAnUnknownOneStartsAgainAtDumb) {
  OnlineDesk k;
  k.data().current_terminal = 7;
  open_from_main_screen(k);
  EXPECT_EQ(setuptest::message_line(k), message({.terminal = 7})) << "no terminal named";
  // The cycle has three types, so 2 goes back to 0 and F4 does not reach ANSI (3).
  for (int want : {0, 1, 2, 0}) {
    k.key("F4");
    EXPECT_EQ(k.data().current_terminal, want);
    EXPECT_EQ(setuptest::message_line(k), message({.terminal = want}));
  }
}

// ANSI comes from config.dwv only: F4 names it and steps on to DUMB, and the
// change reaches entry 0 while it is current.
TEST(DisplaySetup, AnsiIsNamedAndF4StepsFromItToDumb) {
  OnlineDesk k;
  // With entry 0 current, F4 also writes the stored type; it is preset to 3 below so that the
  // change to 0 shows.
  k.online().last_entry = 0;
  k.data().current_terminal = 3;
  k.block().entry_terminal[0] = 3;
  open_from_main_screen(k);
  EXPECT_EQ(setuptest::message_line(k), message({.terminal = 3}));
  k.key("F4");
  EXPECT_EQ(k.data().current_terminal, 0);
  EXPECT_EQ(k.block().entry_terminal[0], 0);
  EXPECT_EQ(setuptest::message_line(k), message({.terminal = 0}));
}

// A far end's bare carriage returns: over each other on one row, or with
// automatic line feed each on a row of its own.
TEST(DisplaySetup, AutoLineFeedOnLineStartsANewRowAtEachCarriageReturn) {
  for (bool line_feed : {false, true}) {
    SCOPED_TRACE(line_feed);
    pc::ScriptedLine line;
    OnlineDesk k(&line);
    setuptest::go_online(k);
    k.key("F6");
    EXPECT_EQ(k.title(), "SETUP D");
    // The setup is opened and left in both runs, so the toggle is their sole difference.
    if (line_feed) k.key("F6");
    k.key("ESC");
    EXPECT_EQ(k.title(), "ON-LINE");
    EXPECT_EQ(k.status(), "F1 for Help.  F9 to EXIT.");
    line.send("first\rsecond\rthird");
    k.advance(kSecond);
    if (line_feed) {
      EXPECT_EQ(k.work_row(0), "first");
      EXPECT_EQ(k.work_row(1), "second");
      EXPECT_EQ(k.work_row(2), "third");
    } else {
      // "second" covers "first", then "third" covers five of its six letters and leaves the final
      // d.
      EXPECT_EQ(k.work_row(0), "thirdd");
      EXPECT_EQ(k.work_row(1), "");
    }
  }
}

bool on_line(OnlineDesk& k) { return k.title() == "ON-LINE"; }

// Presses a preset's key on the main screen and waits up to 20 seconds of the desk's time for
// on-line mode. A failed wait returns from here, not from the test.
void dial(OnlineDesk& k, const char* key) {
  k.key(key);
  ASSERT_TRUE(setuptest::advance_until(
      k, [&] { return on_line(k); }, 20 * kSecond))
      << key;
}

TEST(DisplaySetup, APresetsChangedTerminalStaysForItsNextCallAndAnotherPresetBringsItsOwn) {
  pc::ScriptedLine line;
  line.set_dcd(true);
  OnlineDesk k(&line);
  settings::ModemSettingsBlock& b = k.block();
  // Both presets open in the small window and differ in number and terminal type, so the type
  // shows which preset's settings were loaded.
  for (int n : {2, 3}) {
    b.dial.entry_number[n].assign("555000" + std::to_string(n));
    b.entry_baud[n] = 0x80;
    b.entry_screen[n] = 0;
  }
  b.entry_terminal[2] = 2;
  b.entry_terminal[3] = 1;
  k.key("ALT-M");

  dial(k, "F4");
  EXPECT_EQ(k.data().current_terminal, 2);
  // Keys change meaning with the screen: on line F6 opens the setup and F5 goes back to the main
  // screen, where F4 and F5 dial presets 2 and 3. Inside the setup F4 steps the type, here from 2
  // to 0.
  k.key("F6");
  k.key("F4");
  k.key("ESC");
  EXPECT_EQ(k.data().current_terminal, 0);
  k.key("F5");
  ASSERT_EQ(k.title(), " MODEM");

  dial(k, "F4");
  EXPECT_EQ(k.data().current_terminal, 0) << "preset 2 again keeps the change";
  k.key("F5");
  dial(k, "F5");
  EXPECT_EQ(k.data().current_terminal, 1);
  k.key("F5");
  // Dialing preset 3 in between is what makes preset 2 load its stored type again; the change to 0
  // was held in the current type alone.
  dial(k, "F4");
  EXPECT_EQ(k.data().current_terminal, 2) << "after preset 3, preset 2's stored type";
  EXPECT_EQ(b.entry_terminal[2], 2);
}

// Gives 0x21 to 0x7A, so no cell is blank, and text carried one row or column off shows up. For
// example, row 5, column 9 gives 0x21 + 74 = 0x6B.
std::uint8_t pattern(int row, int column) {
  return static_cast<std::uint8_t>(0x21 + (row * 13 + column) % 90);
}

// Writes the character byte of the cell and leaves its attribute. The terminal's cursor does not
// move, hence set_cursor.
void put(OnlineDesk& k, int row, int column, std::uint8_t c) {
  k.machine().memory().write8(0xB8000 + static_cast<std::uint32_t>((row * 80 + column) * 2), c);
}

// The position counts from the corner of the terminal's own area, not of the screen: in the small
// window, row 0, column 0 is screen cell 3, 1.
void set_cursor(OnlineDesk& k, int row, int column) {
  k.online().terminal.term_row = static_cast<std::uint16_t>(row);
  k.online().terminal.term_col = static_cast<std::uint16_t>(column);
}

TEST(DisplaySetup, SwitchingToTheFullScreenCarriesTheWindowsText) {
  pc::ScriptedLine line;
  OnlineDesk k(&line);
  setuptest::go_online(k);
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 71; ++c) put(k, 3 + r, 1 + c, pattern(r, c));
  set_cursor(k, 4, 33);
  k.key("F6");
  k.key("F2");
  EXPECT_EQ(setuptest::message_line(k), message({.full = true}));
  k.key("ESC");

  EXPECT_EQ(k.data().full_screen, 1);
  // The window's 6 by 71 cells land in the top left corner and the rest is blank. Rows 23 and 24
  // are left out because the menu and message lines are there.
  for (int r = 0; r < 23; ++r)
    for (int c = 0; c < 80; ++c)
      ASSERT_EQ(k.d.cell(r, c).character, r < 6 && c < 71 ? pattern(r, c) : ' ') << r << "," << c;
  EXPECT_EQ(k.full_row(23).substr(0, 6), "F1HELP") << "the on-line menu line";
  EXPECT_EQ(k.trimmed(24, 0, 60), "F1 for Help.  F9 to EXIT.");
  line.send("Z");
  k.advance(200 * kMillisecond);
  // The cursor keeps its row and column across the switch, so the next character replaces the
  // pattern at 4, 33.
  EXPECT_EQ(k.d.cell(4, 33).character, 'Z');
}

TEST(DisplaySetup, SwitchingToTheWindowCarriesTheRowsUpToTheCursor) {
  pc::ScriptedLine line;
  OnlineDesk k(&line);
  setuptest::go_online(k, true);
  for (int r = 0; r < 23; ++r)
    for (int c = 0; c < 80; ++c) put(k, r, c, pattern(r, c));
  // Row 10 must become the window's last row, 10 - 5 = 5. Column 75 lies past the window's 71
  // columns, so the first nine are dropped and it becomes 75 - 9 = 66.
  set_cursor(k, 10, 75);
  k.key("F6");
  EXPECT_EQ(setuptest::full_menu(k), "F1HELP F2MINI F3MENU F4TERM F5ECHO F6LINE");
  EXPECT_EQ(k.full_row(24), message({.full = true}));
  k.key("F2");
  // The message already says MINI but is still on row 24: F2 changes the request, and the view
  // switches on Esc.
  EXPECT_EQ(k.full_row(24), message({}));
  k.key("ESC");

  EXPECT_EQ(k.data().full_screen, 0);
  // Rows 5 to 10 and columns 9 to 79 of the full screen.
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 71; ++c)
      ASSERT_EQ(k.d.cell(3 + r, 1 + c).character, pattern(5 + r, 9 + c)) << r << "," << c;
  EXPECT_EQ(k.online().terminal.term_row, 5);
  EXPECT_EQ(k.online().terminal.term_col, 66);
  EXPECT_EQ(k.title(), "ON-LINE");
  EXPECT_EQ(k.status(), "F1 for Help.  F9 to EXIT.");
  EXPECT_EQ(k.text(3, 73, 6), "F1HELP");
}

// Menus off in the full screen: the menu line and the message line go, the
// terminal may use row 23, and with menus on again both come back and the
// terminal keeps off the menu line.
TEST(DisplaySetup, MenusOffInTheFullScreenGiveTheTerminalTheBottomRows) {
  pc::ScriptedLine line;
  OnlineDesk k(&line);
  k.block().entry_terminal[0] = 2;  // VT100
  setuptest::go_online(k, true);
  ASSERT_EQ(k.trimmed(24, 0, 60), "F1 for Help.  F9 to EXIT.");
  k.key("F6");
  k.key("F3");
  k.key("ESC");
  EXPECT_EQ(k.online().current_menus_off, 1);
  EXPECT_EQ(k.full_row(23), "");
  EXPECT_EQ(k.full_row(24), "");
  k.advance(2 * kSecond);
  EXPECT_EQ(k.full_row(24), "") << "no call time either";
  // The sequence counts from 1, so row 24, column 1 is screen row 23, column 0, the row the menu
  // line had.
  line.send("\x1b[24;1HX");
  k.advance(500 * kMillisecond);
  EXPECT_EQ(k.full_row(23), "X");

  k.key("F6");
  k.key("F3");
  k.key("ESC");
  EXPECT_EQ(k.full_row(23).substr(0, 6), "F1HELP");
  EXPECT_EQ(k.trimmed(24, 0, 60), "F1 for Help.  F9 to EXIT.");
  line.send("Y");
  k.advance(500 * kMillisecond);
  EXPECT_EQ(k.full_row(23).substr(0, 6), "F1HELP");
  // X left the cursor on row 23, column 1. With the menu line back it is moved up to row 22 and
  // keeps its column, so a blank precedes Y.
  EXPECT_EQ(k.full_row(22), " Y");
}

}  // namespace
