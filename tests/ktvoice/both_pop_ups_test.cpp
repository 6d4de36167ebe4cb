// KTMODEM and KTVOICE resident together: each pop-up opens over the other's,
// and closing them in turn gives every cell back.
#include <gtest/gtest.h>

#include "tests/support/desk.h"

namespace {

struct Order {
  const char* first;
  const char* second;
  const char* first_title;  // what shows that a pop-up is open
  const char* second_title;
};

bool shows(const desk::Desk& d, const std::string& text) {
  return d.screen().find(text) != std::string::npos;
}

TEST(BothPopUps, EachOpensOverTheOtherAndClosingInTurnGivesEveryCellBack) {
  const Order orders[] = {
      {"ALT-M", "ALT-V", "NAME       PHONE NUMBER", "PBX LDS"},
      {"ALT-V", "ALT-M", "PBX LDS", "NAME       PHONE NUMBER"},
  };
  for (const Order& o : orders) {
    desk::Desk d;
    d.type("ktmodem\r");
    // KTVOICE at the top, over KTMODEM's window.
    d.type("ktvoice l=b\r");
    d.type("cls\r");
    d.type("dir");
    const std::string application = d.screen();
    d.press(o.first);
    ASSERT_TRUE(shows(d, o.first_title)) << o.first;
    const std::string first = d.screen();
    d.press(o.second);
    ASSERT_TRUE(shows(d, o.second_title)) << o.first << " then " << o.second << "\n" << d.screen();
    EXPECT_NE(d.screen(), first);
    d.press("ESC");
    EXPECT_EQ(d.screen(), first) << o.second << " closed";
    d.press("ESC");
    EXPECT_EQ(d.screen(), application) << o.first << " closed";
    d.type("\r");
    EXPECT_TRUE(shows(d, "KTVOICE  EXE")) << "the shell reads its keys again\n" << d.screen();
  }
}

}  // namespace
