// libFuzzer target: the login script runner on arbitrary scripts. The input up
// to the first FFh is the script, the rest what the remote sends; the user's
// keys come from a generator seeded by the input's length. The properties of
// the seeded random test must hold for every input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "tests/ktmodem/login/login_fuzz_cases.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\xFF');
  std::mt19937 rng(static_cast<std::uint32_t>(size));
  logintest::FuzzCase c = logintest::random_case(rng, false);
  c.script = logintest::without_marker(input.substr(0, split));
  c.remote = split == std::string::npos ? "" : logintest::without_marker(input.substr(split + 1));
  const std::string broken = logintest::broken_property(c);
  if (!broken.empty()) {
    std::fprintf(stderr, "%s\n", broken.c_str());
    std::abort();
  }
  return 0;
}
