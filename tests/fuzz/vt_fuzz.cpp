// libFuzzer target: the terminal fed arbitrary bytes. The first byte chooses
// the terminal type, the view and test mode's echo; the invariants of the
// seeded random test must hold after every byte.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/ktmodem/terminal/terminal_invariants.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static constexpr modem_test::TerminalView kViews[] = {
      {false, false}, {true, false}, {true, true}};
  const std::uint8_t config = data[0];
  const std::uint16_t kind = static_cast<std::uint16_t>(config % 3);
  const modem_test::TerminalView view = kViews[(config / 3) % 3];
  modem_test::GridTerminal t(kind, view);
  modem_test::arm(t, view);
  if (config & 0x80) t.loop_back();
  for (std::size_t i = 1; i < size; ++i) {
    modem::term_display(t.terminal, data[i]);
    const std::string broken = modem_test::broken_invariant(t);
    if (!broken.empty()) {
      std::fprintf(stderr, "byte %zu: %s\n", i, broken.c_str());
      std::abort();
    }
  }
  return 0;
}
