// Menus in both views and geometries, and the help pager's walk through a
// table from any start page.
#include <gtest/gtest.h>

#include "screen/menu.h"
#include "screen/window_ops.h"
#include "tests/screen/toolkit_fixture.h"

namespace {

using toolkit::Toolkit;

constexpr std::string_view kEight[] = {"F1HELP", "F2 NEW", "F3DIAL", "F4DIAL",
                                       "F5DIAL", "F6ONLN", "F7SETC", "F8SETD"};

// Items stand one per row, from three rows below the window's origin. An unselected item has its
// two key characters in 0x70 and the other four in 0x07; the selected one has these exchanged.
// Index 3 is selected, counted from 0, so that is F4DIAL.
TEST(Menu, ItemsInTheMenuColumnWithTheSelectedOneInverted) {
  struct Case {
    const screen::WindowGeometry* g;
    std::uint16_t position;
    int count;
  };
  for (const Case& c : {Case{&screen::modem_geometry, 1, 8}, Case{&screen::voice_geometry, 1, 6}}) {
    Toolkit t(*c.g);
    t.start();
    t.data().window_position = c.position;
    t.pop_up([&](const screen::Window& w) {
      screen::open_window(w);
      screen::draw_menu(w, std::span(kEight).first(static_cast<std::size_t>(c.count)), 3);
      const screen::WindowOrigin o = c.g->origins[c.position];
      for (int i = 0; i < c.count; ++i) {
        const int row = o.row + 3 + i;
        const int label = o.column + c.g->menu_column;
        EXPECT_EQ(t.chars(row, label, 6), kEight[i]);
        const bool selected = i == 3;
        EXPECT_EQ(t.desk.cell(row, label).attribute, selected ? 0x07 : 0x70) << i;
        EXPECT_EQ(t.desk.cell(row, label + 1).attribute, selected ? 0x07 : 0x70) << i;
        EXPECT_EQ(t.desk.cell(row, label + 2).attribute, selected ? 0x70 : 0x07) << i;
        EXPECT_EQ(t.desk.cell(row, label + 5).attribute, selected ? 0x70 : 0x07) << i;
      }
      screen::close_window(w);
    });
  }
}

TEST(Menu, EightItemsOnTheFullScreenMenuLineFillColumnsZeroTo75) {
  Toolkit t;
  t.start();
  t.data().full_screen = 1;
  t.pop_up([&](const screen::Window& w) {
    screen::open_window(w);
    screen::draw_menu(w, kEight, 0);
    std::string line = t.chars(23, 0, 80);
    std::string expected;
    for (int i = 0; i < 8; ++i)
      expected += std::string(kEight[i]) + (i < 7 ? std::string(4, '\0') : "");
    expected += std::string(4, '\0');
    EXPECT_EQ(line, expected);
    EXPECT_EQ(t.desk.cell(23, 0).attribute, 0x07) << "F1 selected";
    EXPECT_EQ(t.desk.cell(23, 2).attribute, 0x70);
    EXPECT_EQ(t.desk.cell(23, 70).attribute, 0x70);
    EXPECT_EQ(t.desk.cell(23, 75).attribute, 0x07);
    EXPECT_EQ(t.desk.cell(23, 76).attribute, 0x07) << "untouched full image";
    screen::close_window(w);
  });
}

// Three pages of one, two and one lines; and a table of a single page.
constexpr const char* kThreePages[] = {"page zero", nullptr,    "page one a", "page one b",
                                       nullptr,     "page two", nullptr,      nullptr};
// A null ends a page, and a second null right behind it ends the table.
constexpr const char* kOnePage[] = {"the only page", nullptr, nullptr};

struct Pager {
  Toolkit t;
  bool done = false;
  std::vector<std::uint8_t> before_help, after_help;

