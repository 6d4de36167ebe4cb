#include "pc/machine_time.h"

#include <algorithm>

#include "pc/devices/keyboard_port.h"
#include "pc/devices/pic8259.h"
#include "pc/devices/pit8253.h"
#include "pc/devices/uart8250.h"

namespace pc {

namespace {
constexpr Nanos kRealTimeSlice = 10 * kMillisecond;      // longest the host loop goes unserved
constexpr Nanos kLinePollInterval = 500 * kMicrosecond;  // real-time serial lines
// Real time: the host clock is read again after this many boundaries, so that
// busy guest code still sees time pass and its slice end.
constexpr int kBoundariesPerClockRead = 64;
}  // namespace

MachineTime::MachineTime(Clock::Kind clock_kind, Nanos boundary_quantum, Devices devices,
                         const Memory& memory, GuestContext boot_context, InterruptSink& machine)
    : fibers_(boot_context),
      clock_(clock_kind),
      quantum_(boundary_quantum),
      devices_(devices),
      memory_(memory),
      machine_(machine) {}

void MachineTime::pass_cycles(Nanos skipped) {
  cycles_ += skipped;
  if (clock_.is_virtual()) clock_.advance_by(skipped);
}

// Nothing to deliver costs no call into the machine.
void MachineTime::deliver_interrupts() {
  if (devices_.pic.any_unmasked_request()) machine_.deliver_interrupts();
}

void MachineTime::refresh_device_deadline() {
  Nanos t = now();
  device_deadline_ = std::min({tick_lazy() ? kNever : devices_.pit.next_tick(),
                               devices_.com1.next_event(t), devices_.com2.next_event(t)});
}

// ---- the BIOS's lazy tick ---------------------------------------------------------

void MachineTime::set_bios_tick(FarPtr int08, FarPtr int1c,
                                std::function<void(std::uint64_t)> count_ticks) {
  bios_int08_ = int08;
  bios_int1c_ = int1c;
  count_ticks_ = std::move(count_ticks);
}

bool MachineTime::tick_lazy() const {
  return count_ticks_ && memory_.read_far({0, 0x08 * 4}) == bios_int08_ &&
         memory_.read_far({0, 0x1C * 4}) == bios_int1c_;
}

void MachineTime::catch_up_ticks() {
  if (!tick_lazy()) return;
  count_due_ticks(false);
}

void MachineTime::count_due_ticks(bool leave_last) {
  const Nanos t = now();
  std::uint64_t n = 0;
  while (devices_.pit.tick_due(t)) {
    devices_.pit.take_tick();
    if (leave_last && !devices_.pit.tick_due(t)) {
      // The latest goes to whoever hooked the tick, as a tick of its own.
      devices_.pic.set_irq(0, true);
      devices_.pic.set_irq(0, false);
      break;
    }
    ++n;
  }
  if (n > 0 && count_ticks_) count_ticks_(n);
}

// ---- boundaries -------------------------------------------------------------------

void MachineTime::update_devices() {
  Nanos t = now();
  last_device_update_ = t;
  // While nothing but the BIOS counts ticks, they are counted when the count
  // is read; once a program hooks them, each comes as IRQ0 again.
  const bool lazy = tick_lazy();
  if (!lazy && tick_was_lazy_) {
    count_due_ticks(true);
  } else if (!lazy && devices_.pit.tick_due(t) && !devices_.pic.request_pending(0)) {
    devices_.pic.set_irq(0, true);
    devices_.pic.set_irq(0, false);
    devices_.pit.take_tick();
  }
  tick_was_lazy_ = lazy;
  devices_.com1.update(t, cycles_);
  devices_.com2.update(t, cycles_);
  refresh_device_deadline();
}

void MachineTime::boundary() {
  if (fibers_.stopped() && !fibers_.on_driver()) yield_to_driver();
  ++boundaries_;
  cycles_ += quantum_;
  if (clock_.is_virtual()) {
    clock_.advance_by(quantum_);
  } else if (--boundaries_to_clock_read_ <= 0) {
    read_host_clock();
  }
  // Devices are updated when something is due, the driver calls, or a
  // real-time line has not been polled for a while; a port access updates
  // the one device it reaches.
  Nanos t = now();
  if (t >= device_deadline_ || fibers_.on_driver() ||
      (!clock_.is_virtual() && t - last_device_update_ >= kLinePollInterval))
    update_devices();
  deliver_interrupts();
  if (fibers_.on_driver()) return;
  if (clock_.is_virtual()) {
    if (now() >= run_deadline_) yield_to_driver();
  } else if (now() - last_yield_ >= kRealTimeSlice) {
    resume_time_ = now();
    yield_to_driver();
  }
}

void MachineTime::read_host_clock() {
  real_now_ = clock_.now();
  boundaries_to_clock_read_ = kBoundariesPerClockRead;
}

// ---- waiting ----------------------------------------------------------------------

Nanos MachineTime::wait_tick(WaitReason reason) const {
  // A program polling the clock waits for its next tick; a hooked tick is due
  // to its handler; a lazy tick wakes no one else.
  return reason != WaitReason::key || !tick_lazy() ? devices_.pit.next_tick() : kNever;
}

Nanos MachineTime::real_time_wake(WaitReason reason, Nanos latest) const {
  Nanos t = now();
  if (devices_.keyboard.has_keys()) return t;
  return std::min({devices_.com1.next_event(t, receive_slack_),
                   devices_.com2.next_event(t, receive_slack_), wait_tick(reason), latest});
}

Nanos MachineTime::next_activity() const {
  Nanos t = now();
  if (devices_.keyboard.has_keys()) return t;
  return std::min(devices_.com1.next_event(t), devices_.com2.next_event(t));
}

Nanos MachineTime::next_event() const {
  return std::min(next_activity(), devices_.pit.next_tick());
}

void MachineTime::advance_idle(WaitReason reason, Nanos latest) {
  Nanos activity = next_activity();
  if (activity <= now()) return;
  // Waiting for a key with nothing to come but the time: the driver decides.
  if (reason != WaitReason::time && running_until_idle_ && activity == kNever) {
    yield_to_driver();
    return;
  }
  Nanos next = std::min({activity, wait_tick(reason), latest});
  if (next >= run_deadline_) {
    idle_until(run_deadline_);
    yield_to_driver();
    return;
  }
  idle_until(next);
  update_devices();
  deliver_interrupts();
}

void MachineTime::idle_until(Nanos t) {
  if (t > now()) cycles_ += t - now();
  clock_.advance_to(t);
}

void MachineTime::sleep_in_driver() {
  const Nanos from = now();
  const Nanos asked = resume_time_;
  yield_to_driver();
  // The program waited until what it asked for; the host's lateness beyond
  // that is no time the program had.
  cycles_ += std::max<Nanos>(0, std::min(now(), asked) - from);
}

void MachineTime::idle(WaitReason reason, Nanos latest) {
  // Interrupt handlers ran (bytes went into a ring, keys into the buffer,
  // also as the last wait ended): the caller's loop looks again, a wait of
  // this kind for each, before anything sleeps.
  if (waits_.must_return(static_cast<unsigned>(reason))) return;
  // An interrupt is pending: it runs now, or (the wait is inside a BIOS
  // service, IF off) as soon as the service returns; nothing waits before it.
  if (devices_.pic.pending_vector()) {
    deliver_interrupts();
    return;
  }
  // Ticks already due are counted, so that the next one is still to come.
  catch_up_ticks();
  if (fibers_.on_driver()) {
    // A service called straight from a test: time passes only by events, and
    // a status poll with nothing to come just returns.
    Nanos next = std::min({next_activity(), wait_tick(reason), latest});
    if (!clock_.is_virtual() || next == kNever) return;
    idle_until(next);
    update_devices();
    deliver_interrupts();
    return;
  }
  if (clock_.is_virtual()) {
    advance_idle(reason, latest);
  } else {
    resume_time_ = real_time_wake(reason, latest);
    sleep_in_driver();
  }
  // Whatever the driver delivered meanwhile (keys, bytes, ticks) arrives now.
  update_devices();
  deliver_interrupts();
}

void MachineTime::delay(Nanos duration) {
  Nanos end = now() + duration;
  // Each boundary delivers what can be delivered. What is still pending after
  // it (keys in the keyboard port, a tick, a byte) is held up by the program
  // (interrupts off, an IRQ masked) until the program itself changes that, so
  // only events still to come end a slice of the wait.
  auto next_timed = [this] {
    Nanos t = now(), next = kNever;
    for (Nanos e :
         {devices_.pit.next_tick(), devices_.com1.next_event(t), devices_.com2.next_event(t)})
      if (e > t) next = std::min(next, e);
    return next;
  };
  if (!clock_.is_virtual()) {
    while (now() < end) {
      boundary();
      if (fibers_.on_driver()) continue;
      resume_time_ = std::min(end, next_timed());
      sleep_in_driver();
    }
    return;
  }
  while (now() < end) {
    Nanos next = std::min(next_timed(), end);
    if (next >= run_deadline_ && !fibers_.on_driver()) {
      idle_until(run_deadline_);
      yield_to_driver();
      continue;
    }
    idle_until(next);
    boundary();
  }
}

// ---- the driver's runs ------------------------------------------------------------

void MachineTime::yield_to_driver() {
  if (fibers_.on_driver()) return;
  fibers_.yield_to_driver();
  read_host_clock();
  last_yield_ = real_now_;
}

void MachineTime::resume_dos_side() {
  if (!fibers_.can_resume()) return;
  device_deadline_ = 0;  // the driver may have fed lines or keys
  read_host_clock();
  fibers_.resume_dos_side();
}

bool MachineTime::run_until_idle(Nanos limit) {
  running_until_idle_ = true;
  run_deadline_ = clock_.is_virtual() ? now() + limit : kNever;
  resume_dos_side();
  running_until_idle_ = false;
  run_deadline_ = kNever;
  catch_up_ticks();  // the driver may read the count in memory
  return !fibers_.dos_finished() && !fibers_.stopped();
}

void MachineTime::run_for(Nanos duration) {
  if (!clock_.is_virtual()) {
    resume_dos_side();
    return;
  }
  Nanos end = now() + duration;
  run_deadline_ = end;
  while (now() < end && fibers_.can_resume()) resume_dos_side();
  if (!fibers_.can_resume()) clock_.advance_to(end);
  run_deadline_ = kNever;
  catch_up_ticks();  // the driver may read the count in memory
}

}  // namespace pc
