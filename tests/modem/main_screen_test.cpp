// KTMODEM's main screen through the Desk: the directory drawn from the
// settings, the menu keys, moving, help from the menu, and the keys that end
// the pop-up.
#include <gtest/gtest.h>

#include "tests/support/desk.h"

namespace {

TEST(MainScreen, Smoke) {
  desk::Desk d;
  d.type("cls\r");
  d.type("ktmodem\r");
  d.type("cls\r");
  d.press("ALT-M");
  std::printf("%s\n", d.screen().c_str());
}

}  // namespace
