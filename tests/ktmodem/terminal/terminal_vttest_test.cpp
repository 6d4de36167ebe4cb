// vttest as the remote: its output, captured once in a 24 x 80 pseudo-terminal
// (fixtures/capture_vttest.py), replayed through the VT100 interpreter onto the
// grid with the menus off, so that the terminal has the 24 rows vttest draws on.
//
// Screens that pass and are checked here: the main menu; cursor movements:
// leading zeros; screen features: wrap-around (its text one row lower, see
// there), the graphic rendition layout;
// VT52 mode: the centred rectangle, the normal character set, the identify
// answer; VT102 features: the accordion, insert mode, delete character, both
// staggered columns, insert character.
//
// Screens outside this terminal's command set: the border test (DECALN ESC # 8
// and NEL ESC E, and a write in the last column wraps at once here, so the
// CR LF after it scrolls); all 132-column and light-background screens;
// autowrap, soft and jump scrolling, origin mode and "top line A's, bottom
// line X's" (scrolling regions); control characters inside sequences (they
// end a sequence here); tab setting (a forward tab lands one column right of
// a mark, so ESC H stops are one off); save and restore with ESC 7 / ESC 8;
// bold, underline, blink and the special graphics character set.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/ktmodem/terminal/grid_screen.h"

namespace {

using modem::kTerminalVt100;
using modem::kTerminalVt52;
using modem_test::GridTerminal;

struct Session {
  std::string bytes;
  std::vector<std::size_t> marks;  // where each screen is complete
};

Session load(const std::string& name) {
  const auto folder = std::filesystem::path(__FILE__).parent_path() / "fixtures";
  Session s;
  std::ifstream data(folder / ("vttest_" + name + ".bin"), std::ios::binary);
  s.bytes.assign(std::istreambuf_iterator<char>(data), {});
  std::ifstream marks(folder / ("vttest_" + name + ".marks"));
  for (std::size_t m; marks >> m;) s.marks.push_back(m);
  EXPECT_FALSE(s.bytes.empty()) << name;
  EXPECT_GE(s.marks.size(), 3u) << name;
  return s;
}

// Replays a session screen by screen.
class Replay {
 public:
  explicit Replay(const std::string& name)
      : session_(load(name)), t_(kTerminalVt100, {true, true}) {}

  GridTerminal& to_screen(std::size_t screen) {
    const std::size_t end = std::min(session_.marks.at(screen), session_.bytes.size());
    t_.feed(std::string_view(session_.bytes).substr(fed_, end - fed_));
    fed_ = end;
    return t_;
  }
  std::size_t screens() const { return session_.marks.size(); }

