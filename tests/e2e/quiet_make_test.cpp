// make build and make test as a user sees them: a few lines, the whole output
// kept in the build folder, and a failure shown with what caused it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "e2e_support.h"

namespace e2e {
namespace {

// Runs the quiet-test.sh and quiet-build.sh scripts on throw-away folders and checks what reaches
// the terminal against what is kept in the log. The test script gets a hand-written CTest file, so
// nothing has to be configured or compiled first; the build script gets a one-file CMake project
// that cannot compile, with the source folder as its working directory.
std::filesystem::path script(const std::string& name) {
  return std::filesystem::path(DIALWAVE_SOURCE_DIR) / "scripts" / name;
}

// A file that cannot be opened gives an empty string, so a missing log fails the find() checks
// rather than throwing.
std::string read_all(const std::filesystem::path& p) {
  std::ifstream in(p);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(QuietMake, TestsPrintASummaryAndAFailureShowsTheFailingTestsOutput) {
  for (bool failing : {false, true}) {
    TempFolder build;
    build.write("CTestTestfile.cmake",
                std::string("add_test(first /bin/true)\n") +
                    (failing ? "add_test(broken /bin/sh -c \"echo why it broke; exit 1\")\n" : "") +
                    "add_test(last /bin/sh -c \"echo all well\")\n");
    ProcessResult r =
        run_process({"/bin/sh", script("quiet-test.sh").string(), build.path().string(), "2"});
    const std::string shown = r.out + r.err;
    EXPECT_EQ(r.status != 0, failing) << shown;
    // With the broken test there are three (first, broken, last), hence "out of 3"; without it two
    // run and both pass.
    EXPECT_NE(shown.find(failing ? "tests failed out of 3" : "100% tests passed"),
              std::string::npos)
        << shown;
    EXPECT_EQ(shown.find("Test #1: first"), std::string::npos)
        << "each test's line stays in the log";
    EXPECT_NE(read_all(build.path() / "test.log").find("Test #1: first"), std::string::npos);
    EXPECT_EQ(shown.find("why it broke") != std::string::npos, failing) << shown;
    if (failing) {
      EXPECT_NE(shown.find("the whole log is " + (build.path() / "test.log").string()),
                std::string::npos);
    }
  }
}

TEST(QuietMake, AFailedBuildShowsItsErrorAndKeepsTheLog) {
  TempFolder source, build;
  source.write("CMakeLists.txt",
               "cmake_minimum_required(VERSION 3.16)\nproject(broken CXX)\nadd_executable(broken "
               "main.cpp)\n");
  source.write("main.cpp", "int main() { return undeclared_name; }\n");
  ProcessResult r =
      run_process({"/bin/sh", script("quiet-build.sh").string(), build.path().string(), "2"}, "",
                  source.path());
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("undeclared_name"), std::string::npos) << r.out << r.err;
  EXPECT_NE(r.err.find("build.log"), std::string::npos) << r.err;
  // Counts line ends, so a last line without one would not count towards the two allowed.
  EXPECT_LE(std::count(r.out.begin(), r.out.end(), '\n'), 2) << r.out;
  EXPECT_NE(read_all(build.path() / "build.log").find("undeclared_name"), std::string::npos);
}

}  // namespace
}  // namespace e2e
