/*
 * Owns the running Linux programs: start() stores each one and hands out a plain pointer, valid
 * until finish() or end_all() destroys the process, whose destructor hangs it up.
 */
#include "host/app/app_link.h"

#include <algorithm>

namespace host {

AppProcess* AppLink::start(const AppCommand& command, std::string* error) {
  auto p = AppProcess::start(command, error);
  if (!p) return nullptr;
  running_.push_back(std::move(p));
  return running_.back().get();
}

void AppLink::finish(AppProcess* process) {
  // Cleared first, so wait_fds() never follows a pointer to a destroyed process.
  if (waiting_ == process) waiting_ = nullptr;
  std::erase_if(running_, [process](const auto& p) { return p.get() == process; });
}

void AppLink::end_all() {
  waiting_ = nullptr;
  running_.clear();
}

std::vector<int> AppLink::wait_fds() const {
  return waiting_ ? waiting_->wait_fds() : std::vector<int>{};
}

}  // namespace host
