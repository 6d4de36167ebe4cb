#pragma once
// The demo desk as `make demo` prepares it, for tests that start dwpc on it.
#include <filesystem>

#include "e2e_support.h"

namespace e2e {

// Runs scripts/make-demo.sh for a build folder `build` whose host/dwpc is the
// dwpc under test; the desk is then in build/demo.
ProcessResult make_demo(const std::filesystem::path& build);

}  // namespace e2e
