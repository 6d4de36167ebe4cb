#pragma once
// The demo desk as `make demo` prepares it, for tests that start dwpc on it.
#include <filesystem>
#include <string>

#include "e2e_support.h"

namespace e2e {

// Runs scripts/make-demo.sh for a build folder `build` whose host/dwpc is the
// dwpc under test; the desk is then in build/demo. `option` is passed on
// ("--reset" writes the demo files afresh).
ProcessResult make_demo(const std::filesystem::path& build, const std::string& option = "");

}  // namespace e2e
