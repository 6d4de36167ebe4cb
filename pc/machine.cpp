#include "pc/machine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "pc/bios/bios.h"
#include "pc/devices/crtc6845.h"
#include "pc/dos/dos.h"
#include "pc/devices/keyboard_port.h"
#include "pc/machine_stopped.h"
#include "pc/devices/pic8259.h"
#include "pc/devices/pit8253.h"
#include "pc/line/serial_line.h"
#include "pc/devices/speaker.h"
#include "pc/devices/uart8250.h"
#include "pc/trace_text.h"

namespace pc {

namespace {
constexpr std::uint16_t kHandlerAreaStart = 0xE000;  // handler slots in BIOS and DOS segments
constexpr Nanos kRealTimeSlice = 10 * kMillisecond;  // longest the host loop goes unserved
constexpr Nanos kLinePollInterval = 500 * kMicrosecond;  // real-time serial lines
// Real time: the host clock is read again after this many boundaries, so that
// busy guest code still sees time pass and its slice end.
constexpr int kBoundariesPerClockRead = 64;
}  // namespace

Machine::Machine(MachineConfig config)
    : config_(std::move(config)), clock_(config_.clock), port_index_(0x400, -1) {
  pic_ = std::make_unique<Pic8259>();
  pit_ = std::make_unique<Pit8253>(clock_.now());
  com1_ = std::make_unique<Uart8250>();
  com2_ = std::make_unique<Uart8250>();
  crtc_ = std::make_unique<Crtc6845>(config_.video == VideoAdapter::mda ? 0x3B4 : 0x3D4);
  speaker_ = std::make_unique<Speaker>();
  keyboard_ = std::make_unique<KeyboardPort>();
  wire_devices();
  bios::install(*this);
  dos_ = std::make_unique<Dos>(*this);
}

Machine::~Machine() {
  // The DOS side's suspended frames are unwound while the machine they use is
  // whole, newest first (pop-ups before what they interrupted).
  while (!fibers_.empty()) fibers_.pop_back();
}

// ---- wiring -----------------------------------------------------------------------

void Machine::map_ports(std::uint16_t first, std::uint16_t last,
                        std::function<std::uint8_t(std::uint16_t)> read,
                        std::function<void(std::uint16_t, std::uint8_t)> write, bool timed) {
  ports_.push_back({first, last, std::move(read), std::move(write), timed});
  for (std::uint32_t p = first; p <= last; ++p) port_index_[p] = static_cast<std::int16_t>(ports_.size() - 1);
}

void Machine::wire_devices() {
  map_ports(0x20, 0x21, [this](std::uint16_t p) { return pic_->read(static_cast<std::uint8_t>(p - 0x20)); },
            [this](std::uint16_t p, std::uint8_t v) { pic_->write(static_cast<std::uint8_t>(p - 0x20), v); });
  map_ports(0x40, 0x43, [this](std::uint16_t p) { return pit_->read(static_cast<std::uint8_t>(p - 0x40)); },
            [this](std::uint16_t p, std::uint8_t v) { pit_->write(static_cast<std::uint8_t>(p - 0x40), v, now()); },
            true);
  pit_->on_channel2_change = [this] { speaker_->set_frequency(pit_->channel2_hz()); };
  map_ports(0x60, 0x60, [this](std::uint16_t) { return keyboard_->read_scan_code(); }, nullptr);
  map_ports(0x61, 0x61, [this](std::uint16_t) { return speaker_->read(); },
            [this](std::uint16_t, std::uint8_t v) {
              if (v & 0x80) keyboard_->acknowledge();
              speaker_->write(v & 0x7F);
            });
  map_ports(0x6A, 0x6A, [this](std::uint16_t) { return keyboard_->read_character(); }, nullptr);
  keyboard_->on_irq = [this](bool level) { pic_->set_irq(1, level); };

  struct ComWiring {
    Uart8250* uart;
    std::uint16_t base;
    int irq;
  };
  for (ComWiring w : {ComWiring{com1_.get(), 0x3F8, 4}, ComWiring{com2_.get(), 0x2F8, 3}}) {
    Uart8250* u = w.uart;
    std::uint16_t base = w.base;
    const int number = base == 0x3F8 ? 1 : 2;
    map_ports(base, base + 7,
              [this, u, base, number](std::uint16_t p) {
                const auto offset = static_cast<std::uint8_t>(p - base);
                const std::uint8_t v = u->read(offset, now(), cycles_);
                if (trace_.on(TraceArea::serial)) trace_uart(number, *u, offset, false, v);
                return v;
              },
              [this, u, base, number](std::uint16_t p, std::uint8_t v) {
                const auto offset = static_cast<std::uint8_t>(p - base);
                if (trace_.on(TraceArea::serial)) trace_uart(number, *u, offset, true, v);
                u->write(offset, v, now(), cycles_);
              },
              true);
    int irq = w.irq;
    u->on_irq = [this, irq](bool level) { pic_->set_irq(irq, level); };
  }

  std::uint16_t crt = crtc_->base();
  map_ports(crt, crt + 5, [this, crt](std::uint16_t p) { return crtc_->read(static_cast<std::uint8_t>(p - crt), cycles_); },
            [this, crt](std::uint16_t p, std::uint8_t v) { crtc_->write(static_cast<std::uint8_t>(p - crt), v); });
  map_ports(crt + 6, crt + 6, [this](std::uint16_t) { return crtc_->read(6, cycles_); }, nullptr);
  ports_.back().next_change = &Crtc6845::next_status_change;
}

Uart8250& Machine::com(int number) { return number == 1 ? *com1_ : *com2_; }

void Machine::attach_serial(int number, SerialLine* line) { com(number).attach(line, now()); }

std::uint16_t Machine::video_segment() const {
  return memory_.read8(0x449) == 7 ? 0xB000 : 0xB800;
}

// ---- handlers and interrupts -----------------------------------------------------

void Machine::register_handler(FarPtr at, Handler handler) {
  handlers_[at.linear()] = std::make_shared<const Handler>(std::move(handler));
}

FarPtr Machine::add_handler(std::uint16_t segment, Handler handler) {
  auto [it, inserted] = next_handler_slot_.try_emplace(segment, kHandlerAreaStart);
  if (segment != layout::bios_segment && inserted) stop("handlers added to a segment without a handler area");
  FarPtr at{segment, it->second};
  memory_.write8(at, 0xCF);  // an IRET byte, so the address looks like code
  it->second = static_cast<std::uint16_t>(it->second + 1);
  register_handler(at, std::move(handler));
  return at;
}

void Machine::set_handler_area(std::uint16_t segment, std::uint16_t first_offset) {
  next_handler_slot_[segment] = first_offset;
}

bool Machine::has_handler(FarPtr at) const { return handlers_.count(at.linear()) != 0; }

void Machine::remove_handlers(std::uint32_t begin, std::uint32_t end) {
  std::erase_if(handlers_, [&](const auto& kv) { return kv.first >= begin && kv.first < end; });
}

void Machine::run_handler(FarPtr target, Registers& r) {
  auto it = handlers_.find(target.linear());
  if (it == handlers_.end()) {
    char text[96];
    std::snprintf(text, sizeof text, "call to %04X:%04X, where no code is", target.segment, target.offset);
    stop(text);
  }
  // Held for the call: the handler may replace itself at its own address.
  std::shared_ptr<const Handler> h = it->second;
  (*h)(r);
}

void Machine::interrupt(std::uint8_t n, Registers& r) {
  boundary();
  FarPtr target = vector(n);
  if (handlers_.find(target.linear()) == handlers_.end()) {
    char text[112];
    std::snprintf(text, sizeof text, "INT %02Xh: vector %04X:%04X points at no code", n, target.segment,
                  target.offset);
    stop(text);
  }
  bool saved_if = interrupt_flag_;
  r.set_flag(flag::if_, saved_if);
  interrupt_flag_ = false;
  const std::optional<TraceArea> traced = traced_interrupt(n);
  if (traced) trace_.write(*traced, now(), interrupt_call_text(n, r));
  run_handler(target, r);
  if (traced) trace_.write(*traced, now(), interrupt_result_text(n, r));
  interrupt_flag_ = saved_if;
  r.set_flag(flag::if_, saved_if);
}

// A UART access as the trace shows it; reading LCR changes nothing.
void Machine::trace_uart(int number, Uart8250& u, std::uint8_t offset, bool write, std::uint8_t value) {
  const bool dlab = (u.read(Uart8250::lcr, now(), cycles_) & Uart8250::lcr_dlab) != 0;
  trace_.write(TraceArea::serial, now(), uart_access_text(number, offset, dlab, write, value));
}

// INT 14h and 16h are the BIOS's calls a trace shows, INT 21h the DOS's.
std::optional<TraceArea> Machine::traced_interrupt(std::uint8_t n) const {
  if ((n == 0x14 || n == 0x16) && trace_.on(TraceArea::bios)) return TraceArea::bios;
  if (n == 0x21 && trace_.on(TraceArea::dos)) return TraceArea::dos;
  return std::nullopt;
}

void Machine::call_handler(FarPtr target, Registers& r) {
  boundary();
  run_handler(target, r);
}

// ---- ports ---------------------------------------------------------------------------

std::uint8_t Machine::in(std::uint16_t port) {
  boundary();
  std::int16_t i = port < port_index_.size() ? port_index_[port] : -1;
  if (i < 0 || !ports_[i].read) return 0xFF;
  std::uint8_t v = ports_[i].read(port);
  // Only the device read has moved on; its schedule may have changed.
  if (ports_[i].timed) refresh_device_deadline();
  if (ports_[i].next_change) {
    // A program spinning on a bit that only time changes: the reads that would
    // find it unchanged are skipped, and the time they take passes at once.
    if (status_poll_.port == port && status_poll_.boundary + 1 == boundaries_ && status_poll_.value == v) {
      const Nanos skipped = ports_[i].next_change(cycles_) - cycles_;
      cycles_ += skipped;
      if (clock_.is_virtual()) clock_.advance_by(skipped);
      v = ports_[i].read(port);
    }
    status_poll_ = {port, boundaries_, v};
  }
  return v;
}

void Machine::out(std::uint16_t port, std::uint8_t value) {
  boundary();
  std::int16_t i = port < port_index_.size() ? port_index_[port] : -1;
  if (i < 0 || !ports_[i].write) return;
  ports_[i].write(port, value);
  if (ports_[i].timed) refresh_device_deadline();
}

// ---- time ------------------------------------------------------------------------------

void Machine::refresh_device_deadline() {
  Nanos t = now();
  device_deadline_ = std::min({tick_lazy() ? kNever : pit_->next_tick(), com1_->next_event(t), com2_->next_event(t)});
}

void Machine::set_bios_tick(FarPtr int08, FarPtr int1c, std::function<void(std::uint64_t)> count_ticks) {
  bios_int08_ = int08;
  bios_int1c_ = int1c;
  count_ticks_ = std::move(count_ticks);
}

bool Machine::tick_lazy() const {
  return count_ticks_ && vector(0x08) == bios_int08_ && vector(0x1C) == bios_int1c_;
}

void Machine::catch_up_ticks() {
  if (!tick_lazy()) return;
  count_due_ticks(false);
}

void Machine::count_due_ticks(bool leave_last) {
  const Nanos t = now();
  std::uint64_t n = 0;
  while (pit_->tick_due(t)) {
    pit_->take_tick();
    if (leave_last && !pit_->tick_due(t)) {
      // The latest goes to whoever hooked the tick, as a tick of its own.
      pic_->set_irq(0, true);
      pic_->set_irq(0, false);
      break;
    }
    ++n;
  }
  if (n > 0 && count_ticks_) count_ticks_(n);
}

void Machine::update_devices() {
  Nanos t = now();
  last_device_update_ = t;
  // While nothing but the BIOS counts ticks, they are counted when the count
  // is read; once a program hooks them, each comes as IRQ0 again.
  const bool lazy = tick_lazy();
  if (!lazy && tick_was_lazy_) {
    count_due_ticks(true);
  } else if (!lazy && pit_->tick_due(t) && !pic_->request_pending(0)) {
    pic_->set_irq(0, true);
    pic_->set_irq(0, false);
    pit_->take_tick();
  }
  tick_was_lazy_ = lazy;
  com1_->update(t, cycles_);
  com2_->update(t, cycles_);
  refresh_device_deadline();
}

void Machine::deliver_interrupts() {
  while (interrupt_flag_ && pic_->any_unmasked_request()) {
    auto vec = pic_->pending_vector();
    if (!vec) return;
    pic_->acknowledge();
    waits_.interrupt_delivered();
    Registers r = registers();
    FarPtr target = vector(*vec);
    interrupt_flag_ = false;
    run_handler(target, r);
    interrupt_flag_ = true;
  }
}

void Machine::boundary() {
  if (stopped_ && !on_driver()) yield_to_driver();
  ++boundaries_;
  cycles_ += config_.boundary_quantum;
  if (clock_.is_virtual()) {
    clock_.advance_by(config_.boundary_quantum);
  } else if (--boundaries_to_clock_read_ <= 0) {
    read_host_clock();
  }
  // Devices are updated when something is due, the driver calls, or a
  // real-time line has not been polled for a while; a port access updates
  // the one device it reaches.
  Nanos t = now();
  if (t >= device_deadline_ || on_driver() ||
      (!clock_.is_virtual() && t - last_device_update_ >= kLinePollInterval))
    update_devices();
  deliver_interrupts();
  if (on_driver()) return;
  if (clock_.is_virtual()) {
    if (now() >= run_deadline_) yield_to_driver();
  } else if (now() - last_yield_ >= kRealTimeSlice) {
    resume_time_ = now();
    yield_to_driver();
  }
}

void Machine::read_host_clock() {
  real_now_ = clock_.now();
  boundaries_to_clock_read_ = kBoundariesPerClockRead;
}

Nanos Machine::wait_tick(WaitReason reason) const {
  // A program polling the clock waits for its next tick; a hooked tick is due
  // to its handler; a lazy tick wakes no one else.
  return reason != WaitReason::key || !tick_lazy() ? pit_->next_tick() : kNever;
}

Nanos Machine::real_time_wake(WaitReason reason, Nanos latest) const {
  Nanos t = now();
  if (keyboard_->has_keys()) return t;
  return std::min(
      {com1_->next_event(t, receive_slack_), com2_->next_event(t, receive_slack_), wait_tick(reason), latest});
}

Nanos Machine::next_activity() const {
  Nanos t = now();
  if (keyboard_->has_keys()) return t;
  return std::min(com1_->next_event(t), com2_->next_event(t));
}

Nanos Machine::next_event() const { return std::min(next_activity(), pit_->next_tick()); }

void Machine::advance_idle(WaitReason reason, Nanos latest) {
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

void Machine::idle_until(Nanos t) {
  if (t > now()) cycles_ += t - now();
  clock_.advance_to(t);
}

void Machine::sleep_in_driver() {
  const Nanos from = now();
  const Nanos asked = resume_time_;
  yield_to_driver();
  // The program waited until what it asked for; the host's lateness beyond
  // that is no time the program had.
  cycles_ += std::max<Nanos>(0, std::min(now(), asked) - from);
}

void Machine::idle(WaitReason reason, Nanos latest) {
  // Interrupt handlers ran (bytes went into a ring, keys into the buffer,
  // also as the last wait ended): the caller's loop looks again, a wait of
  // this kind for each, before anything sleeps.
  if (waits_.must_return(static_cast<unsigned>(reason))) return;
  // An interrupt is pending: it runs now, or (the wait is inside a BIOS
  // service, IF off) as soon as the service returns; nothing waits before it.
  if (pic_->pending_vector()) {
    deliver_interrupts();
    return;
  }
  // Ticks already due are counted, so that the next one is still to come.
  catch_up_ticks();
  if (on_driver()) {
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

void Machine::delay(Nanos duration) {
  Nanos end = now() + duration;
  // Each boundary delivers what can be delivered. What is still pending after
  // it (keys in the keyboard port, a tick, a byte) is held up by the program
  // (interrupts off, an IRQ masked) until the program itself changes that, so
  // only events still to come end a slice of the wait.
  auto next_timed = [this] {
    Nanos t = now(), next = kNever;
    for (Nanos e : {pit_->next_tick(), com1_->next_event(t), com2_->next_event(t)})
      if (e > t) next = std::min(next, e);
    return next;
  };
  if (!clock_.is_virtual()) {
    while (now() < end) {
      boundary();
      if (on_driver()) continue;
      resume_time_ = std::min(end, next_timed());
      sleep_in_driver();
    }
    return;
  }
  while (now() < end) {
    Nanos next = std::min(next_timed(), end);
    if (next >= run_deadline_ && !on_driver()) {
      idle_until(run_deadline_);
      yield_to_driver();
      continue;
    }
    idle_until(next);
    boundary();
  }
}

// ---- fibers ---------------------------------------------------------------------------

Fiber& Machine::create_fiber(std::function<void()> body, std::size_t stack_size) {
  auto wrapped = [this, body = std::move(body)] {
    body();
    stop("a DOS-side fiber ended with nowhere to go");
  };
  constexpr std::size_t kPooledSize = 512 * 1024;
  if (stack_size == kPooledSize && !free_stacks_.empty()) {
    auto stack = std::move(free_stacks_.back());
    free_stacks_.pop_back();
    fibers_.push_back(std::make_unique<Fiber>(std::move(wrapped), std::move(stack), stack_size));
  } else {
    fibers_.push_back(std::make_unique<Fiber>(std::move(wrapped), stack_size));
  }
  return *fibers_.back();
}

void Machine::release_fiber(Fiber* f) {
  contexts_.erase(f);
  auto it = std::find_if(fibers_.begin(), fibers_.end(), [f](const auto& p) { return p.get() == f; });
  if (it == fibers_.end()) return;
  if ((*it)->stack_size() == 512 * 1024 && free_stacks_.size() < 4) free_stacks_.push_back((*it)->take_stack());
  fibers_.erase(it);
}

void Machine::switch_to(Fiber& target) {
  if (&target == current_) return;
  Fiber& from = *current_;
  if (&target != &driver_fiber_) dos_side_ = &target;
  current_ = &target;
  Fiber::switch_to(from, target);
  // Back on `from`: release fibers that were given up while we were away.
  if (!discarded_.empty()) {
    std::vector<Fiber*> keep;
    for (Fiber* f : discarded_) {
      if (f == current_) {
        keep.push_back(f);
        continue;
      }
      release_fiber(f);
    }
    discarded_ = std::move(keep);
  }
}

void Machine::discard(Fiber& fiber) { discarded_.push_back(&fiber); }

void Machine::yield_to_driver() {
  if (on_driver()) return;
  dos_side_ = current_;
  Fiber& from = *current_;
  current_ = &driver_fiber_;
  Fiber::switch_to(from, driver_fiber_);
  read_host_clock();
  last_yield_ = real_now_;
  if (stopped_) {
    // Never resumed after a stop; park for good.
    for (;;) Fiber::switch_to(from, driver_fiber_);
  }
}

void Machine::resume_dos_side() {
  if (dos_side_ == nullptr || stopped_ || dos_finished_) return;
  device_deadline_ = 0;  // the driver may have fed lines or keys
  read_host_clock();
  current_ = dos_side_;
  Fiber::switch_to(driver_fiber_, *dos_side_);
  current_ = &driver_fiber_;
  if (!discarded_.empty()) {
    for (Fiber* f : discarded_) {
      if (f == dos_side_) continue;
      release_fiber(f);
    }
    std::erase_if(discarded_, [this](Fiber* f) { return f != dos_side_; });
  }
}

void Machine::run_pop_up(std::function<void()> body, std::size_t stack_size) {
  Fiber& interrupted = *current_;
  Fiber& f = create_fiber(std::move(body), stack_size);
  pop_ups_.push_back({&f, &interrupted});
  switch_to(f);
}

void Machine::end_pop_up() {
  if (pop_ups_.empty() || pop_ups_.back().pop_up != current_) stop("a pop-up ended that is not running");
  PopUp p = pop_ups_.back();
  pop_ups_.pop_back();
  discard(*p.pop_up);
  switch_to(*p.interrupted);
  stop("an ended pop-up was resumed");
}

void Machine::start(std::function<void()> dos_main) {
  Fiber& f = create_fiber([this, dos_main = std::move(dos_main)] {
    dos_main();
    dos_finished_ = true;
    for (;;) yield_to_driver();
  });
  dos_side_ = &f;
}

bool Machine::run_until_idle(Nanos limit) {
  running_until_idle_ = true;
  run_deadline_ = clock_.is_virtual() ? now() + limit : kNever;
  resume_dos_side();
  running_until_idle_ = false;
  run_deadline_ = kNever;
  catch_up_ticks();  // the driver may read the count in memory
  return !dos_finished_ && !stopped_;
}

void Machine::run_for(Nanos duration) {
  if (!clock_.is_virtual()) {
    resume_dos_side();
    return;
  }
  Nanos end = now() + duration;
  run_deadline_ = end;
  while (now() < end && !dos_finished_ && !stopped_ && dos_side_ != nullptr) resume_dos_side();
  if (dos_finished_ || stopped_ || dos_side_ == nullptr) clock_.advance_to(end);
  run_deadline_ = kNever;
  catch_up_ticks();  // the driver may read the count in memory
}

Registers Machine::registers() const {
  Registers r;
  auto it = contexts_.find(current_);
  GuestContext c = it == contexts_.end() ? GuestContext{} : it->second;
  r.ss = c.ss;
  r.sp = c.sp;
  r.ds = c.ds;
  r.es = c.ds;
  r.set_flag(flag::if_, interrupt_flag_);
  return r;
}

void Machine::set_context(std::uint16_t ss, std::uint16_t sp, std::uint16_t ds) {
  contexts_[current_] = GuestContext{ss, sp, ds};
}

// ---- stopping -----------------------------------------------------------------------

void Machine::stop(const std::string& diagnostic) {
  if (!stopped_) {
    stopped_ = true;
    diagnostic_ = diagnostic;
  }
  if (on_driver()) throw MachineStopped(diagnostic_);
  for (;;) yield_to_driver();
}

void Machine::report_notice(const std::string& text) {
  if (std::find(notices_.begin(), notices_.end(), text) == notices_.end()) notices_.push_back(text);
}

void Machine::report_unimplemented(const std::string& what) {
  if (std::find(unimplemented_.begin(), unimplemented_.end(), what) == unimplemented_.end())
    unimplemented_.push_back(what);
}

}  // namespace pc
