// Seeded random byte streams through both interpreters and the DUMB display,
// in each view, with and without test mode's echo: the invariants hold after
// every byte and every stream ends.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>

#include "tests/ktmodem/terminal/terminal_invariants.h"

namespace {

using modem_test::GridTerminal;
using modem_test::TerminalView;

// Bytes that reach the interesting states more often than uniform bytes do.
std::string random_stream(std::mt19937& rng, std::size_t length) {
  static constexpr std::string_view kSyntax =
      "\x1b\x1b\x1b[[;;?>?>0123456789Y#.rxyi<()\x18\b\t\r\n\a";
  static constexpr std::string_view kCommands = "ABCDHIJKLMNOPZ@bEolpqvwtu=>}{jknzc^_]'7gfhsmRw";
  std::string s;
  s.reserve(length);
  std::uniform_int_distribution<int> pick(0, 9);
  std::uniform_int_distribution<int> any(0, 255);
  while (s.size() < length) {
    const int k = pick(rng);
    if (k < 4) {
      s += kSyntax[static_cast<std::size_t>(any(rng)) % kSyntax.size()];
    } else if (k < 7) {
      s += kCommands[static_cast<std::size_t>(any(rng)) % kCommands.size()];
    } else if (k < 9) {
      s += static_cast<char>(0x20 + any(rng) % 0x5F);
    } else {
      s += static_cast<char>(any(rng));
    }
  }
  return s;
}

TEST(TerminalFuzz, RandomStreamsKeepTheInvariants) {
  constexpr std::array<TerminalView, 3> views = {{{false, false}, {true, false}, {true, true}}};
  for (std::uint32_t seed = 1; seed <= 6; ++seed) {
    for (std::uint16_t kind : {modem::kTerminalDumb, modem::kTerminalVt52, modem::kTerminalVt100}) {
      for (const TerminalView view : views) {
        for (bool echo : {false, true}) {
          std::mt19937 rng(seed * 7919u + kind * 31u + (view.full_screen ? 2u : 0u) +
                           (view.menus_off ? 1u : 0u));
          GridTerminal t(kind, view);
          modem_test::arm(t, view);
          if (echo) t.loop_back();
          const std::string stream = random_stream(rng, 6000);
          for (std::size_t i = 0; i < stream.size(); ++i) {
            t.feed(stream.substr(i, 1));
            const std::string broken = modem_test::broken_invariant(t);
            ASSERT_EQ(broken, "") << "seed " << seed << " terminal " << kind << " view "
                                  << view.full_screen << view.menus_off << " echo " << echo
                                  << " at byte " << i;
          }
        }
      }
    }
  }
}

TEST(TerminalFuzz, LargeCountsEnd) {
  // The largest counts a parameter can hold, in every command taking one.
  GridTerminal t(modem::kTerminalVt100, {true, true});
  modem_test::arm(t, {true, true});
  t.feed("\x1b[?7h");
  for (char final : std::string("ABCDLMP@Z")) t.feed(std::string("\x1b[65535") + final);
  EXPECT_EQ(modem_test::broken_invariant(t), "");
}

}  // namespace
