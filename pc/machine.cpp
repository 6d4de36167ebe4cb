/*
 * Joins the devices, the port bus and the native handlers into one PC. Guest code enters through
 * interrupt, call_handler, in and out, and each of these starts with a boundary: time_ moves on
 * and may call back into deliver_interrupts before the requested access happens. The keyboard and
 * the UARTs raise lines on the PIC through callbacks, and a request waits there until a delivery
 * finds interrupt_flag_ set. Ports are found through an index into ranges, handlers through a map
 * keyed by linear address.
 */
#include "pc/machine.h"

#include <algorithm>
#include <cstdio>

#include "pc/devices/crtc6845.h"
#include "pc/devices/keyboard_port.h"
#include "pc/devices/pic8259.h"
#include "pc/devices/pit8253.h"
#include "pc/devices/speaker.h"
#include "pc/devices/uart8250.h"
#include "pc/line/serial_line.h"
#include "pc/trace_text.h"

namespace pc {

namespace {
constexpr std::uint16_t kHandlerAreaStart = 0xE000;  // handler slots in BIOS and DOS segments
}  // namespace

// time_ keeps references to the devices and memory_, so it must be initialized after them; the
// order of the members in the class decides that, not this list. port_index_ covers ports 0 to
// 3FFh, all unmapped until wire_devices runs.
Machine::Machine(MachineConfig config)
    : config_(std::move(config)),
      port_index_(0x400, -1),
      pic_(std::make_unique<Pic8259>()),
      pit_(std::make_unique<Pit8253>(0)),  // counting from the clock's start
      com1_(std::make_unique<Uart8250>()),
      com2_(std::make_unique<Uart8250>()),
      crtc_(std::make_unique<Crtc6845>(config_.video == VideoAdapter::mda ? 0x3B4 : 0x3D4)),
      speaker_(std::make_unique<Speaker>()),
      keyboard_(std::make_unique<KeyboardPort>()),
      time_(config_.clock, config_.boundary_quantum, {*pic_, *pit_, *com1_, *com2_, *keyboard_},
            memory_, GuestContext{layout::boot_stack_segment, layout::boot_stack_top, 0}, *this),
      fibers_(time_.fibers()) {
  wire_devices();
}

Machine::~Machine() {
  // The DOS side's suspended frames are unwound while the machine they use is
  // whole, newest first (pop-ups before what they interrupted).
  fibers_.release_all();
}

// ---- wiring -----------------------------------------------------------------------

void Machine::map_ports(std::uint16_t first, std::uint16_t last,
                        std::function<std::uint8_t(std::uint16_t)> read,
                        std::function<void(std::uint16_t, std::uint8_t)> write, bool timed) {
  // `last` must stay below 400h, the size of port_index_. A port mapped twice belongs to the later
  // range. next_change stays empty here and is filled in afterwards where needed.
  ports_.push_back({first, last, std::move(read), std::move(write), timed});
  for (std::uint32_t p = first; p <= last; ++p)
    port_index_[p] = static_cast<std::int16_t>(ports_.size() - 1);
}

void Machine::wire_devices() {
  map_ports(
      0x20, 0x21,
      [this](std::uint16_t p) { return pic_->read(static_cast<std::uint8_t>(p - 0x20)); },
      [this](std::uint16_t p, std::uint8_t v) {
        pic_->write(static_cast<std::uint8_t>(p - 0x20), v);
      });
  map_ports(
      0x40, 0x43,
      [this](std::uint16_t p) { return pit_->read(static_cast<std::uint8_t>(p - 0x40)); },
      [this](std::uint16_t p, std::uint8_t v) {
        pit_->write(static_cast<std::uint8_t>(p - 0x40), v, now());
      },
      true);
  // Channel 2 drives the speaker, so a reprogrammed divisor reaches it through this callback
  // rather than by polling.
  pit_->on_channel2_change = [this] { speaker_->set_frequency(pit_->channel2_hz()); };
  map_ports(
      0x60, 0x60, [this](std::uint16_t) { return keyboard_->read_scan_code(); }, nullptr);
  map_ports(
      0x61, 0x61, [this](std::uint16_t) { return speaker_->read(); },
      [this](std::uint16_t, std::uint8_t v) {
        // One port serves two devices: bit 7 acknowledges the keyboard, the other seven go to the
        // speaker. Writing CFh acknowledges and passes on 4Fh.
        if (v & 0x80) keyboard_->acknowledge();
        speaker_->write(v & 0x7F);
      });
  map_ports(
      0x6A, 0x6A, [this](std::uint16_t) { return keyboard_->read_character(); }, nullptr);
  keyboard_->on_irq = [this](bool level) { pic_->set_irq(1, level); };

  struct ComWiring {
    Uart8250* uart;
    std::uint16_t base;
    int irq;
  };
  // The callbacks outlive this loop, so they capture copies of the pointer, base, number and IRQ,
  // not the loop variable.
  for (ComWiring w : {ComWiring{com1_.get(), 0x3F8, 4}, ComWiring{com2_.get(), 0x2F8, 3}}) {
    Uart8250* u = w.uart;
    std::uint16_t base = w.base;
    const int number = base == 0x3F8 ? 1 : 2;
    map_ports(
        base, base + 7,
        [this, u, base, number](std::uint16_t p) {
          const auto offset = static_cast<std::uint8_t>(p - base);
          const std::uint8_t v = u->read(offset, now(), cycles());
          if (trace_.on(TraceArea::serial)) trace_uart(number, *u, offset, false, v);
          return v;
        },
        [this, u, base, number](std::uint16_t p, std::uint8_t v) {
          const auto offset = static_cast<std::uint8_t>(p - base);
          // Traced before the write, so the DLAB state shown is the one that decides which
          // register this write reaches; a read is traced afterwards, once its value is known.
          if (trace_.on(TraceArea::serial)) trace_uart(number, *u, offset, true, v);
          u->write(offset, v, now(), cycles());
        },
        true);
    int irq = w.irq;
    u->on_irq = [this, irq](bool level) { pic_->set_irq(irq, level); };
  }

  std::uint16_t crt = crtc_->base();
  map_ports(
      crt, crt + 5,
      [this, crt](std::uint16_t p) {
        return crtc_->read(static_cast<std::uint8_t>(p - crt), cycles());
      },
      [this, crt](std::uint16_t p, std::uint8_t v) {
        crtc_->write(static_cast<std::uint8_t>(p - crt), v);
      });
  // The status register gets a range of its own (3BAh or 3DAh), so that next_change applies to it
  // and not to the other CRTC ports.
  map_ports(
      crt + 6, crt + 6, [this](std::uint16_t) { return crtc_->read(6, cycles()); }, nullptr);
  // Refers to the range mapped just above; another map_ports in between would give the prediction
  // to the wrong port.
  ports_.back().next_change = &Crtc6845::next_status_change;
}

Uart8250& Machine::com(int number) { return number == 1 ? *com1_ : *com2_; }

void Machine::attach_serial(int number, SerialLine* line) { com(number).attach(line, now()); }

Dos& Machine::dos() {
  if (!dos_) stop("no DOS on this machine: pc::boot installs it");
  return *dos_;
}

std::uint16_t Machine::video_segment() const { return memory_.read8(0x449) == 7 ? 0xB000 : 0xB800; }

// ---- handlers and interrupts -----------------------------------------------------

void Machine::register_handler(FarPtr at, Handler handler) {
  // Keyed by linear address, so F000:E000 and FE00:0000 reach the same handler. Registering again
  // at an address replaces what was there.
  handlers_[at.linear()] = std::make_shared<const Handler>(std::move(handler));
}

FarPtr Machine::add_handler(std::uint16_t segment, Handler handler) {
  // Only the BIOS segment may start its area here. For another segment, a fresh insertion means
  // set_handler_area was not called first, and the machine stops. Slots are one byte apart: E000h,
  // then E001h.
  auto [it, inserted] = next_handler_slot_.try_emplace(segment, kHandlerAreaStart);
  if (segment != layout::bios_segment && inserted)
    stop("handlers added to a segment without a handler area");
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
    std::snprintf(text, sizeof text, "call to %04X:%04X, where no code is", target.segment,
                  target.offset);
    stop(text);
  }
  // Held for the call: the handler may replace itself at its own address.
  std::shared_ptr<const Handler> h = it->second;
  (*h)(r);
}

