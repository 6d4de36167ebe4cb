// A wait's time limit counts on the clock of the day, across midnight too.
#include <gtest/gtest.h>

#include "ktmodem/login/login_script.h"
#include "tests/ktmodem/login/fake_login_io.h"

namespace {

using logintest::FakeLoginIo;

TEST(LoginClock, AWaitsTimeLimitRunsOutAcrossMidnight) {
  for (std::int64_t before_midnight_s : {100, 3, 0}) {
    FakeLoginIo io("no prompt here", {}, INT64_MAX);
    io.start_of_day_ms = (modem::kClockSecondsPerDay - before_midnight_s) * 1000;
    io.deadline_ms = 60 * 1000;
    modem::ScriptText text{};
    text[0] = 'x';
    int found = -1;
    ASSERT_NO_THROW(found = modem::wait_for_text(io, text, 5)) << before_midnight_s;
    EXPECT_EQ(found, 0);
    EXPECT_GE(io.now_ms, 5000) << before_midnight_s;
    EXPECT_LE(io.now_ms, 7000) << before_midnight_s;
  }
}

}  // namespace