 private:
  Session session_;
  GridTerminal t_;
  std::size_t fed_ = 0;
};

std::string letters(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

TEST(Vttest, MainMenu) {
  Replay r("movements");
  GridTerminal& t = r.to_screen(1);
  EXPECT_EQ(t.screen.sent, "\x1b[?1;2c") << "the device attributes request at start";
  EXPECT_EQ(t.screen.row_trimmed(2), "         VT100 test program, version 2.7 (20221229)");
  EXPECT_EQ(t.screen.row_trimmed(4), "         Choose test type:");
  EXPECT_EQ(t.screen.row_trimmed(6), "          0. Exit");
  EXPECT_EQ(t.screen.row_trimmed(18), "          12. Modify test-parameters");
  EXPECT_EQ(t.screen.row_trimmed(20), "          Enter choice number (0 - 12):");
  EXPECT_EQ(t.row(), 20);
  EXPECT_EQ(t.col(), 40);
  EXPECT_EQ(t.state.wrap_at_eol, 1) << "vttest turns auto-wrap on";
}

TEST(Vttest, LeadingZeros) {
  Replay r("movements");
  GridTerminal& t = r.to_screen(7);
  EXPECT_EQ(t.screen.row_trimmed(0), "Test of leading zeros in ESC sequences.");
  EXPECT_EQ(t.screen.row_trimmed(3), "This is a correct sentence");
  EXPECT_EQ(t.screen.row_trimmed(19), "Push <RETURN>");
}

TEST(Vttest, WrapAround) {
  Replay r("features");
  GridTerminal& t = r.to_screen(2);
  for (int row = 0; row < 3; ++row) EXPECT_EQ(t.screen.text_at(row), letters('*', 80)) << row;
  // The last '*' wraps at once, so the CR LF after it leaves one empty row
  // before the text (a VT100 holds the wrap until the next character).
  EXPECT_EQ(t.screen.row_trimmed(3), "");
  EXPECT_EQ(t.screen.row_trimmed(4),
            "This should be three identical lines of *'s completely filling");
  EXPECT_EQ(t.screen.row_trimmed(7), "Push <RETURN>");
}

TEST(Vttest, GraphicRenditionLayout) {
  Replay r("features");
  GridTerminal& t = r.to_screen(14);
  EXPECT_EQ(t.screen.row_trimmed(0), "                   Graphic rendition test pattern:");
  EXPECT_EQ(t.screen.text_at(3, 0, 6), "vanilla");
  EXPECT_EQ(t.screen.text_at(3, 39, 42), "bold");
  EXPECT_EQ(t.screen.text_at(17, 44, 72), "bold underline blink negative");
  EXPECT_EQ(t.screen.row_trimmed(22), "Dark background. Push <RETURN>");
}

TEST(Vttest, Vt52Rectangle) {
  Replay r("vt52");
  GridTerminal& t = r.to_screen(2);
  EXPECT_EQ(t.current_terminal, kTerminalVt52) << "switched by ESC [ ? 2 l";
  EXPECT_EQ(t.screen.text_at(0), letters(' ', 9) + letters('*', 61) + letters(' ', 10));
  EXPECT_EQ(t.screen.text_at(23), letters(' ', 9) + letters('*', 61) + letters(' ', 10));
  for (int row = 1; row <= 22; ++row) {
    EXPECT_EQ(t.screen.text_at(row, 0, 10), letters(' ', 9) + "*!") << row;
    EXPECT_EQ(t.screen.text_at(row, 68, 79), "!*" + letters(' ', 10)) << row;
  }
  EXPECT_EQ(t.screen.text_at(9, 11, 67),
            "    The screen should be cleared, and have a centered    ");
  EXPECT_EQ(t.screen.text_at(13, 11, 67), letters(' ', 57)) << "the back-scrolled lines went away";
}

TEST(Vttest, Vt52NormalCharacterSetAndIdentify) {
  Replay r("vt52");
  GridTerminal& t = r.to_screen(3);
  EXPECT_EQ(t.screen.row_trimmed(2),
            "                !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNO");
  EXPECT_EQ(t.screen.row_trimmed(3),
            "               PQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~");
  t.screen.sent.clear();
  r.to_screen(4);
  EXPECT_EQ(t.screen.sent, "\x1bK");
  r.to_screen(5);
  EXPECT_EQ(t.current_terminal, kTerminalVt100) << "back by ESC <";
  EXPECT_EQ(t.screen.row_trimmed(2), "Response was  <27> K");
  EXPECT_EQ(t.screen.attr(2, 13), 0x70) << "ESC [ 7 m";
  EXPECT_EQ(t.screen.attr(2, 12), 0x07);
}

TEST(Vttest, Vt102InsertAndDelete) {
  Replay r("vt102");
  GridTerminal& t = r.to_screen(2);
  for (int row = 0; row < 24; ++row) {
    if (row == 3) continue;  // the prompt
    EXPECT_EQ(t.screen.text_at(row), letters(static_cast<char>('A' + row), 80))
        << "accordion row " << row;
  }
  r.to_screen(4);
  EXPECT_EQ(t.screen.text_at(0, 1), letters('*', 78) + "B") << "insert mode";
  r.to_screen(5);
  EXPECT_EQ(t.screen.text_at(0, 1), "B" + letters(' ', 78)) << "delete character";
  for (std::size_t screen : {6u, 7u}) {
    r.to_screen(screen);
    const int first = static_cast<int>(t.screen.row_trimmed(0).size());
    for (int row = 0; row < 24; ++row) {
      if (row == 3 || row == 4) continue;
      EXPECT_EQ(t.screen.row_trimmed(row), letters(static_cast<char>('A' + row), first - row))
          << "staggered, screen " << screen << " row " << row;
    }
  }
  r.to_screen(8);
  EXPECT_EQ(t.screen.row_trimmed(2), "  A B C D E F G H I J K L M N O P Q R S T U V W X Y Z");
  EXPECT_EQ(t.screen.row_trimmed(5), t.screen.row_trimmed(2)) << "insert character";
}

TEST(Vttest, WholeStreamsStayInsideTheScreen) {
  for (const char* name : {"movements", "features", "vt52", "vt102"}) {
    Replay r(name);
    GridTerminal& t = r.to_screen(r.screens() - 1);
    t.screen.cursor_area = {0, 0, 23, 79};
    r.to_screen(r.screens() - 1);
    EXPECT_EQ(t.screen.outside, 0) << name;
    EXPECT_EQ(t.screen.misuse, 0) << name;
    EXPECT_EQ(t.screen.cursor_outside, 0) << name;
  }
}

}  // namespace
