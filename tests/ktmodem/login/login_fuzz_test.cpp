// Seeded random scripts, made of arbitrary bytes and of near-valid commands,
// against a random remote and a random user who sooner or later holds Esc:
// every run ends, reads nothing past the script, and transmits no more than
// the script's texts and the typed lines.
#include <gtest/gtest.h>

#include <random>
#include <span>
#include <string>
#include <vector>

#include "ktmodem/login/login_script.h"
#include "tests/ktmodem/login/fake_login_io.h"
#include "tests/ktmodem/login/login_fuzz_cases.h"

namespace {

using logintest::FakeLoginIo;

TEST(LoginFuzz, RandomScriptsEndReadOnlyTheScriptAndSendOnlyWhatItSays) {
  for (std::uint32_t seed = 1; seed <= 3000; ++seed) {
    std::mt19937 rng(seed);
    const logintest::FuzzCase c = logintest::random_case(rng, seed % 2 == 0);
    const std::string broken = logintest::broken_property(c);
    ASSERT_EQ(broken, "") << "seed " << seed << " script " << testing::PrintToString(c.script);
  }
}

}  // namespace
