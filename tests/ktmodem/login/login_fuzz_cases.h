/*
 * Draws a script, the remote's bytes and timed keystrokes from one generator, then plays them
 * through the script runner on FakeLoginIo and returns a description of the first property broken.
 * The marker byte is removed from script and remote, so a marker among the transmitted bytes can
 * only come from the guard placed behind the script. Cases depend on the order of the draws:
 * adding or moving one changes what the seeds produce.
 */
#pragma once
// Random login-script runs and the properties every run must keep; shared by
// the seeded test and the libFuzzer target.
#include <algorithm>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "ktmodem/login/login_script.h"
#include "tests/ktmodem/login/fake_login_io.h"

namespace logintest {

struct FuzzCase {
  std::string script;
  std::string remote;
  std::vector<FakeLoginIo::Key> keys;
  std::int64_t esc_from_ms;
};

inline std::string without_marker(std::string s) {
  std::replace(s.begin(), s.end(), static_cast<char>(kGuardMarker), 'e');
  return s;
}

inline std::string near_valid_script(std::mt19937& rng) {
  static constexpr std::string_view kCommands = "SPWKspwkSWKx ";
  // Includes unfinished escapes and stray delimiters. Seven parts of ten digits make 70 bytes,
  // well over the forty the runner keeps of a text.
  static const std::vector<std::string> kTextParts = {
      "a",  "ogin:", "\\r", "\\n", "\\\"", "\\\\", "^C", "^@",        "^?",
      "^1", "\\",    "^",   " ",   ",",    ")",    "(",  "0123456789"};
  std::uniform_int_distribution<int> percent(0, 99);
  const auto pick = [&](auto n) { return static_cast<std::size_t>(rng() % n); };
  const auto text = [&] {
    std::string t = "\"";
    for (std::size_t i = pick(8u); i > 0; --i) t += kTextParts[pick(kTextParts.size())];
    if (percent(rng) < 90) t += '"';
    return t;
  };
  const auto number = [&] {
    std::string n;
    // Zero to six digits, so a number may be missing or, like 999999, too large for 16 bits.
    for (std::size_t i = pick(7u); i > 0; --i) n += static_cast<char>('0' + pick(10u));
    return n;
  };
  std::string s;
  for (std::size_t commands = 1 + pick(6u); commands > 0; --commands) {
    const char c = kCommands[pick(kCommands.size())];
    s += c;
    if (percent(rng) < 90) s += '(';
    const char lower = static_cast<char>(c | 0x20);
    if (lower == 'p') {
      s += number();
    } else {
      s += text();
      if (percent(rng) < 50) s += ',' + (lower == 'k' ? text() : number());
    }
    if (percent(rng) < 90) s += ')';
  }
  // Cuts the script anywhere, even to nothing, to end it inside a text, an escape or a number.
  if (percent(rng) < 30) s.resize(pick(s.size() + 1));
  return s;
}

inline FuzzCase random_case(std::mt19937& rng, bool near_valid) {
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> percent(0, 99);
  FuzzCase c;
  if (near_valid) {
    c.script = near_valid_script(rng);
  } else {
    for (int i = static_cast<int>(rng() % 140); i > 0; --i)
      c.script += static_cast<char>(byte(rng));
  }
  c.script = without_marker(c.script);
  static const std::vector<std::string> kRemoteParts = {"login:", "ogin", "a",  "aab",
                                                        "\r\n",   "\x03", "\"", "x"};
  for (int i = static_cast<int>(rng() % 12); i > 0; --i)
    c.remote += percent(rng) < 70 ? kRemoteParts[rng() % kRemoteParts.size()]
                                  : std::string(1, static_cast<char>(byte(rng)));
  c.remote = without_marker(c.remote);
  c.esc_from_ms = static_cast<std::int64_t>(rng() % 200000);
  std::int64_t at = 0;
  static constexpr std::uint16_t kKeys[] = {0x1C0D, 0x0E08, 0x4800, 0x011B,
                                            0x1E61, 0x0231, 0x3920, 0x1265};
  for (int i = static_cast<int>(rng() % 60); i > 0; --i) {
    at += static_cast<std::int64_t>(rng() % 3000);
    // Keys must stay in time order and before Esc: the fake hands out queued keys first and moves
    // its clock to them, so a later key would delay Esc.
    if (at >= c.esc_from_ms) break;
    const std::uint16_t word = percent(rng) < 60 ? kKeys[4 + rng() % 4] : kKeys[rng() % 4];
    c.keys.push_back({at, word});
  }
  return c;
}

// Runs the case; the first property it breaks, or empty.
inline std::string broken_property(const FuzzCase& c) {
  // Esc reaches every command within a second and a little; allow plenty.
  constexpr std::int64_t kEndsWithinMs = 10000;
  // The runner's span ends at the script's own size, so an overrun lands in the guard within the
  // same string.
  std::string memory = c.script + kGuard;
  FakeLoginIo io(c.remote, c.keys, c.esc_from_ms);
  io.deadline_ms = c.esc_from_ms + kEndsWithinMs;
  try {
    modem::run_login_script(
        io, std::span(reinterpret_cast<const std::uint8_t*>(memory.data()), c.script.size()));
  } catch (const FakeLoginIo::Runaway&) {
    return "the script went on long after Esc was held";
  }
  if (io.sent.find(static_cast<char>(kGuardMarker)) != std::string::npos)
    return "read past the end of the script";
  // An upper bound: a script byte yields at most one sent byte ("^C" is two for one), and so does
  // a typed key.
  if (io.sent.size() > c.script.size() + static_cast<std::size_t>(io.keys_read))
    return "transmitted " + std::to_string(io.sent.size()) + " bytes from a script of " +
           std::to_string(c.script.size()) + " and " + std::to_string(io.keys_read) + " typed keys";
  return "";
}

}  // namespace logintest
