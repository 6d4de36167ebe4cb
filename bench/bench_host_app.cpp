// HOST as dwpc runs it, on a pseudo-terminal of 80x25: `dwpc --app` with a
// Linux program as the PC's application.
//  host_app_output_mb_s       bytes a program prints (coloured directory
//                             listings) through libvterm into video memory and
//                             onto the terminal, per second: `cat` of a file,
//                             less the time of a run that prints nothing
//  host_app_idle_cpu_percent  processor time of dwpc while a shell waits at
//                             its prompt
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/bench_child.h"
#include "bench/bench_timing.h"

namespace {

using bench::Clock;
using bench::dwpc_path;
using bench::process_cpu_seconds;
using bench::read_until;

struct Child {
  pid_t pid = -1;
  int master = -1;
};

Child start_dwpc(const std::filesystem::path& drive, const std::string& app) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  Child c;
  c.pid = forkpty(&c.master, nullptr, nullptr, &size);
  if (c.pid == 0) {
    setenv("LANG", "C.UTF-8", 1);
    unsetenv("LC_ALL");
    setenv("TERM", "xterm-256color", 1);
    std::string binary = dwpc_path().string(), drive_text = drive.string();
    execl(binary.c_str(), "dwpc", "--drive", drive_text.c_str(), "--app", app.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  return c;
}

// Reads the terminal until dwpc ends; its exit status, -1 past the deadline.
int drain_until_exit(Child& c, std::string* tail, Clock::time_point deadline) {
  char buffer[65536];
  bool closed = false;
  for (;;) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd p{c.master, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    ssize_t n = read(c.master, buffer, sizeof buffer);
    if (n <= 0) {  // EIO: dwpc has closed the terminal and is ending
      closed = true;
      break;
    }
    tail->append(buffer, static_cast<std::size_t>(n));
    if (tail->size() > (1 << 16)) tail->erase(0, tail->size() - (1 << 15));
  }
  int status = 0;
  if (closed)
    waitpid(c.pid, &status, 0);
  else if (waitpid(c.pid, &status, WNOHANG) == 0) {
    kill(c.pid, SIGTERM);
    waitpid(c.pid, &status, 0);
    close(c.master);
    return -1;
  }
  close(c.master);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Seconds from start to end of a `--app` run; -1 when it failed or the end
// marker did not reach the screen.
double timed_run(const std::filesystem::path& drive, const std::string& app,
                 const std::string& marker) {
  const auto start = Clock::now();
  Child c = start_dwpc(drive, app);
  if (c.pid < 0) return -1;
  std::string tail;
  int status = drain_until_exit(c, &tail, start + std::chrono::seconds(120));
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  if (status != 0 || tail.find(marker) == std::string::npos) {
    std::fprintf(stderr, "bench_host_app: `%s` ended with %d; the terminal's last output:\n%s\n",
                 app.c_str(), status,
                 tail.substr(tail.size() > 2000 ? tail.size() - 2000 : 0).c_str());
    return -1;
  }
  return seconds;
}

// Lines as `ls --color` writes them: names in bold colours among plain ones.
std::size_t write_listing(const std::filesystem::path& file, std::size_t size) {
  static const char* const kColours[] = {"01;34", "01;32",    "01;36", "00",
                                         "01;35", "40;33;01", "01;31"};
  std::ofstream out(file, std::ios::binary);
  std::size_t written = 0;
  for (unsigned line = 0; written < size; ++line) {
    std::string text;
    for (unsigned word = 0; word < 5; ++word) {
      unsigned k = (line * 7 + word * 3) % 7;
      text += "\x1b[" + std::string(kColours[k]) + "m" + "name" + std::to_string(line * 5 + word) +
              ".dat\x1b[0m  ";
    }
    text += "\r\n";
    out << text;
    written += text.size();
  }
  return written;
}

double output_mb_s(const std::filesystem::path& drive) {
  const std::size_t bytes = write_listing(drive / "LISTING.TXT", 64u << 20);
  const std::string marker = "bench-end";
  // The marker is printed from octal so that no command line shows it.
  const std::string end = "; printf '\\142\\145\\156\\143\\150\\055\\145\\156\\144'";
  // The better of two runs each, as other work on the machine only slows them.
  double empty = -1, full = -1;
  for (int round = 0; round < 2; ++round) {
    double e = timed_run(drive, "stty raw" + end, marker);
    double f = timed_run(drive, "stty raw; cat LISTING.TXT" + end, marker);
    if (e < 0 || f < 0) return -1;
    if (empty < 0 || e < empty) empty = e;
    if (full < 0 || f < full) full = f;
  }
  if (full <= empty) return -1;
  return static_cast<double>(bytes) / (1 << 20) / (full - empty);
}

double idle_cpu_percent(const std::filesystem::path& drive, double idle_seconds) {
  Child c = start_dwpc(drive, "env 'PS1=ready> ' sh");
  if (c.pid < 0) return -1;
  std::string seen;
  double percent = -1;
  if (read_until(c.master, seen, "ready>", Clock::now() + std::chrono::seconds(10))) {
    read_until(c.master, seen, std::string(1, '\0') + "never",
               Clock::now() + std::chrono::milliseconds(500));
    const double before = process_cpu_seconds(c.pid);
    const auto start = Clock::now();
    read_until(c.master, seen, std::string(1, '\0') + "never",
               start + std::chrono::duration_cast<Clock::duration>(
                           std::chrono::duration<double>(idle_seconds)));
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    percent = 100.0 * (process_cpu_seconds(c.pid) - before) / wall;
  } else {
    std::fprintf(stderr,
                 "bench_host_app: the shell's prompt did not come; the terminal showed:\n%s\n",
                 seen.c_str());
  }
  [[maybe_unused]] ssize_t n = write(c.master, "exit\r", 5);
  std::string tail;
  if (drain_until_exit(c, &tail, Clock::now() + std::chrono::seconds(10)) != 0) percent = -1;
  return percent;
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::setlocale(LC_ALL, "C.UTF-8")) std::setlocale(LC_ALL, "");
  const double idle_seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
  const std::filesystem::path drive =
      std::filesystem::temp_directory_path() / ("bench-host-app-" + std::to_string(getpid()));
  std::filesystem::create_directories(drive);
  const double rate = output_mb_s(drive);
  const double idle = idle_cpu_percent(drive, idle_seconds);
  std::filesystem::remove_all(drive);
  bench::report("host_app_output_mb_s", rate, "MB/s");
  bench::report("host_app_idle_cpu_percent", idle, "%");
  return rate < 0 || idle < 0 ? 1 : 0;
}
