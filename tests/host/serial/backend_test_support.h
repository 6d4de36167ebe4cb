#pragma once
// For tests of the host back-ends, whose far sides are real processes, ptys and
// sockets: host time, bounded waiting on descriptors, temporary folders.
#include <poll.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "pc/clock.h"

namespace backend_test {

// Host monotonic time, as the back-ends see it in real time.
inline pc::Nanos host_now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Calls step() until it returns true or `limit` of host time has passed,
// waiting up to a millisecond on `fds` between calls. False on time-out.
inline bool wait_for(const std::function<bool()>& step, const std::vector<int>& fds = {},
                     pc::Nanos limit = 5 * pc::kSecond) {
  const pc::Nanos end = host_now() + limit;
  while (!step()) {
    if (host_now() > end) return false;
    std::vector<pollfd> p;
    for (int fd : fds) p.push_back({fd, POLLIN, 0});
    ::poll(p.data(), p.size(), 1);
  }
  return true;
}

// A fresh folder, removed with everything in it at the end of the test.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "dw_backend_XXXXXX").string();
    path_ = std::filesystem::canonical(mkdtemp(pattern.data()));
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace backend_test
