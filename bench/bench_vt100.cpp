// The VT100 interpreter's throughput in host time: vttest's captured output
// (cursor movements, screen features, VT52 mode, VT102 editing) onto the plain
// cell grid, menus off.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "bench/bench_timing.h"
#include "tests/ktmodem/terminal/grid_screen.h"

namespace {

std::string captured_stream() {
  const auto folder = std::filesystem::path(__FILE__).parent_path().parent_path() / "tests" / "ktmodem" / "terminal" / "fixtures";
  std::string all;
  for (const char* name : {"movements", "features", "vt52", "vt102"}) {
    std::ifstream in(folder / (std::string("vttest_") + name + ".bin"), std::ios::binary);
    all.append(std::istreambuf_iterator<char>(in), {});
  }
  return all;
}

}  // namespace

int main() {
  const std::string stream = captured_stream();
  if (stream.empty()) {
    std::fprintf(stderr, "bench_vt100: no captured stream\n");
    return 1;
  }
  modem_test::GridTerminal t(modem::kTerminalVt100, {true, true});
  const double ns = bench::ns_per_call(20, [&] {
    t.current_terminal = modem::kTerminalVt100;
    for (char c : stream) modem::term_display(t.terminal, static_cast<std::uint8_t>(c));
  });
  bench::report("vt100_mb_s", static_cast<double>(stream.size()) / ns * 1e3, "MB/s");
  return 0;
}
