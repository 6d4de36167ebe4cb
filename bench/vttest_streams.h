#pragma once
// vttest's captured output (tests/ktmodem/terminal/fixtures), the streams the
// terminal benchmarks feed KTMODEM on line, and the VT100 interpreter's rate
// on them alone, the figure those benchmarks are held against.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "bench/bench_timing.h"
#include "ktmodem/terminal/terminal_display.h"
#include "tests/ktmodem/terminal/grid_screen.h"

inline std::string captured_vttest_stream() {
  const auto folder =
      std::filesystem::path(DIALWAVE_SOURCE_DIR) / "tests" / "ktmodem" / "terminal" / "fixtures";
  std::string all;
  for (const char* name : {"movements", "features", "vt52", "vt102"}) {
    std::ifstream in(folder / (std::string("vttest_") + name + ".bin"), std::ios::binary);
    all.append(std::istreambuf_iterator<char>(in), {});
  }
  return all;
}

// vt100_mb_s: megabytes a second of host time of the VT100 interpreter alone,
// onto the plain cell grid with menus off.
inline double vt100_grid_mb_s(const std::string& stream) {
  modem_test::GridTerminal t(modem::kTerminalVt100, {true, true});
  const double ns = bench::ns_per_call(20, [&] {
    t.current_terminal = modem::kTerminalVt100;
    for (char c : stream) modem::term_display(t.terminal, static_cast<std::uint8_t>(c));
  });
  return static_cast<double>(stream.size()) / ns * 1e3;
}
