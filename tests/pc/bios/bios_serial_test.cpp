// INT 14h initialisation, and received bytes through the UART, the 8259 and a
// hooked vector.
#include <gtest/gtest.h>

#include "pc/boot.h"
#include "pc/devices/pic8259.h"
#include "pc/devices/uart8250.h"
#include "pc/line/serial_test_lines.h"
#include "pc/machine.h"

namespace {

using pc::Machine;
using pc::MachineConfig;
using pc::Registers;

struct InitCase {
  std::uint8_t parameter;
  std::uint16_t divisor;
  std::uint8_t lcr;
};

std::uint16_t divisor_latch(Machine& m, std::uint16_t base) {
  std::uint8_t lcr = m.in(base + 3);
  m.out(base + 3, lcr | 0x80);
  std::uint16_t d = static_cast<std::uint16_t>(m.in(base) | (m.in(base + 1) << 8));
  m.out(base + 3, lcr);
  return d;
}

TEST(BiosSerial, InitialisationSetsDivisorAndLineControlFromTheParameterByte) {
  const InitCase cases[] =
      {
          {0x03, 1047, 0x03}, {0x23, 768, 0x03}, {0x43, 384, 0x03},
          {0x63, 192, 0x03},  {0x83, 96, 0x03},  {0xA3, 48, 0x03},
          {0xC3, 24, 0x03},   {0xE3, 12, 0x03},  {0x4A, 384, 0x0A},  // 7 data bits, odd parity
          {0x9A, 96, 0x1A},                                          // 7 data bits, even parity
          {0xE7, 12, 0x07},                                          // 8 data bits, 2 stop bits
          {0x40, 384, 0x00},                                         // 5 data bits
          {0x5E, 384, 0x1E},  // even parity, 2 stop bits, 7 data bits
      };
  for (int port : {0, 1}) {
    for (const auto& c : cases) {
      Machine m(MachineConfig{});
      pc::boot(m);
      Registers r;
      r.set_ah(0x00);
      r.set_al(c.parameter);
      r.dx = static_cast<std::uint16_t>(port);
      m.interrupt(0x14, r);
      std::uint16_t base = port == 0 ? 0x3F8 : 0x2F8;
      EXPECT_EQ(divisor_latch(m, base), c.divisor) << std::hex << int(c.parameter);
      EXPECT_EQ(m.in(base + 3), c.lcr) << std::hex << int(c.parameter);
    }
  }
}

// A program's receive handler on vector 0Ch, as a serial driver installs it.
struct ReceiveHook {
  Machine& m;
  std::vector<std::uint8_t> received;
  explicit ReceiveHook(Machine& machine) : m(machine) {
    m.register_handler({0x2300, 0}, [this](Registers&) {
      m.in(0x3FD);
      received.push_back(m.in(0x3F8));
      m.out(0x20, 0x20);
    });
    m.set_vector(0x0C, {0x2300, 0});
  }
};

void open_com1(Machine& m, bool unmask) {
  Registers r;
  r.ax = 0x00E3;  // 9600 8N1
  r.dx = 0;
  m.interrupt(0x14, r);
  m.out(0x21, static_cast<std::uint8_t>(unmask ? (m.in(0x21) & ~0x10) : (m.in(0x21) | 0x10)));
  m.out(0x3F9, 0x01);  // received-data interrupt
  m.out(0x3FC, 0x0B);  // DTR, RTS, OUT2
}

TEST(BiosSerial, AReceivedByteRunsTheHookedVectorAtTheNextBoundary) {
  Machine m(MachineConfig{});
  pc::boot(m);
  pc::ScriptedLine line;
  m.attach_serial(1, &line);
  ReceiveHook hook(m);
  open_com1(m, true);
  line.send("Z");
  // The byte takes one character time (about 1 ms at 9600 baud) to arrive.
  for (int i = 0; i < 2000 && hook.received.empty(); ++i) m.boundary();
  ASSERT_EQ(hook.received, std::vector<std::uint8_t>{'Z'});
}

TEST(BiosSerial, NoDeliveryWhenMaskedOrWithInterruptsDisabled) {
  for (bool masked : {true, false}) {
    Machine m(MachineConfig{});
    pc::boot(m);
    pc::ScriptedLine line;
    m.attach_serial(1, &line);
    ReceiveHook hook(m);
    open_com1(m, !masked);
    if (!masked) m.cli();
    line.send("Q");
    for (int i = 0; i < 3000; ++i) m.boundary();
    EXPECT_TRUE(hook.received.empty()) << (masked ? "masked" : "IF clear");
    // Unmasking or STI lets the held request through at the next boundary.
    if (masked)
      m.out(0x21, m.in(0x21) & ~0x10);
    else
      m.sti();
    m.boundary();
    EXPECT_EQ(hook.received, std::vector<std::uint8_t>{'Q'}) << (masked ? "masked" : "IF clear");
  }
}

TEST(BiosSerial, BytesMoveAtTheProgrammedSpeed) {
  Machine m(MachineConfig{});
  pc::boot(m);
  pc::ScriptedLine line;
  m.attach_serial(1, &line);
  Registers r;
  r.ax = 0x00A3;  // 2400 baud 8N1: 10 bits, 4.1667 ms a byte
  r.dx = 0;
  m.interrupt(0x14, r);
  pc::Nanos start = m.now();
  for (char c : std::string("ATZ\r")) {
    while (!(m.in(0x3FD) & 0x20)) m.idle(pc::WaitReason::time);
    m.out(0x3F8, static_cast<std::uint8_t>(c));
  }
  while (!(m.in(0x3FD) & 0x40)) m.idle(pc::WaitReason::time);
  double ms = static_cast<double>(m.now() - start) / pc::kMillisecond;
  EXPECT_NEAR(ms, 4 * 4.1667, 0.2);
  EXPECT_EQ(line.transmitted_text(), "ATZ\r");
}

// A byte overrun by the next one: the receive call reports the overrun it
// saw while waiting, with the byte that stayed.
TEST(BiosSerial, ReceiveReportsTheErrorBitsOfTheLineStatusItWaitedOn) {
  Machine m(MachineConfig{});
  pc::boot(m);
  pc::ScriptedLine line;
  m.attach_serial(1, &line);
  Registers r;
  r.ax = 0x00E3;  // 9600 8N1, no interrupts
  r.dx = 0;
  m.interrupt(0x14, r);
  line.send("AB");
  for (int i = 0; i < 20000 && line.pending() > 0; ++i) m.boundary();
  ASSERT_EQ(line.pending(), 0u);
  r.ax = 0x0200;
  r.dx = 0;
  m.interrupt(0x14, r);
  EXPECT_EQ(r.al(), 'B');
  EXPECT_EQ(r.ah(), pc::Uart8250::lsr_oe);
  // The status was read once: the next receive finds neither byte nor error.
  r.ax = 0x0200;
  r.dx = 0;
  m.interrupt(0x14, r);
  EXPECT_EQ(r.ah(), 0x80);
}

}  // namespace
