#pragma once
// The built dwpc as a child on a pseudo-terminal, for the benchmarks that
// measure it as a user meets it.
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

// The build puts dwpc at BUILD/host/dwpc beside BUILD/bench; $DWPC overrides.
inline std::filesystem::path dwpc_path() {
  if (const char* env = std::getenv("DWPC")) return env;
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "host" / "dwpc";
}

// User plus system processor time of a process so far, in seconds.
inline double process_cpu_seconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::vector<std::string> fields;
  std::size_t pos = close + 2;
  while (pos < text.size()) {
    std::size_t end = text.find(' ', pos);
    if (end == std::string::npos) end = text.size();
    fields.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  // Fields 14 and 15 of the line (utime, stime) are 11 and 12 after the name.
  if (fields.size() < 13) return 0;
  return (std::stod(fields[11]) + std::stod(fields[12])) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Reads what the child writes until `text` shows or the deadline passes.
inline bool read_until(int fd, std::string& seen, const std::string& text, Clock::time_point deadline) {
  while (seen.find(text) == std::string::npos) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buffer[4096];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    seen.append(buffer, static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace bench
