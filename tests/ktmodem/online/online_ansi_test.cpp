// On-line mode with the ANSI terminal: keys as an xterm sends them, the
// emulator's answers, the view switch and the menu line resizing it, pause
// and the next pop-up, a new call, local echo and automatic line feed.
#include <gtest/gtest.h>

#include <string>

#include "pc/line/serial_test_lines.h"
#include "tests/ktmodem/online/online_desk.h"

namespace {

using onlinetest::kMillisecond;
using onlinetest::kSecond;
using onlinetest::OnlineDesk;

// Each test builds one of these and starts already on line; the set-up must be stored before ALT-M
// and F6, because the call starts inside the constructor.
struct AnsiOnline {
  // On line from the main screen with ANSI, in the full screen (menus off)
  // or the window.
  explicit AnsiOnline(bool full_screen = true, bool menus_off = true) {
    k.block().entry_terminal[0] = modem::kTerminalAnsi;
    k.block().entry_screen[0] = full_screen ? 1 : 0;
    k.block().menus_off[0] = menus_off ? 1 : 0;
    k.data().current_terminal = modem::kTerminalAnsi;
    // With the handshake on, an XON could turn up among the transmitted bytes, and the tests
    // compare those exactly.
    k.data().serial.xon_xoff_enabled = 0;
    k.data().serial.port_speed_code = 0xE0;
    k.key("ALT-M");
    k.key("F6", 4 * kSecond);
    // Whatever the modem set-up sent during those four seconds is skipped, so the first sent()
    // starts at the test's own traffic.
    sent_before = line.transmitted_text().size();
  }
  void receive(std::string_view bytes) {
    line.send(bytes);
    // 40 ms covers a character even at 300 baud, and ten characters' worth is added for the
    // emulator to draw and answer: 3 bytes give 13 * 40 = 520 ms.
    k.advance(static_cast<onlinetest::Nanos>(bytes.size() + 10) * 40 * kMillisecond);
  }
  // What went to the remote since the last call.
  std::string sent() {
    // Reading consumes: a call whose result is ignored discards what has gone out so far.
    const std::string all = line.transmitted_text();
    const std::string out = all.substr(sent_before);
    sent_before = all.size();
    return out;
  }
  // DISPLAY SETUP: the keys given, then ESC.
  void display_setup(std::initializer_list<const char*> keys) {
    k.key("F6");
    for (const char* key : keys) k.key(key);
    k.key("ESC", 500 * kMillisecond);
  }

