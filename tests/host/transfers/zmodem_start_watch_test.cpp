// The watch for a far end's ZMODEM start in the bytes the PC receives: they
// pass unchanged unless a whole start comes, a partial one is held only for a
// moment, and a declined start reaches the PC as it came.
#include "host/transfers/zmodem_start_watch.h"

#include <gtest/gtest.h>

namespace transfers_test {
namespace {

using host::transfers::ZmodemStartWatch;
using pc::kMillisecond;
using pc::kSecond;

struct Fed {
  ZmodemStartWatch watch;
  std::deque<std::uint8_t> to_pc;
  void feed(std::string_view bytes, pc::Nanos now) {
    for (char c : bytes) watch.feed(static_cast<std::uint8_t>(c), now, to_pc);
  }
  std::string pc() { return std::string(to_pc.begin(), to_pc.end()); }
};

const std::string kStart =
    "**\x18"
    "B00";
const std::string kZrqinit = "rz\r" + kStart + "000000000000\r\x8a\x11";

TEST(ZmodemStartWatch, OtherBytesPassAtOnceAndUnchanged) {
  for (std::string text :
       {std::string("hello *world* **"), std::string("***\x18") + "B01", std::string("*\x18")}) {
    Fed f;
    f.feed(text, 0);
    f.watch.expire(ZmodemStartWatch::kHold, f.to_pc);
    EXPECT_EQ(f.pc(), text);
    EXPECT_FALSE(f.watch.started());
  }
}

TEST(ZmodemStartWatch, APartialStartIsHeldOnlyUntilItsTimeIsUp) {
  Fed f;
  f.feed("ab**\x18", 0);
  EXPECT_EQ(f.pc(), "ab");
  EXPECT_EQ(f.watch.deadline(), ZmodemStartWatch::kHold);
  f.watch.expire(ZmodemStartWatch::kHold - 1, f.to_pc);
  EXPECT_EQ(f.pc(), "ab");
  f.watch.expire(ZmodemStartWatch::kHold, f.to_pc);
  EXPECT_EQ(f.pc(), "ab**\x18");
  EXPECT_EQ(f.watch.deadline(), pc::kNever);
}

TEST(ZmodemStartWatch, AWholeStartIsHeldForTheAnswer) {
  Fed f;
  f.feed(kZrqinit.substr(0, 9), 0);
  EXPECT_TRUE(f.watch.started());
  EXPECT_EQ(f.pc(), "rz\r");
  EXPECT_EQ(f.watch.deadline(), pc::kNever) << "nothing goes on by itself while the user is asked";
  EXPECT_EQ(f.watch.accept(), kStart);
  EXPECT_FALSE(f.watch.started());
}

TEST(ZmodemStartWatch, ADeclinedStartReachesThePcAndItsRepeatsAreNotAskedAgain) {
  Fed f;
  f.feed(kZrqinit.substr(0, 9), 0);
  ASSERT_TRUE(f.watch.started());
  f.watch.decline(kSecond, f.to_pc);
  f.feed(kZrqinit.substr(9), kSecond);
  EXPECT_EQ(f.pc(), kZrqinit);
  // The sender asks again every few seconds; the start passes on each time.
  f.to_pc.clear();
  f.feed(kZrqinit, 11 * kSecond);
  EXPECT_FALSE(f.watch.started());
  EXPECT_EQ(f.pc(), kZrqinit);
  // Once it has been quiet for long enough, a new start is asked about.
  f.feed(kZrqinit, 11 * kSecond + ZmodemStartWatch::kQuiet + kMillisecond);
  EXPECT_TRUE(f.watch.started());
}

}  // namespace
}  // namespace transfers_test
