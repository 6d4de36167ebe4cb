#include "host/serial/far_end_groups.h"

#include <signal.h>
#include <time.h>

#include <array>
#include <atomic>

namespace host::far_end_groups {

namespace {

// Read by a signal handler, so lock-free slots and nothing else; 0 is a free slot.
// A process has at most a few calls up (one per COM port), so the slots suffice.
std::array<std::atomic<pid_t>, 16> groups{};
static_assert(std::atomic<pid_t>::is_always_lock_free);

constexpr long kGraceNanoseconds = 200'000'000;

}  // namespace

void add(pid_t group) {
  for (auto& slot : groups) {
    pid_t free_slot = 0;
    if (slot.compare_exchange_strong(free_slot, group)) return;
  }
}

void remove(pid_t group) {
  for (auto& slot : groups) {
    pid_t expected = group;
    if (slot.compare_exchange_strong(expected, 0)) return;
  }
}

void end_all() noexcept {
  bool any = false;
  for (auto& slot : groups) {
    pid_t g = slot.load();
    if (g <= 0) continue;
    any = true;
    kill(-g, SIGHUP);
    kill(-g, SIGCONT);
  }
  if (!any) return;
  timespec grace{0, kGraceNanoseconds};
  while (nanosleep(&grace, &grace) != 0) {
  }
  for (auto& slot : groups) {
    pid_t g = slot.load();
    if (g > 0) kill(-g, SIGKILL);
  }
}

}  // namespace host::far_end_groups