  // Declared before the desk, which attaches it by pointer while being constructed and is
  // destroyed first.
  pc::ScriptedLine line;
  OnlineDesk k{&line};
  std::size_t sent_before = 0;
};

TEST(OnlineAnsi, KeysGoAsAnXtermSendsThemAndTheFunctionKeysStayCommands) {
  AnsiOnline a;
  struct Case {
    const char* key;
    // A std::string and not a char pointer, since F10 is expected to send a single zero byte,
    // which would read as an empty C string.
    std::string bytes;
  };
  const Case normal[] = {{"UP", "\x1b[A"},
                         {"LEFT", "\x1b[D"},
                         {"HOME", "\x1b[H"},
                         {"PGDN", "\x1b[6~"},
                         {"DEL", "\x1b[3~"},
                         {"CTRL-END", "\x1b[1;5F"},
                         {"ALT-X", "\x1bx"},
                         {"a", "a"},
                         {"ENTER", "\r"},
                         {"SHIFT-F3", "\x1b[1;2R"},
                         {"F10", std::string(1, '\0')}};
  for (const Case& c : normal) {
    a.k.key(c.key);
    EXPECT_EQ(a.sent(), c.bytes) << c.key;
  }
  // Cursor-key mode from the remote.
  a.receive("\x1b[?1h");
  a.k.key("UP");
  EXPECT_EQ(a.sent(), "\x1bOA");
  a.k.key("F1");
  EXPECT_EQ(a.sent(), "") << "F1 is help";
  EXPECT_NE(a.k.d.screen().find("HELP"), std::string::npos);
}

// The VT100 type's limits that the ANSI type has not: line drawing, every
// parameter of SGR, and a scrolling region.
TEST(OnlineAnsi, LineDrawingColoursAndAScrollingRegionShow) {
  AnsiOnline a;
  // ESC ( 0 selects line drawing, so l, q and k become code page 437 corners and bars; ESC ( B
  // goes back to ASCII before the X in column 5.
  a.receive("\x1b(0lqqk\x1b(B \x1b[1;4;31;44mX\x1b[0m");
  EXPECT_EQ(a.k.text(0, 0, 4), "\xDA\xC4\xC4\xBF");
  // Blue background 0x10, red 0x04 and bold 0x08 make 0x1C; the underline adds nothing.
  EXPECT_EQ(a.k.d.cell(0, 5).attribute, 0x1C) << "bright red on blue";
  // The region is rows 2 to 23, so the line feed on row 23 scrolls only those and leaves the first
  // and last rows alone.
  a.receive("\x1b[2J\x1b[1;1Htop\x1b[24;1Hbottom\x1b[2;23r\x1b[23;1H\nscrolled\x1b[r");
  EXPECT_EQ(a.k.full_row(0), "top") << "outside the region";
  EXPECT_EQ(a.k.full_row(22), "scrolled");
  EXPECT_EQ(a.k.full_row(23), "bottom") << "outside the region";
}

TEST(OnlineAnsi, TheEmulatorsAnswersGoToTheRemote) {
  AnsiOnline a;
  a.receive("\x1b[5;10H\x1b[6n");
  EXPECT_EQ(a.sent(), "\x1b[5;10R");
  a.receive("\x1b[c");
  EXPECT_EQ(a.sent().substr(0, 3), "\x1b[?");
}

std::string numbered_lines(int n) {
  std::string s;
  // No line end after the last line: 24 lines fill 24 rows without scrolling the first one off.
  for (int i = 1; i <= n; ++i) s += "line " + std::to_string(i) + (i < n ? "\r\n" : "");
  return s;
}

TEST(OnlineAnsi, TheViewSwitchResizesTheTerminalAndKeepsTheRemotesScreen) {
  AnsiOnline a;
  a.receive("\x1b[1;33;44m" + numbered_lines(24));
  ASSERT_EQ(a.k.full_row(0), "line 1");
  ASSERT_EQ(a.k.full_row(23), "line 24");
  a.display_setup({"F2"});
  ASSERT_EQ(a.k.data().full_screen, 0);
  for (int r = 0; r < 6; ++r) EXPECT_EQ(a.k.work_row(r), "line " + std::to_string(19 + r));
  EXPECT_EQ(a.k.d.cell(3, 1).attribute, 0x1E) << "colours kept";
  // The remote now writes for 71 columns and 6 rows: the line wraps and the
  // window scrolls once.
  a.receive("\x1b[6;1H\x1b[K" + std::string(75, '=') + "\x1b[6n");
  // 75 signs fill 71 columns and leave 4 on the next row, which puts the cursor at row 6, column
  // 5.
  EXPECT_EQ(a.k.work_row(4), std::string(71, '='));
  EXPECT_EQ(a.k.work_row(5), "====");
  EXPECT_EQ(a.sent(), "\x1b[6;5R");

  a.display_setup({"F2"});
  ASSERT_EQ(a.k.data().full_screen, 1);
  EXPECT_EQ(a.k.full_row(0), "line 2") << "the lines above the window come back";
  EXPECT_EQ(a.k.full_row(17), "line 19");
  EXPECT_EQ(a.k.full_row(22), std::string(71, '='));
  EXPECT_EQ(a.k.full_row(23), "====");
}

TEST(OnlineAnsi, TheMenuLineChangesTheTerminalsHeight) {
  AnsiOnline a(true, false);
  // Row 99 is clamped to the last row, so the reported row gives the terminal's height: 23 with
  // the menu line, 24 once F3 has removed it.
  a.receive("\x1b[99;1Hbottom\x1b[6n");
  EXPECT_EQ(a.k.full_row(22), "bottom");
  EXPECT_EQ(a.sent(), "\x1b[23;7R");
  EXPECT_EQ(a.k.full_row(23).substr(0, 6), "F1HELP");
  a.display_setup({"F3"});
  a.receive("\x1b[99;1Hlast\x1b[6n");
  EXPECT_EQ(a.k.full_row(23), "last");
  EXPECT_EQ(a.sent(), "\x1b[24;5R");
}

TEST(OnlineAnsi, APausedCallAndTheNextPopUpShowTheSameScreen) {
  for (bool full : {true, false}) {
    SCOPED_TRACE(full ? "full screen" : "window");
    AnsiOnline a(full);
    a.receive("\x1b[1;31mred\x1b[0m and \x1b[7mreverse\x1b[0m");
    const std::string shown = a.k.d.screen();
    const std::uint16_t handle = a.k.online().ansi_emulator;
    ASSERT_NE(handle, 0);
    a.k.key("F8");
    EXPECT_EQ(a.k.online().call_paused, 1);
    a.k.key("ALT-M", 500 * kMillisecond);
    EXPECT_EQ(a.k.d.screen(), shown);
    EXPECT_EQ(a.k.online().ansi_emulator, handle) << "the same emulator";
    EXPECT_EQ(a.k.machine().program_objects().size(), 1u);
    // The text continues right after "reverse", so the cursor position survived the pause as well
    // as the picture.
    a.receive("!");
    EXPECT_EQ(full ? a.k.full_row(0) : a.k.work_row(0), "red and reverse!");
  }
}

TEST(OnlineAnsi, ANewCallStartsOnANewTerminal) {
  AnsiOnline a;
  // Leaves cursor-key mode, a bright red pen and text behind, each of which the new call must not
  // inherit.
  a.receive("\x1b[?1h\x1b[1;31mold text");
  a.k.key("F9", 500 * kMillisecond);
  a.k.key("ALT-M");
  a.k.key("F6", 4 * kSecond);
  // Drops the bytes of the hang-up and the second modem set-up, so that only the UP key is
  // compared below.
  a.sent();
  EXPECT_EQ(a.k.full_row(0), "");
  a.receive("new");
  EXPECT_EQ(a.k.d.cell(0, 0).attribute, 0x07) << "the pen is reset";
  a.k.key("UP");
  EXPECT_EQ(a.sent(), "\x1b[A") << "cursor-key mode is reset";
}

TEST(OnlineAnsi, LocalEchoAndAutomaticLineFeed) {
  AnsiOnline a;
  a.display_setup({"F5", "F6"});
  a.k.type("hi");
  EXPECT_EQ(a.sent(), "hi");
  EXPECT_EQ(a.k.full_row(0), "hi");
  // Each bare return gains a line feed; without it "a" and "b" would both overwrite the echoed
  // "hi" on row 0.
  a.receive("\ra\rb");
  EXPECT_EQ(a.k.full_row(1), "a");
  EXPECT_EQ(a.k.full_row(2), "b");
}

TEST(OnlineAnsi, AStoredTypeBeyondAnsiShowsAsDumb) {
  // Built by hand because AnsiOnline would store the ANSI type.
  pc::ScriptedLine line;
  OnlineDesk k(&line);
  k.block().entry_screen[0] = 1;
  k.block().entry_terminal[0] = 9;
  k.data().current_terminal = 9;
  k.key("ALT-M");
  k.key("F6", 4 * kSecond);
  line.send("\x1b[2Jab");
  k.advance(kSecond);
  // The sequence is not interpreted: its printable part appears as text, and the zero handle below
  // shows that no emulator was made.
  EXPECT_EQ(k.full_row(0), "[2Jab");
  EXPECT_EQ(k.online().ansi_emulator, 0);
}

}  // namespace
