// Windows over the application's screen: every cell comes back, in either
// view, at every position and in either program's geometry; the views, the
// move and the colour switch keep what the window shows.
#include <gtest/gtest.h>

#include "screen/colour.h"
#include "screen/menu.h"
#include "screen/window_ops.h"
#include "tests/screen/toolkit_fixture.h"

namespace {

using toolkit::Toolkit;

// Draws into every area of the window, the way a screen does.
void fill_window(const screen::Window& w) {
  // The title starts in window column 2, so its leading blank puts the T in column 3, where the
  // tests look for it.
  screen::set_title(w, " TITLE ");
  // Each line starts one column further right than the last. Work row 0 is screen row top + 3 and
  // work column 0 is left + 1, so row 1 begins at top + 4, left + 2.
  for (int r = 0; r < screen::kWorkRows; ++r) screen::window_text(w, "work text", r, r);
  screen::set_status(w, "Status line.");
  static constexpr std::string_view items[] = {"F1HELP", "F2 NEW", "F3DIAL",
                                               "F4DIAL", "F5DIAL", "F6 NEW"};
  // Item 2, counted from 0, is F3DIAL. Its row is 3 + 2 = 5 below the window's top, which the
  // colour test relies on.
  screen::draw_menu(w, items, 2);
  // Unlike the work text, the cursor is given from the window's own corner, so 10, 2 lands on top
  // + 10, left + 2, the start of the status text.
  screen::window_cursor(w, 10, 2);
}

// Each position gets a fresh machine and a different random screen, so that nothing left by one
// pop-up can hide a cell lost by the next.
TEST(Window, OpenAndCloseGiveBackEveryCellAtEveryPosition) {
  for (const screen::WindowGeometry* g : {&screen::modem_geometry, &screen::voice_geometry}) {
    for (std::uint16_t position = 0; position < 4; ++position) {
      Toolkit t(*g);
      t.start();
      t.fill_random(position + 1);
      t.put_cursor(7, 33);
      t.data().window_position = position;
      const auto before = t.video();
      // These 30 bytes, 0449h to 0466h, are the BIOS video data, from the mode through the cursor
      // positions to the palette byte. The window must leave them as it found them, along with the
      // picture.
      std::vector<std::uint8_t> bios_before(0x66 - 0x49 + 1), bios_after(bios_before.size());
      t.desk.machine().memory().read_block(0x449, bios_before.data(), bios_before.size());
      // Copies are needed because drawing and closing work on the images inside the resident data
      // itself.
      const std::vector<std::uint8_t> tab(t.data().tab_image.begin(), t.data().tab_image.end());
      const std::vector<std::uint8_t> frame(t.data().window_image.begin(),
                                            t.data().window_image.end());
      std::vector<std::uint8_t> during;
      t.pop_up([&](const screen::Window& w) {
        screen::open_window(w);
        fill_window(w);
        during = t.video();
        screen::close_window(w);
      });
      EXPECT_EQ(t.video(), before) << "position " << position << " width " << int(g->width);
      t.desk.machine().memory().read_block(0x449, bios_after.data(), bios_after.size());
      EXPECT_EQ(bios_after, bios_before);
      // Without this check a window that never drew anything would pass the comparisons above.
      EXPECT_NE(during, before);
      // fill_window had moved the cursor into the window, so 7, 33 shows that closing brings the
      // application's cursor back.
      EXPECT_EQ(t.desk.cursor(), std::make_pair(7, 33));
      // The images keep an empty frame for the next pop-up (the voice tab's
      // title cells come back as blanks).
      if (g == &screen::modem_geometry) {
        // The first 48 bytes are compared, although the fixture's array has 64. The frame's 1600
        // bytes are ten rows of 80 cells at two bytes each.
        EXPECT_TRUE(std::equal(tab.begin(), tab.begin() + 48, t.data().tab_image.begin()));
        EXPECT_TRUE(std::equal(frame.begin(), frame.begin() + 1600, t.data().window_image.begin()));
      }
    }
  }
}

// The modem window steps down the screen four rows at a time, and at position 3 its last row is 12
// + 11 = 23. The voice window goes round the four corners, starting at the bottom left.
TEST(Window, TheWindowStandsWhereItsPositionSays) {
  struct Case {
    const screen::WindowGeometry* g;
    std::uint16_t position;
    int top, left;
  };
  const Case cases[] = {{&screen::modem_geometry, 0, 0, 0},  {&screen::modem_geometry, 1, 4, 0},
                        {&screen::modem_geometry, 2, 8, 0},  {&screen::modem_geometry, 3, 12, 0},
                        {&screen::voice_geometry, 0, 12, 0}, {&screen::voice_geometry, 1, 12, 40},
                        {&screen::voice_geometry, 2, 0, 40}, {&screen::voice_geometry, 3, 0, 0}};
  for (const Case& c : cases) {
    Toolkit t(*c.g);
    t.start();
    t.data().window_position = c.position;
    t.pop_up([&](const screen::Window& w) {
      screen::open_window(w);
      fill_window(w);
      // Corners of tab and frame, title and status from their text columns.
      EXPECT_EQ(t.desk.cell(c.top, c.left).character, 0xC9);
      // C9h, BBh, C8h, BCh and BAh are the double-line corners and the vertical line of the PC
      // character set. The top right corner belongs to the tab, which has its own width, and the
      // bottom right one to the frame.
      EXPECT_EQ(t.desk.cell(c.top, c.left + c.g->tab_width - 1).character, 0xBB);
      EXPECT_EQ(t.desk.cell(c.top + 11, c.left).character, 0xC8);
      EXPECT_EQ(t.desk.cell(c.top + 11, c.left + c.g->width - 1).character, 0xBC);
      EXPECT_EQ(t.desk.cell(c.top + 1, c.left + 1).character, 0x00)
          << "the first title cell is reset";
      EXPECT_EQ(t.desk.cell(c.top + 1, c.left + 3).character, 'T');
      EXPECT_EQ(t.desk.cell(c.top + 10, c.left + 2).character, 'S');
      EXPECT_EQ(t.desk.cell(c.top + 3, c.left + 1).character, 'w');
      EXPECT_EQ(t.desk.cell(c.top + 4, c.left + 2).character, 'w');
      EXPECT_EQ(t.desk.cell(c.top + 3, c.left + c.g->menu_column).character, 'F');
      EXPECT_EQ(t.desk.cursor(), std::make_pair(c.top + 10, c.left + 2));
      // The area clears end at the frame's lines.
      screen::clear_work_area(w);
      screen::clear_menu_column(w);
      EXPECT_EQ(t.desk.cell(c.top + 3, c.left + 1).character, ' ');
      EXPECT_EQ(t.desk.cell(c.top + 3, c.left + c.g->menu_column).character, ' ');
      EXPECT_EQ(t.desk.cell(c.top + 3, c.left).character, 0xBA);
      // The work area starts at left + 1 and is work_width cells wide, so this is the line
      // dividing it from the menu. A clear one cell too long would erase it.
      EXPECT_EQ(t.desk.cell(c.top + 8, c.left + c.g->work_width + 1).character, 0xBA);
      EXPECT_EQ(t.desk.cell(c.top + 8, c.left + c.g->width - 1).character, 0xBA);
      screen::close_window(w);
    });
  }
}

// The steps visit positions 1, 2, 3 and 0, so the last move also tests the way back to the
// starting place.
TEST(Window, MovingThroughAllPositionsKeepsContentsAndTheScreen) {
  for (const screen::WindowGeometry* g : {&screen::modem_geometry, &screen::voice_geometry}) {
    Toolkit t(*g);
    t.start();
    t.fill_random(7);
    const auto before = t.video();
    t.pop_up([&](const screen::Window& w) {
      screen::open_window(w);
      screen::set_title(w, " MODEM ");
      screen::window_text(w, "kept", 2, 5);
      for (std::uint16_t step = 1; step <= 4; ++step) {
        const std::uint16_t position = step % 4;
        screen::move_window(w, position);
        const screen::WindowOrigin o = g->origins[position];
        EXPECT_EQ(t.data().window_position, position);
        EXPECT_EQ(t.desk.cell(o.row + 1, o.column + 3).character, 'M') << "title at " << position;
        EXPECT_EQ(t.desk.cell(o.row + 1, o.column + 7).character, 'M');
        // Work row 2, column 5 is 2 + 3 = 5 rows and 5 + 1 = 6 columns from the window's origin.
        EXPECT_EQ(t.desk.cell(o.row + 5, o.column + 6).character, 'k');
        // Outside the window the application's cells stand.
        const auto now = t.video();
        // The window is not a rectangle: two rows as wide as the tab stand on ten rows of full
        // width. The cells beside the tab therefore still belong to the application. A failed
        // ASSERT here leaves the pop-up's lambda, not the test, and skips close_window.
        for (int r = 0; r < 25; ++r) {
          for (int col = 0; col < 80; ++col) {
            bool in_tab =
                r >= o.row && r <= o.row + 1 && col >= o.column && col < o.column + g->tab_width;
            bool in_frame =
                r >= o.row + 2 && r <= o.row + 11 && col >= o.column && col < o.column + g->width;
            if (in_tab || in_frame) continue;
            ASSERT_EQ(now[(r * 80 + col) * 2], before[(r * 80 + col) * 2]) << r << "," << col;
            ASSERT_EQ(now[(r * 80 + col) * 2 + 1], before[(r * 80 + col) * 2 + 1])
                << r << "," << col;
          }
        }
      }
      screen::close_window(w);
    });
    EXPECT_EQ(t.video(), before);
  }
}

TEST(Window, TheFullScreenViewAndTheSwitchBetweenViews) {
  Toolkit t;
  t.start();
  t.fill_random(11);
  const auto before = t.video();
  t.data().full_screen = 1;
  t.pop_up([&](const screen::Window& w) {
    // The fixture fills the second half of full_image with 07h and leaves the first half zero. The
    // picture below follows from an image that keeps all characters first and then all attributes.
    screen::open_window(w);
    // The stored full image: characters 0, attributes 07h.
    EXPECT_EQ(t.desk.cell(12, 40).character, 0);
    EXPECT_EQ(t.desk.cell(12, 40).attribute, 0x07);
    // In this view work coordinates are screen coordinates, without the small window's offset of
    // three rows and one column.
    screen::window_text(w, "top left", 0, 0);
    screen::window_text(w, "row 20", 20, 3);
    screen::set_status(w, "full status");
    screen::set_title(w, "no title here");
    // Column 11 is the cell right behind the eleven characters of "full status".
    screen::window_cursor(w, 24, 11);
    EXPECT_EQ(t.desk.row(0).substr(0, 8), "top left");
    EXPECT_EQ(t.desk.row(20).substr(3, 6), "row 20");
    EXPECT_EQ(t.desk.row(24).substr(0, 11), "full status");
    EXPECT_EQ(t.desk.cell(24, 0).attribute, 0x70) << "the full-screen status line is highlighted";
    EXPECT_EQ(t.desk.cursor(), std::make_pair(24, 11));
    const auto full = t.video();

    // The view is changed in two steps: the flag is set first, then the matching call redraws the
    // screen.
    w.set_full_screen(false);
    screen::show_small_window(w);
    screen::set_title(w, " SMALL ");
    EXPECT_EQ(t.desk.cell(1, 3).character, 'S');
    const auto small = t.video();
    // At position 0 the window covers rows 0 to 11, so from byte 12 * 160 = 1920 on, the
    // application's own cells must be back.
    for (int i = 12 * 160; i < 4000; ++i)
      ASSERT_EQ(small[i], before[i]) << "below the window at byte " << i;

    w.set_full_screen(true);
    screen::show_full_screen(w);
    // The full view must return with its text, status and attributes, untouched by the title set
    // in the small view meanwhile.
    EXPECT_EQ(t.video(), full);
    screen::close_window(w);
    EXPECT_EQ(t.video(), before);
    // The small window still holds its title for the next view change.
    w.set_full_screen(false);
    // The close before this ran in the full-screen view, and the title set in the small view
    // outlived it. The first test closes in the small view, and there the tab image ends up empty.
    screen::open_window(w);
    EXPECT_EQ(t.desk.cell(1, 3).character, 'S');
    screen::close_window(w);
  });
  EXPECT_EQ(t.video(), before);
}

// Switches alternate between a colour pair and monochrome, and the scheme number moves on when a
// colour pair comes in. From scheme 2 the first switch gives 0Bh/30h and scheme 3, the second
// returns to 07h/70h with the scheme still 3, and the third gives 0Ah/20h and scheme 4.
TEST(Window, FourColourSwitchesFromMonochrome) {
  Toolkit t;
  t.start();
  struct Step {
    int text, highlight, scheme;
  };
  const Step steps[] = {{0x0B, 0x30, 3}, {0x07, 0x70, 3}, {0x0A, 0x20, 4}, {0x07, 0x70, 4}};
  t.pop_up([&](const screen::Window& w) {
    screen::open_window(w);
    fill_window(w);
    for (const Step& s : steps) {
      screen::switch_colour(w);
      EXPECT_EQ(t.data().text_attribute, s.text);
      EXPECT_EQ(t.data().highlight_attribute, s.highlight);
      EXPECT_EQ(t.data().colour_scheme, s.scheme);
      // Frame, title and status in the text attribute; the menu's labels and
      // the selected item's name in the highlight attribute.
      EXPECT_EQ(t.desk.cell(0, 0).attribute, s.text);
      EXPECT_EQ(t.desk.cell(11, 40).attribute, s.text);
      EXPECT_EQ(t.desk.cell(1, 3).attribute, s.text);
      EXPECT_EQ(t.desk.cell(3, 73).attribute, s.highlight);
      // The selected item is drawn the other way round from its neighbours: its label in column 73
      // takes the text attribute and its name from column 75 the highlight.
      EXPECT_EQ(t.desk.cell(5, 73).attribute, s.text);
      EXPECT_EQ(t.desk.cell(5, 75).attribute, s.highlight);
      EXPECT_EQ(t.desk.cell(3, 1).character, 'w') << "characters stay";
    }
    screen::close_window(w);
  });
}

TEST(Window, ColourSwitchInTheFullScreenViewConvertsTheFullImage) {
  Toolkit t(screen::voice_geometry);
  t.start();
  // KTVOICE starts from scheme 5, so its first switch gives pair 0.
  t.data().colour_scheme = 5;
  t.pop_up([&](const screen::Window& w) {
    screen::open_window(w);
    screen::switch_colour(w);
    // colour_text still held 0Bh from the fixture, so 0Eh shows that the pair is chosen by the
    // scheme number.
    EXPECT_EQ(t.data().text_attribute, 0x0E);
    EXPECT_EQ(t.data().highlight_attribute, 0x60);
    // Row 12, column 0 is the tab's corner at the voice window's position 0.
    EXPECT_EQ(t.desk.cell(12, 0).attribute, 0x0E);
    screen::close_window(w);
  });

  Toolkit full;
  full.start();
  full.data().full_screen = 1;
  full.pop_up([&](const screen::Window& w) {
    screen::open_window(w);
    screen::set_status(w, "status");
    screen::switch_colour(w);
    // This cell was never written to, so its attribute shows that the whole image is converted.
    // The status line in row 24 goes from 70h to 30h.
    EXPECT_EQ(full.desk.cell(5, 5).attribute, 0x0B);
    EXPECT_EQ(full.desk.cell(24, 0).attribute, 0x30);
    screen::close_window(w);
  });
}

TEST(Window, WorkAreaSaveReadAndHighlights) {
  Toolkit t;
  t.start();
  t.pop_up([&](const screen::Window& w) {
    screen::open_window(w);
    screen::window_text(w, "abc", 1, 0);
    const auto shown = t.video();
    // The call exchanges the work area with the content image, so a second call undoes the first.
    // An odd number of calls would leave the text off the screen.
    screen::save_work_area(w);
    EXPECT_EQ(t.desk.cell(4, 1).character, 0) << "the empty content image stands in";
    screen::save_work_area(w);
    EXPECT_EQ(t.video(), shown);
    EXPECT_EQ(screen::window_read_char(w, 1, 1), 'b');

    screen::toggle_cell_highlight(w, 1, 2);
    EXPECT_EQ(t.desk.cell(4, 3).attribute, 0x70);
    // Toggling twice must give back 07h, and the cell beside it must keep its highlight until the
    // reset.
    screen::toggle_cell_highlight(w, 1, 1);
    screen::toggle_cell_highlight(w, 1, 1);
    EXPECT_EQ(t.desk.cell(4, 2).attribute, 0x07);
    // Work column 70 is screen column 71, far to the right, so the reset is tested across the row
    // and not just near the text.
    screen::toggle_cell_highlight(w, 0, 70);
    screen::reset_work_area_attributes(w);
    EXPECT_EQ(t.desk.cell(4, 3).attribute, 0x07);
    EXPECT_EQ(t.desk.cell(3, 71).attribute, 0x07);
    EXPECT_EQ(t.desk.cell(4, 3).character, 'c');
    screen::close_window(w);
  });

  Toolkit full;
  full.start();
  full.data().full_screen = 1;
  full.pop_up([&](const screen::Window& w) {
    screen::open_window(w);
    // Row 22 is the last work row of this view. The toggle also reaches row 23, but the reset must
    // stop before it.
    screen::toggle_cell_highlight(w, 22, 79);
    screen::toggle_cell_highlight(w, 23, 0);
    EXPECT_EQ(full.desk.cell(22, 79).attribute, 0x70);
    screen::reset_work_area_attributes(w);
    EXPECT_EQ(full.desk.cell(22, 79).attribute, 0x07);
    EXPECT_EQ(full.desk.cell(23, 0).attribute, 0x70) << "the menu line is not part of it";
    screen::close_window(w);
  });
}

}  // namespace
