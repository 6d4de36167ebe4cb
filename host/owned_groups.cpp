#include "host/owned_groups.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace host::owned_groups {

namespace {

// Read by a signal handler, so lock-free slots and nothing else; 0 is a free
// slot. A few calls, one HOST program and a few transfers at a time.
std::array<std::atomic<pid_t>, 64> groups{};
static_assert(std::atomic<pid_t>::is_always_lock_free);

constexpr long kGraceNanoseconds = 200'000'000;
constexpr int kRounds = 64;  // orphans come back a generation a round
constexpr std::size_t kMaxChildren = 512;

// dwpc's children, from /proc (its one thread's list); async-signal-safe.
std::size_t children(pid_t* out, std::size_t capacity) {
  char path[64] = "/proc/self/task/";
  std::size_t at = std::strlen(path);
  char digits[16];
  int n = 0;
  for (pid_t p = getpid(); p > 0 && n < 15; p /= 10) digits[n++] = static_cast<char>('0' + p % 10);
  while (n > 0) path[at++] = digits[--n];
  const char tail[] = "/children";
  std::memcpy(path + at, tail, sizeof tail);
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  std::size_t count = 0;
  pid_t value = 0;
  bool in_number = false;
  char buffer[512];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    for (ssize_t i = 0; i < got; ++i) {
      if (buffer[i] >= '0' && buffer[i] <= '9') {
        value = value * 10 + (buffer[i] - '0');
        in_number = true;
      } else if (in_number) {
        if (count < capacity) out[count++] = value;
        value = 0;
        in_number = false;
      }
    }
  }
  if (in_number && count < capacity) out[count++] = value;
  close(fd);
  return count;
}

void reap(pid_t pid) {
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

void kill_child(pid_t pid) {
  kill(-pid, SIGKILL);  // its group, where it leads one
  kill(pid, SIGKILL);
}

struct Child {
  bool zombie = false;
  pid_t session = 0;
  // The group it came from (its environment's kGroupVariable): its own id
  // for a program dwpc started itself, 0 when it has none.
  pid_t group = 0;
};

Child look_at(pid_t pid) {
  Child c;
  const std::string proc = "/proc/" + std::to_string(pid);
  std::ifstream stat(proc + "/stat");
  const std::string line((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t close = line.rfind(')');
  if (close != std::string::npos && close + 2 < line.size()) {
    c.zombie = line[close + 2] == 'Z';
    int ppid = 0, group = 0, session = 0;
    if (std::sscanf(line.c_str() + close + 3, "%d %d %d", &ppid, &group, &session) == 3)
      c.session = session;
  }
  std::ifstream in(proc + "/environ", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string key = std::string(kGroupVariable) + "=";
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\0', at);
    if (end == std::string::npos) end = text.size();
    if (text.compare(at, key.size(), key) == 0) c.group = std::atoi(text.c_str() + at + key.size());
    at = end + 1;
  }
  return c;
}

// Ends the adopted children for which `ends` holds, and the orphans they
// leave in turn, round after round.
template <typename Ends>
void end_adopted(Ends ends) {
  for (int round = 0; round < kRounds; ++round) {
    pid_t kids[kMaxChildren];
    const std::size_t n = children(kids, kMaxChildren);
    bool any = false;
    for (std::size_t i = 0; i < n; ++i) {
      if (!ends(kids[i], look_at(kids[i]), kids, n)) continue;
      kill_child(kids[i]);
      reap(kids[i]);
      any = true;
    }
    if (!any) return;
  }
}

bool is_child(pid_t pid, const pid_t* kids, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (kids[i] == pid) return true;
  return false;
}

}  // namespace

void become_subreaper() { prctl(PR_SET_CHILD_SUBREAPER, 1); }

void add(pid_t group) {
  for (auto& slot : groups) {
    pid_t free_slot = 0;
    if (slot.compare_exchange_strong(free_slot, group)) return;
  }
}

void remove(pid_t group) {
  for (auto& slot : groups) {
    pid_t expected = group;
    if (slot.compare_exchange_strong(expected, 0)) break;
  }
  // An adopted child goes with its group, or when its group's program is no
  // longer one of dwpc's children (it has been reaped). One that ended is
  // known by its session alone; one whose environment says nothing (it
  // cleared it, or is not dwpc's) is left for dwpc's end.
  end_adopted([group](pid_t pid, const Child& c, const pid_t* kids, std::size_t n) {
    if (c.zombie) return c.session == group && pid != group;
    if (c.group == 0 || c.group == pid) return false;  // a program of dwpc's own, or unknown
    return c.group == group || !is_child(c.group, kids, n);
  });
}

void end_children() {
  end_adopted([](pid_t, const Child&, const pid_t*, std::size_t) { return true; });
}

void end_all() noexcept {
  bool any = false;
  for (auto& slot : groups) {
    const pid_t g = slot.load();
    if (g <= 0) continue;
    any = true;
    kill(-g, SIGHUP);
    kill(-g, SIGCONT);
  }
  if (any) {
    timespec grace{0, kGraceNanoseconds};
    while (nanosleep(&grace, &grace) != 0) {
    }
  }
  for (auto& slot : groups) {
    const pid_t g = slot.load();
    if (g > 0) kill(-g, SIGKILL);
  }
  // Every child, and the orphans each leaves, whatever group they are in.
  for (int round = 0; round < kRounds; ++round) {
    pid_t kids[kMaxChildren];
    const std::size_t n = children(kids, kMaxChildren);
    if (n == 0) return;
    for (std::size_t i = 0; i < n; ++i) kill_child(kids[i]);
    for (std::size_t i = 0; i < n; ++i) reap(kids[i]);
  }
}

}  // namespace host::owned_groups
