#pragma once
// The process groups of far-end programs that are running, so that an exit
// which cannot run destructors (the signal handler's emergency exit) ends them
// too instead of leaving them behind.
#include <sys/types.h>

namespace host::far_end_groups {

void add(pid_t group);
void remove(pid_t group);

// Async-signal-safe: SIGHUP and SIGCONT to every group, the far ends' grace
// time, then SIGKILL to every group.
void end_all() noexcept;

}  // namespace host::far_end_groups
