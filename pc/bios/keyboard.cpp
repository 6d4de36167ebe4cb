// INT 09h (keyboard interrupt) and INT 16h (keyboard service) over the ring in
// the BIOS data area.
#include "pc/bios/bios.h"
#include "pc/bios/bios_data.h"
#include "pc/machine.h"
#include "pc/port_registers.h"

namespace pc::bios {

namespace {

struct Ring {
  Memory& mem;
  std::uint16_t start() const { return mem.read16(bda::base + bda::kbd_start); }
  std::uint16_t end() const { return mem.read16(bda::base + bda::kbd_end); }
  std::uint16_t head() const { return mem.read16(bda::base + bda::kbd_head); }
  std::uint16_t tail() const { return mem.read16(bda::base + bda::kbd_tail); }
  std::uint16_t advance(std::uint16_t p) const {
    p = static_cast<std::uint16_t>(p + 2);
    return p >= end() ? start() : p;
  }
  bool empty() const { return head() == tail(); }
  std::uint16_t peek() const { return mem.read16(bda::base + head()); }
  std::uint16_t take() {
    std::uint16_t w = peek();
    mem.write16(bda::base + bda::kbd_head, advance(head()));
    return w;
  }
  bool put(std::uint16_t w) {
    std::uint16_t next = advance(tail());
    if (next == head()) return false;
    mem.write16(bda::base + tail(), w);
    mem.write16(bda::base + bda::kbd_tail, next);
    return true;
  }
};

}  // namespace

void install_keyboard(Machine& m, std::shared_ptr<ClockPolling> polling) {
  // INT 09h, IRQ1: take the key from the keyboard port into the ring; a full
  // ring drops it with a beep.
  // CTRL-BREAK (the key word 0000h) empties the ring, sets the break flag,
  // calls INT 1Bh and leaves 0000h in the ring, as the PC's ROM does.
  m.set_vector(0x09, m.add_handler(layout::bios_segment, [&m](Registers& r) {
    std::uint8_t scan = m.in(0x60);
    std::uint8_t ch = m.in(0x6A);
    std::uint8_t b = m.in(0x61);
    m.out(0x61, b | 0x80);
    m.out(0x61, b & 0x7F);
    Ring ring{m.memory()};
    if (scan == 0 && ch == 0) {
      m.memory().write16(bda::base + bda::kbd_head, ring.tail());
      m.memory().write8(bda::base + bda::break_flag,
                        m.memory().read8(bda::base + bda::break_flag) | 0x80);
      Registers saved = r;
      m.interrupt(0x1B, r);
      r = saved;
    }
    bool stored = ring.put(static_cast<std::uint16_t>((scan << 8) | ch));
    m.out(Pic8259Registers::command_port, Pic8259Registers::non_specific_eoi);
    if (!stored) beep(m);
  }));

  // INT 16h.
  m.set_vector(0x16, m.add_handler(layout::bios_segment, [&m, polling](Registers& r) {
    Ring ring{m.memory()};
    switch (r.ah()) {
      case 0x00:  // read key: waits; AX = scan code << 8 | character
        m.sti();
        while (ring.empty()) {
          if (m.on_driver() && m.next_activity() == kNever)
            m.stop("INT 16h read on the driver's own stack with no key to come");
          m.set_reading_key(true);
          m.idle(WaitReason::key);
          m.set_reading_key(false);
        }
        r.ax = ring.take();
        break;
      case 0x01:  // key status: ZF set when none waits, else AX = the key, not taken
        if (polling->slice_released) {
          // The program has just waited in the idle call.
          polling->slice_released = false;
          polling->read_since_key_poll = false;
          polling->key_polled_since_read = true;
        } else if (ring.empty()) {
          // A program that reads the clock between key polls waits for time
          // as well: it needs the next tick.
          const WaitReason reason =
              polling->read_since_key_poll ? WaitReason::key_and_clock : WaitReason::key;
          polling->read_since_key_poll = false;
          polling->key_polled_since_read = true;
          m.sti();
          m.idle(reason);
        }
        if (ring.empty()) {
          r.set_zf(true);
        } else {
          r.set_zf(false);
          r.ax = ring.peek();
        }
        break;
      case 0x02:  // shift status -> AL
        r.set_al(m.memory().read8(bda::base + bda::shift_flags));
        break;
      default:
        m.report_unimplemented("INT 16h function " + std::to_string(r.ah()));
        break;
    }
  }));
}

}  // namespace pc::bios
