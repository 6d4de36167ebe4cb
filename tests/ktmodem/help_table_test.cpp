// KTMODEM's help table and the pager over it from the main screen.
#include "ktmodem/help_table.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/ktmodem/main_screen_fixture.h"

namespace {

using modemtest::chars;

// The table is a flat run of line pointers in which one nullptr ends a page and two in a row end
// the table, so {"a", nullptr, "b", nullptr, nullptr} gives two pages, {"a"} and {"b"}. A blank
// line inside a page must therefore be an empty string and not a nullptr.
std::vector<std::vector<std::string>> pages() {
  std::vector<std::vector<std::string>> out(1);
  screen::HelpTable table = modem::modem_help();
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i] != nullptr) {
      out.back().push_back(table[i]);
      continue;
    }
    if (i + 1 < table.size() && table[i + 1] == nullptr) break;
    out.emplace_back();
  }
  return out;
}

TEST(HelpTable, ElevenPagesThatFitTheWorkArea) {
  auto p = pages();
  ASSERT_EQ(p.size(), 11u);
  EXPECT_EQ(screen::help_page_count(modem::modem_help()), 11);
  for (std::size_t n = 0; n < p.size(); ++n) {
    EXPECT_LE(p[n].size(), 6u) << n;
    for (const auto& line : p[n]) EXPECT_LE(line.size(), 70u) << "page " << n << ": " << line;
  }
  EXPECT_EQ(p[0][2], "  ESC    Exit                    CTRL \x1A/\x1B      Move window");
  EXPECT_EQ(p[8][2], "cursor then press \"m\" to start selecting text and \"m\" to end");
  EXPECT_EQ(p[4][0], "                 DIAL NEW NUMBER");
  EXPECT_EQ(p[10][0], "                 DISPLAY PARAMETERS");
}

// The page shown in the small window at position 0, as lines.
bool shows_page(const desk::Desk& d, const std::vector<std::string>& page) {
  for (int r = 0; r < 6; ++r) {
    std::string want = r < static_cast<int>(page.size()) ? page[r] : "";
    // Padding to the full 70 columns, and checking all six rows even for a shorter page, makes
    // leftovers of the page shown before count as a mismatch.
    want.resize(70, ' ');
    if (chars(d, 3 + r, 2, 70) != want) return false;
  }
  return true;
}

TEST(HelpTable, FromF8SetdPageTenThenZeroToNine) {
  desk::Desk d;
  d.type("ktmodem\r");
  d.press("ALT-M");
  // From the first menu item, one step back wraps round to the last, whose help starts at page 10.
  // The pager then wraps too, from 10 to 0, and ends at 9, the page before its start.
  d.press("KP-");
  d.press("F1");
  auto p = pages();
  EXPECT_TRUE(shows_page(d, p[10]));
  EXPECT_EQ(chars(d, 10, 2, 30), "Any key for more, ESC to exit.");
  for (int n = 0; n <= 9; ++n) {
    d.press("SPACE");
    EXPECT_TRUE(shows_page(d, p[n])) << "page " << n;
    EXPECT_EQ(chars(d, 10, 2, 30),
              n == 9 ? "End of Help.  Any key to exit." : "Any key for more, ESC to exit.")
        << n;
  }
  d.press("SPACE");
  EXPECT_EQ(chars(d, 1, 2, 8), "  MODEM ");
  EXPECT_EQ(chars(d, 3, 5, 4), "NAME");
  EXPECT_EQ(chars(d, 10, 2, 30), "F1 for Help.  ESC to Exit.    ");
}

TEST(HelpTable, StartPagesByMenuItem) {
  const int expected[] = {0, 4, 3, 3, 3, 5, 9, 10};
  auto p = pages();
  desk::Desk d;
  d.type("ktmodem\r");
  d.press("ALT-M");
  for (int item = 0; item < 8; ++item) {
    EXPECT_EQ(modem::main_menu_help_page(static_cast<std::uint16_t>(item)), expected[item]);
    d.press("F1");
    EXPECT_TRUE(shows_page(d, p[expected[item]])) << item;
    // Esc has to close the pager before KP+ can move the menu, which keeps the selected item in
    // step with the loop's index.
    d.press("ESC");
    d.press("KP+");
  }
  // F2 NEW's page is the new-number entry's.
  EXPECT_EQ(p[modem::kHelpNewNumberPage][0], "                 DIAL NEW NUMBER");
}

}  // namespace
