/*
 * Keeps the set of fibers and moves control between them, tracking the running one in current_ and
 * the one the driver resumes next in dos_side_. The driver resumes the DOS side, which runs until
 * some fiber yields; pop-ups nest on a stack and go back to what they interrupted. A discarded
 * fiber is only queued, then freed from another stack after a later switch. A stop is permanent:
 * it throws on the driver and parks the DOS side.
 */
#include "pc/fiber_switch.h"

#include <algorithm>

#include "pc/machine_stopped.h"

namespace pc {

namespace {
constexpr std::size_t kPooledStackSize = 512 * 1024;  // the size whose stacks are kept for reuse
constexpr std::size_t kPooledStacks = 4;
}  // namespace

FiberSwitch::FiberSwitch(GuestContext boot) : boot_context_(boot) {}

FiberSwitch::~FiberSwitch() { release_all(); }

void FiberSwitch::release_all() {
  while (!fibers_.empty()) fibers_.pop_back();
}

Fiber& FiberSwitch::create_fiber(std::function<void()> body, std::size_t stack_size) {
  // A body that returns ends in stop, which never returns, so Fiber's abort for a returned body is
  // not reached.
  auto wrapped = [this, body = std::move(body)] {
    body();
    stop("a DOS-side fiber ended with nowhere to go");
  };
  if (stack_size == kPooledStackSize && !free_stacks_.empty()) {
    auto stack = std::move(free_stacks_.back());
    free_stacks_.pop_back();
    fibers_.push_back(std::make_unique<Fiber>(std::move(wrapped), std::move(stack), stack_size));
  } else {
    fibers_.push_back(std::make_unique<Fiber>(std::move(wrapped), stack_size));
  }
  return *fibers_.back();
}

void FiberSwitch::release_fiber(Fiber* f) {
  // The map is keyed by address, so a stale entry could pass its segments to a later fiber
  // allocated at the same place.
  contexts_.erase(f);
  auto it =
      std::find_if(fibers_.begin(), fibers_.end(), [f](const auto& p) { return p.get() == f; });
  if (it == fibers_.end()) return;
  // take_stack unwinds a suspended fiber first, so its frames are gone before the stack is reused.
  // At most 4 stacks of 512 KiB, 2 MiB, are kept.
  if ((*it)->stack_size() == kPooledStackSize && free_stacks_.size() < kPooledStacks)
    free_stacks_.push_back((*it)->take_stack());
  fibers_.erase(it);
}

void FiberSwitch::release_discarded(const Fiber* keep) {
  if (discarded_.empty()) return;
  std::vector<Fiber*> kept;
  for (Fiber* f : discarded_) {
    if (f == keep) {
      kept.push_back(f);
      continue;
    }
    release_fiber(f);
  }
  discarded_ = std::move(kept);
}

void FiberSwitch::switch_to(Fiber& target) {
  if (&target == current_) return;
  Fiber& from = *current_;
  if (&target != &driver_fiber_) dos_side_ = &target;
  // Set before the switch, because the lines after it run only once something switches back to
  // `from`.
  current_ = &target;
  Fiber::switch_to(from, target);
  // Back on `from`: release fibers that were given up while we were away.
  release_discarded(current_);
}

void FiberSwitch::discard(Fiber& fiber) { discarded_.push_back(&fiber); }

void FiberSwitch::start(std::function<void()> dos_main) {
  Fiber& f = create_fiber(
      [this, dos_main = std::move(dos_main)] {
        dos_main();
        dos_finished_ = true;
        for (;;) yield_to_driver();
      },
      kPooledStackSize);
  dos_side_ = &f;
}

void FiberSwitch::resume_dos_side() {
  if (!can_resume()) return;
  current_ = dos_side_;
  Fiber::switch_to(driver_fiber_, *dos_side_);
  current_ = &driver_fiber_;
  // dos_side_ may have changed during the run: yield_to_driver sets it to the fiber that yielded,
  // which must survive to be resumed.
  release_discarded(dos_side_);
}

void FiberSwitch::yield_to_driver() {
  if (on_driver()) return;
  dos_side_ = current_;
  Fiber& from = *current_;
  current_ = &driver_fiber_;
  Fiber::switch_to(from, driver_fiber_);
  if (stopped_) {
    // Never resumed after a stop; park for good.
    for (;;) Fiber::switch_to(from, driver_fiber_);
  }
}

void FiberSwitch::run_pop_up(std::function<void()> body, std::size_t stack_size) {
  Fiber& interrupted = *current_;
  Fiber& f = create_fiber(std::move(body), stack_size);
  pop_ups_.push_back({&f, &interrupted});
  switch_to(f);
}

void FiberSwitch::end_pop_up() {
  if (pop_ups_.empty() || pop_ups_.back().pop_up != current_)
    stop("a pop-up ended that is not running");
  PopUp p = pop_ups_.back();
  pop_ups_.pop_back();
  // Only queued here, as this code still stands on the pop-up's stack; the interrupted fiber frees
  // it on returning from its own switch_to.
  discard(*p.pop_up);
  switch_to(*p.interrupted);
  stop("an ended pop-up was resumed");
}

GuestContext FiberSwitch::context() const {
  auto it = contexts_.find(current_);
  return it == contexts_.end() ? boot_context_ : it->second;
}

void FiberSwitch::stop(const std::string& diagnostic) {
  // The first diagnostic is kept; later stops do not overwrite it.
  if (!stopped_) {
    stopped_ = true;
    diagnostic_ = diagnostic;
  }
  if (on_driver()) throw MachineStopped(diagnostic_);
  for (;;) yield_to_driver();
}

}  // namespace pc
