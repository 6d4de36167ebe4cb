// The virtual PC's hot paths: a hooked keyboard-service call and a received
// serial byte.
#include "bench/bench_timing.h"
#include "pc/boot.h"
#include "pc/devices/keyboard_port.h"
#include "pc/line/serial_line.h"
#include "pc/machine.h"

namespace {

// A far end that always has the next byte ready.
class FloodLine : public pc::SerialLine {
 public:
  void transmit(std::uint8_t, pc::Nanos) override {}
  std::optional<std::uint8_t> receive(pc::Nanos) override { return next_++; }
  pc::Nanos next_event(pc::Nanos now) override { return now; }

 private:
  std::uint8_t next_ = 0;
};

double int16_chain_ns() {
  pc::Machine m(pc::MachineConfig{});
  pc::boot(m);
  for (std::uint16_t seg : {0x2000, 0x2100}) {
    pc::FarPtr previous = m.vector(0x16);
    m.register_handler({seg, 0}, [&m, previous](pc::Registers& r) { m.call_handler(previous, r); });
    m.set_vector(0x16, {seg, 0});
  }
  // Called from the DOS side, as an application polls, with a key waiting (an
  // empty ring would let idle time pass at every call).
  m.keyboard().press(0x1E61);
  m.boundary();
  double ns = 0;
  m.start([&] {
    pc::Registers r = m.registers();
    ns = bench::ns_per_call(200000, [&] {
      r.ax = 0x0100;
      m.interrupt(0x16, r);
    });
    for (;;) {
      r.ax = 0x0000;  // an application waiting for keys lets time pass
      m.interrupt(0x16, r);
    }
  });
  m.run_until_idle(3600 * pc::kSecond);
  return ns;
}

double uart_rx_byte_ns() {
  pc::Machine m(pc::MachineConfig{});
  pc::boot(m);
  FloodLine line;
  m.attach_serial(1, &line);
  // A receive handler storing into a ring in emulated memory, as a driver does.
  std::uint32_t ring = 0x30000;
  std::uint16_t write_pos = 0;
  long received = 0;
  m.register_handler({0x2200, 0}, [&](pc::Registers&) {
    m.sti();
    m.in(0x3FD);
    std::uint8_t b = m.in(0x3F8);
    m.memory().write8(ring + write_pos, b);
    write_pos = static_cast<std::uint16_t>((write_pos + 1) & 1023);
    ++received;
    m.cli();
    m.out(0x20, 0x20);
  });
  m.set_vector(0x0C, {0x2200, 0});
  pc::Registers r;
  r.ax = 0x00E3;  // 9600 8N1
  m.interrupt(0x14, r);
  m.out(0x21, m.in(0x21) & ~0x10);
  m.out(0x3F9, 0x01);
  m.out(0x3FC, 0x0B);
  // Each byte: wait (in virtual time) for it, take it through IRQ4 and the handler.
  double ns = 0;
  m.start([&] {
    ns = bench::ns_per_call(50000, [&] {
      long before = received;
      while (received == before) m.idle(pc::WaitReason::time);
    });
    m.attach_serial(1, nullptr);  // nothing more arrives: the machine goes idle
    for (;;) {
      pc::Registers k = m.registers();
      k.ax = 0x0000;
      m.interrupt(0x16, k);
    }
  });
  m.run_until_idle(3600 * pc::kSecond);
  return ns;
}

}  // namespace

int main() {
  bench::report("int16_chain_ns", int16_chain_ns(), "ns");
  bench::report("uart_rx_byte_ns", uart_rx_byte_ns(), "ns");
}
