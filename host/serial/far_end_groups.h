#pragma once
// The far ends' process groups are owned groups like the rest: these names
// stay for code written against them.
#include "host/owned_groups.h"

namespace host::far_end_groups {

inline void add(pid_t group) { owned_groups::add(group); }
inline void remove(pid_t group) { owned_groups::remove(group); }
inline void end_all() noexcept { owned_groups::end_all(); }

}  // namespace host::far_end_groups
