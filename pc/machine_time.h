#pragma once
// The machine's time policy: what an instruction boundary costs, when the
// devices are brought up to date, how a DOS-side wait spends idle time
// (virtual time skips to the next event, real time sleeps in the driver), busy
// delays, the BIOS's lazy timer tick, and how long the driver lets the DOS
// side run.
//
// It keeps the machine's clock and the fibers it switches (FiberSwitch), is
// handed what it works on (the devices that schedule events, the vectors in
// memory) and has one way back: InterruptSink, through which the machine
// delivers the hardware interrupts now pending.
#include <cstdint>
#include <functional>

#include "pc/clock.h"
#include "pc/far_ptr.h"
#include "pc/fiber_switch.h"
#include "pc/memory.h"
#include "pc/wait_ledger.h"

namespace pc {

class Pic8259;
class Pit8253;
class Uart8250;
class KeyboardPort;

// Why guest code waits; decides how idle time is spent.
enum class WaitReason {
  key,            // waiting for or polling the keyboard
  key_and_clock,  // polling the keyboard in a loop that also reads the clock
  time,           // polling the clock or a device register
};

// The machine's side of its time: what the policy cannot do itself.
class InterruptSink {
 public:
  // Delivers the hardware interrupts now pending, as far as IF lets them.
  virtual void deliver_interrupts() = 0;

 protected:
  ~InterruptSink() = default;
};

class MachineTime {
 public:
  // The devices whose events time waits for.
  struct Devices {
    Pic8259& pic;
    Pit8253& pit;
    Uart8250& com1;
    Uart8250& com2;
    KeyboardPort& keyboard;
  };

  MachineTime(Clock::Kind clock_kind, Nanos boundary_quantum, Devices devices, const Memory& memory,
              GuestContext boot_context, InterruptSink& machine);
  MachineTime(const MachineTime&) = delete;
  MachineTime& operator=(const MachineTime&) = delete;

  Clock& clock() { return clock_; }
  // The fibers whose switches this policy times; the machine's calls on them
  // (pop-ups, contexts, the stop) go straight to them.
  FiberSwitch& fibers() { return fibers_; }
  const FiberSwitch& fibers() const { return fibers_; }
  // In real time the DOS side sees the host clock as read at its last step
  // (and every few dozen boundaries), not at every boundary.
  Nanos now() const {
    return clock_.is_virtual() || fibers_.on_driver() ? clock_.now() : real_now_;
  }
  // Emulated processor time: one quantum per boundary in either clock mode,
  // and the length of every wait the DOS side asked for; the host's lateness
  // does not count.
  Nanos cycles() const { return cycles_; }
  std::uint64_t boundaries() const { return boundaries_; }
  // A stretch of processor time passes at once (the reads of a status that
  // only time changes, which would find it unchanged).
  void pass_cycles(Nanos skipped);

  // An instruction boundary: advance one quantum, update devices, deliver
  // pending hardware interrupts; the DOS side yields when its run or its
  // real-time slice is over.
  void boundary();
  // A device was accessed: its next event may have moved.
  void refresh_device_deadline();
  // A hardware interrupt was delivered: the next wait of each reason returns.
  void interrupt_delivered() { waits_.interrupt_delivered(); }

  // Guest code found nothing to do (an empty key status, an unchanged clock);
  // lets idle time pass: virtual time skips to the next event, real time sleeps
  // in the driver. Returns after something may have changed. A wait that
  // involves the clock also ends at the next timer tick; a wait for a key
  // only when something hooks the tick. `latest` bounds any wait: the time
  // by which the caller must run again whatever happens. For every hardware
  // interrupt delivered, the next wait of each reason returns at once
  // (WaitLedger), so a loop looks at all an interrupt may have left for it.
  void idle(WaitReason reason, Nanos latest);
  // A busy wait of fixed length (delay loops).
  void delay(Nanos duration);

  // The BIOS's own timer tick. While INT 08h and INT 1Ch point at these (no
  // program hooks the tick), no IRQ0 is raised: the ticks are handed to
  // `count_ticks` when the BIOS count is read (catch_up_ticks), when the
  // driver gets control, and when a program hooks them, so an idle machine
  // sleeps until a key or a byte.
  void set_bios_tick(FarPtr int08, FarPtr int1c,
                     std::function<void(std::uint64_t ticks)> count_ticks);
  void catch_up_ticks();
  bool tick_lazy() const;
  // Real time: how late a run of received bytes may be taken, in batches (the
  // line's clock loses nothing by it). A driver that shows the bytes no sooner
  // than every so often sets it to that.
  void set_receive_slack(Nanos slack) { receive_slack_ = slack; }

  // The earliest pending event of any device, kNever when none.
  Nanos next_event() const;
  // Next event other than the periodic timer tick.
  Nanos next_activity() const;

  // ---- driver side --------------------------------------------------------------
  // Runs the DOS side until it waits for a key with nothing else scheduled,
  // it ends, the machine stops, or `limit` of machine time passed. Returns
  // true when the DOS side is waiting (not ended, not stopped).
  bool run_until_idle(Nanos limit);
  // Runs the DOS side for `duration` of machine time (virtual), or until it
  // next waits (real time).
  void run_for(Nanos duration);
  // Real time: when the DOS side wants to run again after it last gave control
  // back (now after a used-up time slice, the end of a delay, or the next event
  // for a wait), so the driver can sleep exactly that long.
  Nanos resume_time() const { return resume_time_; }
  // DOS side: give control to the driver until it resumes the DOS side.
  void yield_to_driver();

 private:
  void update_devices();
  void deliver_interrupts();
  void read_host_clock();
  void resume_dos_side();
  // Real time: when an idle DOS side must run again.
  Nanos real_time_wake(WaitReason reason, Nanos latest) const;
  void advance_idle(WaitReason reason, Nanos latest);
  Nanos wait_tick(WaitReason reason) const;
  void count_due_ticks(bool leave_last);
  // Virtual time: the DOS side waits until t, and its processor time with it.
  void idle_until(Nanos t);
  // Real time: yields to the driver until resume_time_.
  void sleep_in_driver();

  FiberSwitch fibers_;
  Clock clock_;
  const Nanos quantum_;
  Devices devices_;
  const Memory& memory_;
  InterruptSink& machine_;

  Nanos cycles_ = 0;
  Nanos receive_slack_ = 16 * kMillisecond;
  std::uint64_t boundaries_ = 0;
  Nanos real_now_ = 0;
  int boundaries_to_clock_read_ = 0;
  FarPtr bios_int08_, bios_int1c_;
  std::function<void(std::uint64_t)> count_ticks_;
  bool tick_was_lazy_ = false;

  // Driver run state.
  bool running_until_idle_ = false;
  Nanos run_deadline_ = kNever;
  Nanos last_yield_ = 0;
  Nanos resume_time_ = 0;
  // Devices need no update before this time unless a port was touched or the
  // driver ran; real-time lines are still polled every kLinePollInterval.
  Nanos device_deadline_ = 0;
  Nanos last_device_update_ = 0;
  // Whether a wait may sleep, by the interrupts delivered since the last one.
  WaitLedger waits_;
};

}  // namespace pc
