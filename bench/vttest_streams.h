#pragma once
// vttest's captured output (tests/ktmodem/terminal/fixtures), the streams the
// terminal benchmarks feed KTMODEM on line.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

inline std::string captured_vttest_stream() {
  const auto folder = std::filesystem::path(DIALWAVE_SOURCE_DIR) / "tests" / "ktmodem" / "terminal" / "fixtures";
  std::string all;
  for (const char* name : {"movements", "features", "vt52", "vt102"}) {
    std::ifstream in(folder / (std::string("vttest_") + name + ".bin"), std::ios::binary);
    all.append(std::istreambuf_iterator<char>(in), {});
  }
  return all;
}
