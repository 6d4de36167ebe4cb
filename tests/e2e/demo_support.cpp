#include "demo_support.h"

#include <vector>

namespace e2e {

namespace {

// The source tree, named by the build: __FILE__ may be relative to the build folder.
std::filesystem::path source_folder() { return DIALWAVE_SOURCE_DIR; }

}  // namespace

ProcessResult make_demo(const std::filesystem::path& build, const std::string& option) {
  std::filesystem::create_directories(build / "host");
  std::error_code ec;
  std::filesystem::create_symlink(dwpc_binary(), build / "host" / "dwpc", ec);
  std::vector<std::string> argv = {
      "/bin/sh", (source_folder() / "scripts" / "make-demo.sh").string(), build.string()};
  if (!option.empty()) argv.push_back(option);
  return run_process(argv);
}

}  // namespace e2e