void Machine::interrupt(std::uint8_t n, Registers& r) {
  boundary();
  // Read after the boundary, since a hardware interrupt handler run there may have changed the
  // vector.
  FarPtr target = vector(n);
  if (handlers_.find(target.linear()) == handlers_.end()) {
    char text[112];
    std::snprintf(text, sizeof text, "INT %02Xh: vector %04X:%04X points at no code", n,
                  target.segment, target.offset);
    stop(text);
  }
  bool saved_if = interrupt_flag_;
  // The handler sees the caller's IF in r, as in pushed flags, while the machine's own flag is
  // off. Afterwards both are put back, whatever the handler did to them; other flags, such as
  // carry, stay as it left them to carry results.
  r.set_flag(flag::if_, saved_if);
  interrupt_flag_ = false;
  // Decided once, so a call and its result are traced together even if the handler switches
  // tracing.
  const std::optional<TraceArea> traced = traced_interrupt(n);
  if (traced) trace_.write(*traced, now(), interrupt_call_text(n, r));
  run_handler(target, r);
  if (traced) trace_.write(*traced, now(), interrupt_result_text(n, r));
  interrupt_flag_ = saved_if;
  r.set_flag(flag::if_, saved_if);
}

// A UART access as the trace shows it; reading LCR changes nothing.
void Machine::trace_uart(int number, Uart8250& u, std::uint8_t offset, bool write,
                         std::uint8_t value) {
  const bool dlab = (u.read(Uart8250::lcr, now(), cycles()) & Uart8250::lcr_dlab) != 0;
  trace_.write(TraceArea::serial, now(), uart_access_text(number, offset, dlab, write, value));
}

