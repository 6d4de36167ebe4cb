#pragma once
// The files the tests keep beside their sources, in a folder `fixtures`.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace desk {

// File `name` of the folder `fixtures` next to `source` (the caller's
// __FILE__), byte for byte; a missing file fails the test.
inline std::string fixture_file(const std::filesystem::path& source, const std::string& name) {
  std::ifstream in(source.parent_path() / "fixtures" / name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace desk
