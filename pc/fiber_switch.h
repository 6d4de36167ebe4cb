#pragma once
// The fibers of one machine and the switches between them: the driver (a test
// or the host loop) on the thread's own stack, the DOS side on fibers it
// resumes, pop-ups on fibers of their own that return to what they
// interrupted, and the stop that parks the DOS side for good.
//
// It knows nothing of time: the machine's time policy (MachineTime), which
// holds it, decides when to yield and resume, and keeps its own books around
// each switch.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "pc/fiber.h"

namespace pc {

// The stack and data segments a fiber's guest calls start with.
struct GuestContext {
  std::uint16_t ss = 0, sp = 0, ds = 0;
};

class FiberSwitch {
 public:
  // `boot` is the context of a fiber whose program has set none.
  explicit FiberSwitch(GuestContext boot);
  // Unwinds the fibers, newest first (pop-ups before what they interrupted).
  ~FiberSwitch();
  FiberSwitch(const FiberSwitch&) = delete;
  FiberSwitch& operator=(const FiberSwitch&) = delete;

  // Unwinds every fiber now, while what their frames use is still whole.
  void release_all();

  // A new fiber runs body; switching to it suspends the running one. A fiber
  // that will never run again is released with `discard`.
  Fiber& create_fiber(std::function<void()> body, std::size_t stack_size);
  Fiber& current() { return *current_; }
  void switch_to(Fiber& target);
  // Frees a fiber that is not running and will never be resumed.
  void discard(Fiber& fiber);
  bool on_driver() const { return current_ == &driver_fiber_; }

  // Starts the first DOS-side fiber; the driver resumes it.
  void start(std::function<void()> dos_main);
  bool dos_finished() const { return dos_finished_; }
  // The driver has a DOS side to resume: started, not ended, not stopped.
  bool can_resume() const { return dos_side_ != nullptr && !stopped_ && !dos_finished_; }
  // Driver side: runs the DOS side until it yields.
  void resume_dos_side();
  // DOS side: gives control to the driver until it resumes the DOS side; a
  // stopped machine's DOS side never comes back.
  void yield_to_driver();

  void run_pop_up(std::function<void()> body, std::size_t stack_size);
  [[noreturn]] void end_pop_up();
  bool in_pop_up() const { return !pop_ups_.empty(); }

  GuestContext context() const;
  void set_context(GuestContext context) { contexts_[current_] = context; }

  // From the driver this throws MachineStopped; from the DOS side it parks.
  [[noreturn]] void stop(const std::string& diagnostic);
  bool stopped() const { return stopped_; }
  const std::string& diagnostic() const { return diagnostic_; }

 private:
  void release_fiber(Fiber* f);
  // Releases the discarded fibers but `keep` (the one that is to run again).
  void release_discarded(const Fiber* keep);

  GuestContext boot_context_;
  Fiber driver_fiber_;
  Fiber* current_ = &driver_fiber_;
  Fiber* dos_side_ = nullptr;  // the fiber the driver resumes
  std::unordered_map<const Fiber*, GuestContext> contexts_;
  std::vector<std::unique_ptr<Fiber>> fibers_;
  std::vector<Fiber*> discarded_;
  struct PopUp {
    Fiber* pop_up;
    Fiber* interrupted;
  };
  std::vector<PopUp> pop_ups_;
  std::vector<std::unique_ptr<unsigned char[]>> free_stacks_;
  bool dos_finished_ = false;
  bool stopped_ = false;
  std::string diagnostic_;
};

}  // namespace pc