// INT 14h and 16h are the BIOS's calls a trace shows, INT 21h the DOS's.
std::optional<TraceArea> Machine::traced_interrupt(std::uint8_t n) const {
  if ((n == 0x14 || n == 0x16) && trace_.on(TraceArea::bios)) return TraceArea::bios;
  if (n == 0x21 && trace_.on(TraceArea::dos)) return TraceArea::dos;
  return std::nullopt;
}

void Machine::call_handler(FarPtr target, Registers& r) {
  // Unlike interrupt, this leaves IF alone: a chained handler runs with the state its caller had.
  boundary();
  run_handler(target, r);
}

// ---- ports ---------------------------------------------------------------------------

std::uint8_t Machine::in(std::uint16_t port) {
  boundary();
  std::int16_t i = port < port_index_.size() ? port_index_[port] : -1;
  // An unmapped or write-only port reads as FFh.
  if (i < 0 || !ports_[i].read) return 0xFF;
  std::uint8_t v = ports_[i].read(port);
  // Only the device read has moved on; its schedule may have changed.
  if (ports_[i].timed) time_.refresh_device_deadline();
  if (ports_[i].next_change) {
    // A program spinning on a bit that only time changes: the reads that would
    // find it unchanged are skipped, and the time they take passes at once.
    const std::uint64_t boundaries = time_.boundaries();
    // Consecutive boundary numbers prove that nothing else crossed a boundary between the two
    // reads: a poll at 100 matches one at 101, but an interrupt handler's port access in between
    // breaks the run.
    if (status_poll_.port == port && status_poll_.boundary + 1 == boundaries &&
        status_poll_.value == v) {
      time_.pass_cycles(ports_[i].next_change(cycles()) - cycles());
      v = ports_[i].read(port);
    }
    status_poll_ = {port, boundaries, v};
  }
  return v;
}

void Machine::out(std::uint16_t port, std::uint8_t value) {
  boundary();
  std::int16_t i = port < port_index_.size() ? port_index_[port] : -1;
  if (i < 0 || !ports_[i].write) return;
  ports_[i].write(port, value);
  // The write may have moved the device's next event; without this, boundaries would go on
  // comparing the time with the old deadline.
  if (ports_[i].timed) time_.refresh_device_deadline();
}

// ---- interrupts from the devices -------------------------------------------------

void Machine::deliver_interrupts() {
  // IF is off while a handler runs, so its own boundaries deliver nothing further unless it calls
  // sti. The loop then takes whatever is still requested.
  while (interrupt_flag_ && pic_->any_unmasked_request()) {
    auto vec = pic_->pending_vector();
    if (!vec) return;
    pic_->acknowledge();
    time_.interrupt_delivered();
    // Taken before IF is cleared, so the handler sees it set. This is a fresh set, discarded
    // afterwards: the handler cannot alter the interrupted code's registers.
    Registers r = registers();
    FarPtr target = vector(*vec);
    interrupt_flag_ = false;
    run_handler(target, r);
    interrupt_flag_ = true;
  }
}

Registers Machine::registers() const {
  Registers r;
  const GuestContext c = fibers_.context();
  r.ss = c.ss;
  r.sp = c.sp;
  r.ds = c.ds;
  r.es = c.ds;
  r.set_flag(flag::if_, interrupt_flag_);
  return r;
}

// ---- reports ------------------------------------------------------------------------

void Machine::report_notice(const std::string& text) {
  // Kept in order of first report, each text once.
  if (std::find(notices_.begin(), notices_.end(), text) == notices_.end()) notices_.push_back(text);
}

void Machine::report_unimplemented(const std::string& what) {
  if (std::find(unimplemented_.begin(), unimplemented_.end(), what) == unimplemented_.end())
    unimplemented_.push_back(what);
}

}  // namespace pc
