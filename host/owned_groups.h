#pragma once
// The process groups dwpc owns (far ends of calls, HOST's programs, and any
// other program it runs in a group of its own), and what it does so that none
// of their processes outlives them or dwpc.
//
// dwpc is a child subreaper, so a descendant that left its group (setsid) and
// lost its parent comes back to dwpc as its child. Each program dwpc starts
// carries its group in its environment (kGroupVariable), and so do its
// descendants; when the group is removed (its program has ended and been
// reaped), the adopted children that carry it (or a group whose program is
// gone) are ended and reaped with it; any others go when dwpc ends.
//
// end_all is for exits that run no destructors (a fatal signal, the emergency
// exit of a stuck loop): async-signal-safe, it hangs up every group, gives the
// far ends their grace time, kills what is left, then kills and reaps every
// child dwpc still has, round after round, as their orphans come back.
#include <sys/types.h>

namespace host::owned_groups {

inline constexpr const char* kGroupVariable = "DWPC_GROUP";

// Makes dwpc the subreaper of its descendants; once, at its start.
void become_subreaper();

void add(pid_t group);
// The group's program has been reaped: adopted children of that group, or of
// a group whose program is gone, are ended and reaped.
void remove(pid_t group);

// Async-signal-safe: SIGHUP and SIGCONT to every group, the grace time, then
// SIGKILL to every group and to every child, until dwpc has no children.
void end_all() noexcept;

// Every child dwpc still has, ended and reaped; when it ends normally.
void end_children();

}  // namespace host::owned_groups
