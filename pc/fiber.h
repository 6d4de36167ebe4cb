#pragma once
// Cooperative fibers for the DOS side of the machine. The driver (a test or the
// host loop) runs on the thread's own stack; DOS, programs and pop-ups run on
// fibers and switch back to the driver whenever they wait.
#include <ucontext.h>

#include <cstddef>
#include <functional>
#include <memory>

namespace pc {

class Fiber {
 public:
  // The fiber of the calling thread's own stack.
  Fiber();
  // A new fiber that will run body on a stack of its own at its first switch.
  Fiber(std::function<void()> body, std::size_t stack_size);
  // The same on a stack the caller hands over (reused from a finished fiber).
  Fiber(std::function<void()> body, std::unique_ptr<unsigned char[]> stack, std::size_t stack_size);
  // Gives the stack back for reuse; the fiber must never run again.
  std::unique_ptr<unsigned char[]> take_stack() { return std::move(stack_); }
  std::size_t stack_size() const { return stack_size_; }
  ~Fiber();
  Fiber(const Fiber&) = delete;
  Fiber& operator=(const Fiber&) = delete;

  // Suspends `from` (which must be the running fiber) and runs `to`.
  static void switch_to(Fiber& from, Fiber& to);

  bool finished() const { return finished_; }
  bool started() const { return started_; }

 private:
  static void trampoline(unsigned lo, unsigned hi);

  ucontext_t context_{};
  std::unique_ptr<unsigned char[]> stack_;
  std::size_t stack_size_ = 0;
  std::function<void()> body_;
  Fiber* return_to_ = nullptr;  // where a finished body goes
  bool started_ = false;
  bool finished_ = false;
};

}  // namespace pc
