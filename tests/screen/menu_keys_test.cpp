// The keys every pop-up screen shares: numpad + and - give the screen its
// highlight step, CTRL-arrows move the window round its places (the cursor put
// back where asked), CTRL-C switches its colours; any other key is the screen's.
#include "screen/menu_keys.h"

#include <gtest/gtest.h>

#include <vector>

#include "screen/window_ops.h"
#include "tests/screen/toolkit_fixture.h"

namespace {

using toolkit::Toolkit;

TEST(MenuKeys, EachSharedKeyDoesItsPartAndOthersAreLeftToTheScreen) {
  Toolkit t;
  t.start();
  std::vector<int> steps;
  std::vector<bool> taken;
  std::vector<std::uint16_t> positions;
  std::uint16_t text_before = 0, text_after = 0;
  t.pop_up([&](const screen::Window& w) {
    screen::open_window(w);
    const auto select = [&](int step) { steps.push_back(step); };
    // KP+ 4E2Bh, KP- 4A2Dh, CTRL-RIGHT 7400h, CTRL-LEFT 7300h, F1 3B00h, 'c' 2E63h.
    for (std::uint16_t key : {0x4E2B, 0x4A2D, 0x7400, 0x7400, 0x7300, 0x3B00, 0x2E63}) {
      taken.push_back(screen::take_menu_key(w, key, select, screen::WindowCursor{10, 2}));
      positions.push_back(t.data().window_position);
    }
    text_before = w.text_attribute();
    taken.push_back(screen::take_menu_key(w, 0x2E03, select));  // CTRL-C
    text_after = w.text_attribute();
    screen::close_window(w);
  });
  EXPECT_EQ(steps, (std::vector<int>{1, -1}));
  EXPECT_EQ(taken, (std::vector<bool>{true, true, true, true, true, false, false, true}));
  EXPECT_EQ(positions, (std::vector<std::uint16_t>{0, 0, 1, 2, 1, 1, 1}));
  EXPECT_NE(text_after, text_before) << "CTRL-C switched the colours";
  EXPECT_TRUE(screen::is_menu_key(0x2E03));
  EXPECT_FALSE(screen::is_menu_key(0x1C0D));
}

}  // namespace
