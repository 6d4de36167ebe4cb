#pragma once
// What joins HOST on the DOS side to dwpc's driver: the Linux programs HOST
// runs are kept here, so that they are hung up when dwpc ends however it ends
// (the DOS side's stacks are never unwound), and the descriptors the driver
// sleeps on while HOST waits for a key or for output.
#include <memory>
#include <string>
#include <vector>

#include "host/app/app_process.h"

namespace host {

class AppLink {
 public:
  AppLink() = default;
  ~AppLink() { end_all(); }
  AppLink(const AppLink&) = delete;
  AppLink& operator=(const AppLink&) = delete;

  // nullptr and *error when it cannot start.
  AppProcess* start(const AppCommand& command, std::string* error);
  // Hangs the program up and forgets it.
  void finish(AppProcess* process);
  // Hangs every program up. The owner of the machine calls this when it ends:
  // the DOS side's stacks are dropped unwound, so what HOST holds is never freed.
  void end_all();

  // HOST waits on `process` (nullptr: it does not wait, e.g. while a pop-up
  // has the keyboard and the program's output is to wait in its terminal).
  void set_waiting(AppProcess* process) { waiting_ = process; }
  // What wakes the waiting HOST; empty while none waits.
  std::vector<int> wait_fds() const;
  std::size_t running() const { return running_.size(); }

 private:
  std::vector<std::unique_ptr<AppProcess>> running_;
  AppProcess* waiting_ = nullptr;
};

}  // namespace host
