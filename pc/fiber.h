#pragma once
// Cooperative fibers for the DOS side of the machine. The driver (a test or the
// host loop) runs on the thread's own stack; DOS, programs and pop-ups run on
// fibers and switch back to the driver whenever they wait. Boost.Context does
// the switching, without the signal-mask system calls of ucontext.
#include <boost/context/fiber.hpp>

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
  ~Fiber();
  Fiber(const Fiber&) = delete;
  Fiber& operator=(const Fiber&) = delete;

  // Gives the stack back for reuse; the fiber must never run again.
  std::unique_ptr<unsigned char[]> take_stack();
  std::size_t stack_size() const { return stack_size_; }

  // Suspends `from` (which must be the running fiber) and runs `to`.
  static void switch_to(Fiber& from, Fiber& to);

  bool finished() const { return finished_; }
  bool started() const { return started_; }

 private:
  // How to resume this fiber; empty while it runs.
  boost::context::fiber continuation_;
  std::unique_ptr<unsigned char[]> stack_;
  std::size_t stack_size_ = 0;
  std::function<void()> body_;
  bool started_ = false;
  bool finished_ = false;
};

}  // namespace pc
