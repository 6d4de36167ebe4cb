#pragma once
// The built dwpc as a child on a pseudo-terminal, for the benchmarks that
// measure it as a user meets it.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

// The build puts dwpc at BUILD/host/dwpc beside BUILD/bench; $DWPC overrides.
inline std::filesystem::path dwpc_path() {
  if (const char* env = std::getenv("DWPC")) return env;
  return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "host" /
         "dwpc";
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
  return (std::stod(fields[11]) + std::stod(fields[12])) /
         static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Reads what the child writes until `text` shows or the deadline passes.
inline bool read_until(int fd, std::string& seen, const std::string& text,
                       Clock::time_point deadline) {
  while (seen.find(text) == std::string::npos) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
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

// What /proc/PID/schedstat says of a process's (single) thread: the time it
// ran on a processor, and how many times it was put on one (its wake-ups and
// preemptions). Nanosecond resolution, unlike the clock ticks of /proc/PID/stat.
struct SchedStat {
  double cpu_seconds = -1;
  long long runs = -1;
  bool valid() const { return runs >= 0; }
};

inline SchedStat sched_stat(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  long long run_ns = -1, wait_ns = -1, runs = -1;
  SchedStat s;
  if (in >> run_ns >> wait_ns >> runs) {
    s.cpu_seconds = static_cast<double>(run_ns) * 1e-9;
    s.runs = runs;
  }
  return s;
}

// dwpc on a pseudo-terminal of 80x25, as a user's terminal runs it.
class DwpcChild {
 public:
  DwpcChild() = default;
  DwpcChild(const DwpcChild&) = delete;
  DwpcChild& operator=(const DwpcChild&) = delete;
  ~DwpcChild() { stop(); }

  bool start(const std::filesystem::path& drive) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      setenv("LANG", "C.UTF-8", 1);
      unsetenv("LC_ALL");
      setenv("TERM", "xterm-256color", 1);
      std::string binary = dwpc_path().string(), drive_text = drive.string();
      execl(binary.c_str(), "dwpc", "--drive", drive_text.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    return true;
  }

  void stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    pid_ = -1;
    master_ = -1;
  }

  pid_t pid() const { return pid_; }
  // Everything dwpc has written so far.
  const std::string& seen() const { return seen_; }

  // Waits up to timeout_ms for output and appends it; the bytes read.
  std::size_t read_some(int timeout_ms) {
    pollfd p{master_, POLLIN, 0};
    if (master_ < 0 || poll(&p, 1, timeout_ms) <= 0) return 0;
    char buffer[8192];
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return 0;
    seen_.append(buffer, static_cast<std::size_t>(n));
    return static_cast<std::size_t>(n);
  }

  // Reads until `text` shows at or after `from`; its position, or npos when
  // the time ran out.
  std::size_t wait_for(const std::string& text, double seconds, std::size_t from = 0) {
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(seconds));
    for (;;) {
      std::size_t at = seen_.find(text, from);
      if (at != std::string::npos) return at;
      auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return std::string::npos;
      read_some(static_cast<int>(left));
    }
  }

  // Reads whatever comes for `seconds`.
  void drain(double seconds) { wait_for(std::string(1, '\0') + "never", seconds); }

  void send(std::string_view keys) {
    [[maybe_unused]] ssize_t n = write(master_, keys.data(), keys.size());
  }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  std::string seen_;
};

}  // namespace bench