  void run(screen::HelpTable table, int start, bool full = false) {
    t.start();
    t.data().full_screen = full ? 1 : 0;
    t.pop_up([this, table, start](const screen::Window& w) {
      screen::open_window(w);
      screen::set_title(w, " MAIN ");
      screen::window_text(w, "underneath", 0, 1);
      screen::set_status(w, "main status");
      before_help = t.video();
      screen::show_help(w, table, start);
      after_help = t.video();
      done = true;
      screen::close_window(w);
    });
  }
  // Work-area row r from column 1 of the small window at position 0.
  std::string work(int r, int n = 12) { return t.chars(3 + r, 2, n); }
  std::string status(int n = 30) { return t.chars(10, 2, n); }
  // Characters the screen showed when the pager had finished.
  std::string after(int row, int column, int n) {
    std::string out;
    for (int c = column; c < column + n; ++c)
      out.push_back(static_cast<char>(after_help[(row * 80 + c) * 2]));
    return out;
  }
};

// The order is page 2, 0, 1. Each key moves on one page and wraps at the end of the table; the
// page just before the start page carries the end text, and the next key leaves the pager.
TEST(HelpPager, StartingAtTheLastPageOfSeveralWrapsAndEndsBeforeIt) {
  Pager p;
  p.run(kThreePages, 2);
  EXPECT_EQ(p.t.chars(1, 2, 6), "  HELP");
  EXPECT_EQ(p.work(0, 8), "page two");
  EXPECT_EQ(p.status(), screen::kHelpMoreText);
  EXPECT_EQ(p.t.desk.cursor(), std::make_pair(10, 2));
  p.t.desk.press("A");
  EXPECT_EQ(p.work(0, 9), "page zero");
  EXPECT_EQ(p.status(), screen::kHelpMoreText);
  p.t.desk.press("SPACE");
  EXPECT_EQ(p.work(0, 10), "page one a");
  EXPECT_EQ(p.work(1, 10), "page one b");
  EXPECT_EQ(p.status(), screen::kHelpEndText);
  EXPECT_FALSE(p.done);
  p.t.desk.press("ENTER");
  ASSERT_TRUE(p.done);
  EXPECT_EQ(p.after(3, 1, 11), " underneath") << "the work area comes back";
  EXPECT_EQ(p.after(1, 2, 6), std::string(6, ' ')) << "title and status are left clear";
  EXPECT_EQ(p.after(10, 2, 11), std::string(11, ' '));
}

// Page one has two lines and page two only one, so without clearing, "page one b" would still
// stand in the second row.
TEST(HelpPager, EachPageStartsOnAClearWorkArea) {
  Pager p;
  p.run(kThreePages, 1);
  EXPECT_EQ(p.work(1, 10), "page one b");
  p.t.desk.press("A");
  EXPECT_EQ(p.work(0, 8), "page two");
  EXPECT_EQ(p.work(1, 10), std::string(10, ' '));
  p.t.desk.press("A");
  EXPECT_EQ(p.work(0, 9), "page zero");
  EXPECT_EQ(p.status(), screen::kHelpEndText);
  p.t.desk.press("A");
  EXPECT_TRUE(p.done);
}

// With one page the start page is also the last, so the first key already ends the pager.
TEST(HelpPager, ASinglePageCarriesTheEndTextAtOnce) {
  Pager p;
  p.run(kOnePage, 0);
  EXPECT_EQ(p.work(0, 13), "the only page");
  EXPECT_EQ(p.status(), screen::kHelpEndText);
  p.t.desk.press("A");
  EXPECT_TRUE(p.done);
}

TEST(HelpPager, EscOnTheFirstPageGivesBackTheFullScreenView) {
  Pager p;
  p.run(kThreePages, 0, true);
  // The pager shows in the small window over the application.
  EXPECT_EQ(p.work(0, 9), "page zero");
  // 0xC9 is the double-line upper left corner, which shows the small window's frame at the top
  // left of the screen.
  EXPECT_EQ(p.t.desk.cell(0, 0).character, 0xC9);
  p.t.desk.press("ESC");
  ASSERT_TRUE(p.done);
  // Here the whole screen must match, title and status rows included, unlike in the small window.
  EXPECT_EQ(p.after_help, p.before_help);
  EXPECT_EQ(p.t.data().full_screen, 1);
}

TEST(HelpPager, EscInTheSmallWindowRestoresItExactlyButTitleAndStatus) {
  Pager p;
  p.t.fill_random(21);
  p.run(kThreePages, 1);
  p.t.desk.press("ESC");
  ASSERT_TRUE(p.done);
  // Steps one cell at a time. A row is 160 bytes, so offset 1764 is row 11, column 2.
  for (std::size_t i = 0; i < 4000; i += 2) {
    const int row = static_cast<int>(i / 160);
    const int column = static_cast<int>(i % 160) / 2;
    // The pager leaves the title and status fields clear instead of restoring them, so exactly
    // these cells are left out of the comparison.
    const bool title = row == 1 && column >= 1 && column <= 10;
    const bool status = row == 10 && column >= 1 && column <= 71;
    if (title || status) continue;
    ASSERT_EQ(p.after_help[i], p.before_help[i]) << row << "," << column;
    ASSERT_EQ(p.after_help[i + 1], p.before_help[i + 1]) << row << "," << column;
  }
}

TEST(HelpPager, TheVoiceWindowHasItsOwnTitle) {
  // Only the toolkit is given; the other members keep their defaults.
  Pager p{Toolkit(screen::voice_geometry)};
  p.run(kOnePage, 0);
  // This window lies twelve rows lower: title in row 13 instead of 1, work area from 15 instead of
  // 3, status in 22 instead of 10. Its title also has three leading blanks, not two.
  EXPECT_EQ(p.t.chars(13, 2, 7), "   HELP");
  EXPECT_EQ(p.t.chars(15, 2, 13), "the only page");
  EXPECT_EQ(p.t.chars(22, 2, 30), screen::kHelpEndText);
  p.t.desk.press("ESC");
  EXPECT_TRUE(p.done);
}

TEST(HelpPager, PageCount) {
  EXPECT_EQ(screen::help_page_count(kThreePages), 3);
  EXPECT_EQ(screen::help_page_count(kOnePage), 1);
}

}  // namespace
