#pragma once
// Two host programs joined by a serial line of a given speed, for the
// benchmarks that measure dwpc against the field's programs talking directly:
// each is spawned on pipes, and a relay passes each byte one character time
// after the one before it, in each direction, as a modem's line does.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_timing.h"

extern char** environ;

namespace bench {

// What a line's sender may have queued before its writes wait, as a tty's
// output queue holds it: a streaming protocol (ZMODEM) is held back by it.
inline constexpr std::size_t kLineQueueBytes = 4096;

struct Child {
  pid_t pid = -1;
  int in = -1;   // we write its standard input
  int out = -1;  // we read its standard output
};

Child spawn(std::vector<std::string> argv, const std::filesystem::path& folder) {
  int to[2], from[2];
  if (pipe(to) != 0 || pipe(from) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to[0], 0);
  posix_spawn_file_actions_adddup2(&actions, from[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclose(&actions, to[1]);
  posix_spawn_file_actions_addclose(&actions, from[0]);
  std::string cwd = folder.string();
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  Child c;
  std::filesystem::path here = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  const int rc = posix_spawnp(&c.pid, args[0], &actions, nullptr, args.data(), environ);
  std::filesystem::current_path(here);
  posix_spawn_file_actions_destroy(&actions);
  close(to[0]);
  close(from[1]);
  if (rc != 0) {
    close(to[1]);
    close(from[0]);
    return {};
  }
  c.in = to[1];
  c.out = from[0];
  return c;
}

// One direction of the line: each byte leaves one character time after the
// one before it, and never before it came in.
struct Direction {
  int from, to;
  std::chrono::nanoseconds char_time;
  std::deque<std::pair<Clock::time_point, char>> bytes;
  Clock::time_point free = Clock::now();
  bool open = true;

  void take() {
    char buffer[kLineQueueBytes];
    ssize_t n = read(from, buffer, kLineQueueBytes - std::min(bytes.size(), kLineQueueBytes - 1));
    if (n <= 0) {
      open = false;
      return;
    }
    for (ssize_t i = 0; i < n; ++i) {
      free = std::max(free, Clock::now()) + char_time;
      bytes.emplace_back(free, buffer[i]);
    }
  }
  void deliver() {
    const auto now = Clock::now();
    std::string out;
    while (!bytes.empty() && bytes.front().first <= now) {
      out.push_back(bytes.front().second);
      bytes.pop_front();
    }
    if (!out.empty()) [[maybe_unused]]
      ssize_t n = write(to, out.data(), out.size());
  }
};

// Runs `sender` and `receiver` (each in its folder) across a line whose
// character time is `char_time` until both have ended, for at most
// `limit`. Seconds, or -1 when they could not start, did not end in time or
// either failed.
inline double relay_seconds(std::vector<std::string> sender,
                            const std::filesystem::path& sender_folder,
                            std::vector<std::string> receiver,
                            const std::filesystem::path& receiver_folder,
                            std::chrono::nanoseconds char_time, std::chrono::seconds limit) {
  signal(SIGPIPE, SIG_IGN);
  const auto start = Clock::now();
  Child rx = spawn(std::move(receiver), receiver_folder);
  Child sx = spawn(std::move(sender), sender_folder);
  if (rx.pid < 0 || sx.pid < 0) return -1;
  Direction to_rx{sx.out, rx.in, char_time}, to_sx{rx.out, sx.in, char_time};
  int status_rx = -1, status_sx = -1;
  bool rx_done = false, sx_done = false;
  while ((!rx_done || !sx_done) && Clock::now() - start < limit) {
    std::vector<pollfd> p;
    for (Direction* d : {&to_rx, &to_sx})
      if (d->open && d->bytes.size() < kLineQueueBytes) p.push_back({d->from, POLLIN, 0});
    int timeout_ms = 50;
    for (Direction* d : {&to_rx, &to_sx})
      if (!d->bytes.empty())
        timeout_ms = std::min<int>(
            timeout_ms, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                             d->bytes.front().first - Clock::now())
                                             .count()));
    poll(p.data(), p.size(), std::max(timeout_ms, 0));
    for (const pollfd& f : p) {
      if (!(f.revents & (POLLIN | POLLHUP))) continue;
      (f.fd == to_rx.from ? to_rx : to_sx).take();
    }
    to_rx.deliver();
    to_sx.deliver();
    if (!rx_done) rx_done = waitpid(rx.pid, &status_rx, WNOHANG) == rx.pid;
    if (!sx_done) sx_done = waitpid(sx.pid, &status_sx, WNOHANG) == sx.pid;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  for (Child* c : {&rx, &sx}) {
    close(c->in);
    close(c->out);
  }
  if (!rx_done || !sx_done) {
    kill(rx.pid, SIGKILL);
    kill(sx.pid, SIGKILL);
    waitpid(rx.pid, nullptr, 0);
    waitpid(sx.pid, nullptr, 0);
    return -1;
  }
  const bool ok = WIFEXITED(status_rx) && WEXITSTATUS(status_rx) == 0 && WIFEXITED(status_sx) &&
                  WEXITSTATUS(status_sx) == 0;
  return ok ? seconds : -1;
}

}  // namespace bench
