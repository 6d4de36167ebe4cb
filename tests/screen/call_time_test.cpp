// The call time: its text, where it stands, and when it is redrawn.
#include "screen/call_time.h"

#include <gtest/gtest.h>

#include "screen/window_ops.h"
#include "tests/screen/toolkit_fixture.h"

namespace {

using toolkit::Toolkit;

TEST(CallTime, Text) {
  const std::pair<std::int32_t, std::string_view> cases[] = {
      {0, "00:00"},        {9, "00:09"},        {59, "00:59"},      {60, "01:00"},
      {754, "12:34"},      {3599, "59:59"},     {3600, "01:00:00"}, {3661, "01:01:01"},
      {86399, "23:59:59"}, {36000, "10:00:00"},
  };
  for (auto [elapsed, text] : cases) {
    std::array<char, 8> buffer;
    EXPECT_EQ(screen::call_time_text(elapsed, buffer), text) << elapsed;
  }
}

TEST(CallTime, ShownOnTheStatusLineOnlyWhenItChanges) {
  for (const screen::WindowGeometry* g : {&screen::modem_geometry, &screen::voice_geometry}) {
    Toolkit t(*g);
    t.start();
    // The same index picks the origin below, so both must change together for the expected row and
    // column to hold.
    t.data().window_position = 1;
    const screen::WindowOrigin o = g->origins[1];
    const int row = o.row + 10;
    const int column = o.column + g->call_time_column;
    pc::le32 call_start = 1000;
    // All ones differs from the elapsed times used here, so the first call always draws.
    pc::le32 shown = 0xFFFFFFFF;
    t.pop_up([&](const screen::Window& w) {
      screen::open_window(w);
      screen::show_call_time(w, call_start, shown, 1000 + 75);
      EXPECT_EQ(t.chars(row, column, 5), "01:15");
      EXPECT_EQ(t.desk.cell(row, column).attribute, 0x07);
      EXPECT_EQ(static_cast<std::uint32_t>(shown), 75u);
      // The same second again: nothing is written.
      screen::write_text(w, "xxxxx", row, column, 0);
      // 1075 - 1000 is 75 again, equal to the value in shown, so the marker text must survive.
      screen::show_call_time(w, call_start, shown, 1000 + 75);
      EXPECT_EQ(t.chars(row, column, 5), "xxxxx");
      // 3662 seconds are 1 hour, 1 minute and 2 seconds, so the text grows from five characters to
      // eight.
      screen::show_call_time(w, call_start, shown, 1000 + 3600 + 62);
      EXPECT_EQ(t.chars(row, column, 8), "01:01:02");
      // The clock went back at midnight: the count starts again.
      screen::show_call_time(w, call_start, shown, 20);
      // The time 20 lies below the start of 1000, so the call moves the start itself to 20 and
      // draws an elapsed time of 0.
      EXPECT_EQ(static_cast<std::uint32_t>(call_start), 20u);
      EXPECT_EQ(static_cast<std::uint32_t>(shown), 0u);
      EXPECT_EQ(t.chars(row, column, 5), "00:00");
      screen::close_window(w);
    });
  }
}

TEST(CallTime, FullScreenViewUsesTheBottomRow) {
  Toolkit t;
  t.start();
  t.data().full_screen = 1;
  pc::le32 call_start = 0;
  pc::le32 shown = 0xFFFFFFFF;
  t.pop_up([&](const screen::Window& w) {
    screen::open_window(w);
    screen::show_call_time(w, call_start, shown, 0);
    EXPECT_EQ(t.chars(24, 61, 5), "00:00") << "elapsed 0 differs from the initial -1";
    screen::close_window(w);
  });
}

}  // namespace
