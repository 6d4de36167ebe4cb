#pragma once
// Cooperative fibers for the DOS side of the machine. The driver (a test or the
// host loop) runs on the thread's own stack; DOS, programs and pop-ups run on
// fibers and switch back to the driver whenever they wait. Boost.Context does
// the switching, without the signal-mask system calls of ucontext.
//
// A fiber given up while suspended (a program that ended or stayed resident
// from inside a DOS call, a pop-up that ended) is unwound when it is destroyed:
// its frames' destructors run, so nothing they own is leaked. Switches are
// announced to AddressSanitizer when it is built in.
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
  // Unwinds a suspended fiber's frames on its own stack, then frees it. Must not
  // be called from the fiber itself.
  ~Fiber();
  Fiber(const Fiber&) = delete;
  Fiber& operator=(const Fiber&) = delete;

  // Gives the stack back for reuse once the fiber is unwound; the fiber must
  // never run again.
  std::unique_ptr<unsigned char[]> take_stack();
  std::size_t stack_size() const { return stack_size_; }

  // Suspends `from` (which must be the running fiber) and runs `to`.
  static void switch_to(Fiber& from, Fiber& to);

  bool finished() const { return finished_; }
  bool started() const { return started_; }

 private:
  struct Unwind {};  // thrown into a suspended fiber to unwind it

  void unwind();

  // How to resume this fiber; empty while it runs.
  boost::context::fiber continuation_;
  // Where an unwound fiber goes back to.
  boost::context::fiber unwinder_;
  std::unique_ptr<unsigned char[]> stack_;
  std::size_t stack_size_ = 0;
  std::function<void()> body_;
  bool started_ = false;
  bool finished_ = false;

  // AddressSanitizer's view of the stacks: bounds (learnt at the first switch
  // for the thread's own stack) and the fake stack saved while suspended.
  const void* stack_bottom_ = nullptr;
  std::size_t stack_bytes_ = 0;
  void* fake_stack_ = nullptr;
  const void* unwinder_bottom_ = nullptr;
  std::size_t unwinder_bytes_ = 0;
};

}  // namespace pc
