// The dialed entry's display settings becoming current, and a second
// selection of the same entry keeping what was changed since.
#include <gtest/gtest.h>

#include "ktmodem/dialing/entry_display.h"
#include "tests/ktmodem/online/online_desk.h"

namespace {

using onlinetest::OnlineDesk;

// Calls the selection directly, without keys, and after each step compares the current values,
// gathered from two structures, as one snapshot. The steps build on each other through the
// remembered last entry, so their order matters.
struct Current {
  std::uint16_t screen_mode, terminal, menus_off;
  bool operator==(const Current&) const = default;
};

Current current(OnlineDesk& k) {
  return {k.data().current_screen_mode, k.data().current_terminal, k.online().current_menus_off};
}

TEST(SelectEntryDisplay, AnotherEntryBringsItsOwnSettingsTheSameEntryKeepsTheCurrentOnes) {
  OnlineDesk k;
  settings::ModemSettingsBlock& b = k.block();
  // Entry 2 gets {0, 2, 0} and entry 3 {1, 0, 1}, so moving between them changes all three fields.
  for (int n = 0; n < 4; ++n) {
    b.entry_screen[n] = static_cast<std::uint16_t>(n % 2);
    b.entry_terminal[n] = static_cast<std::uint16_t>(n % 3);
    b.menus_off[n] = static_cast<std::uint16_t>(n == 3);
  }
  EXPECT_EQ(k.online().last_entry, modem::kNoEntry);
  const auto select = [&](int n) { modem::select_entry_display(k.machine(), k.ds(), n); };

  select(2);
  EXPECT_EQ(current(k), (Current{0, 2, 0}));
  EXPECT_EQ(k.online().last_entry, 2);

  // As the display setup would change them.
  k.data().current_terminal = 1;
  // Both edits differ from entry 2's stored 2 and 0, so a reload would show.
  k.online().current_menus_off = 1;
  select(2);
  EXPECT_EQ(current(k), (Current{0, 1, 1})) << "the same entry again keeps the changes";

  select(3);
  EXPECT_EQ(current(k), (Current{1, 0, 1}));
  select(2);
  EXPECT_EQ(current(k), (Current{0, 2, 0})) << "back to entry 2's stored values";
  // From entry 2 just the terminal changes, 2 to 0; index 0 counts as a real entry.
  select(0);
  EXPECT_EQ(current(k), (Current{0, 0, 0}));
  EXPECT_EQ(k.online().last_entry, 0);
}

}  // namespace
