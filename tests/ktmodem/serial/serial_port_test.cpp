// The serial port driver against scripted far ends on COM1 and COM2, in
// virtual time: opening and closing, the receive ring, the XON/XOFF handshake,
// test mode, the modem-control lines, the break and the waits.
#include "ktmodem/serial/serial_port.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/bios/bios_data.h"
#include "pc/boot.h"
#include "pc/devices/pit8253.h"
#include "pc/line/serial_test_lines.h"
#include "pc/machine.h"
#include "resident/reslib_state.h"

namespace {

using modem::SerialPortState;
using pc::FarPtr;
using pc::kMillisecond;
using pc::kSecond;
using pc::Nanos;
using pc::Registers;

// Runs the driver on an emulated PC with a scripted line on each COM port. The receive interrupt
// handler puts arriving bytes into a ring in the driver's state, and the foreground calls take
// them out and send flow-control bytes. Tests look at that state, at the UART and
// interrupt-controller ports, and at what the line recorded. The state, the port number and the
// receive handlers have to be in place before port_open, and line traffic moves only as virtual
// time passes.
constexpr std::uint16_t kCodeSegment = 0x1F00;
// This segment holds the port number at 0010h, the driver's state at 0100h and, for the
// far-pointer write, a string at 0800h.
constexpr std::uint16_t kDataSegment = 0x2000;
constexpr std::uint16_t kStateOffset = 0x0100;
constexpr std::uint16_t kCommPortOffset = 0x0010;
constexpr std::uint16_t kTextOffset = 0x0800;

// The byte is in the INT 14h format: the top three bits, 111, give 9600 baud, the parity and stop
// bits are zero, and the low bits 11 give 8 data bits.
constexpr std::uint8_t k9600N81 = 0xE3;
const std::string kXon = "\x11";
const std::string kXoff = "\x13";

struct SerialPort : ::testing::Test {
  // The lines outlive the machine they are plugged into.
  pc::ScriptedLine com1, com2;
  // Takes the bytes the driver hands to the callback below, which test mode uses in place of the
  // line.
  std::string echoed;
  pc::Machine m{pc::MachineConfig{}};
  modem::SerialPortContext ctx{
      m, kDataSegment, kStateOffset, kCommPortOffset, kCodeSegment, [this](std::uint8_t b) {
        echoed.push_back(static_cast<char>(b));
      }};

  SerialPort() {
    pc::boot(m);
    m.attach_serial(1, &com1);
    m.attach_serial(2, &com2);
    // The handlers are registered with the code segment and the state offset only; the data
    // segment is given in this word of the code segment.
    m.memory().write16(FarPtr{kCodeSegment, resident::code::data_segment_word}, kDataSegment);
    state() = modem::initial_serial_port_state();
    set_comm_port(1);
    modem::register_receive_handlers(m, kCodeSegment, kStateOffset);
  }

  // A reference to the driver's live state: tests set fields through it and see what the receive
  // handler changed.
  SerialPortState& state() { return modem::serial_state(ctx); }
  void set_comm_port(std::uint16_t v) {
    m.memory().write16(FarPtr{kDataSegment, kCommPortOffset}, v);
  }
  pc::ScriptedLine& line(int port) { return port == 1 ? com1 : com2; }

  // Lets the far end's queued bytes arrive and the handler take them.
  void receive(pc::ScriptedLine& from, const std::string& bytes) {
    from.send(bytes);
    while (from.pending() > 0) m.delay(kMillisecond);
    // A 10-bit character takes about 1.04 ms at 9600 baud, so this leaves time for the last one to
    // be handled.
    m.delay(2 * kMillisecond);
  }
  void receive(const std::string& bytes) { receive(com1, bytes); }
  // A period of 251 does not divide a power of two: the byte 1024 places on from a 0 is 20, so
  // data shifted by a whole ring would not match.
  static std::string pattern(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>(i % 251));
    return s;
  }
  // The end is -1 and not 0, because zero bytes are ordinary data; pattern() starts with one.
  std::string read_all() {
    std::string s;
    for (std::int16_t c; (c = modem::port_read_byte(ctx)) != -1;) s.push_back(static_cast<char>(c));
    return s;
  }
};

// ---- opening, closing, choosing the port --------------------------------------------

// A hook that records the calls of one interrupt and passes them on.
struct CallRecorder {
  std::vector<Registers> calls;
  std::vector<bool> caller_if;
  // The hook's lambda keeps a pointer to this object, so the recorder has to stay where it is for
  // as long as the interrupt can be raised. The vector is not put back.
  CallRecorder(pc::Machine& m, std::uint8_t vector, FarPtr at) {
    FarPtr previous = m.vector(vector);
    m.register_handler(at, [this, &m, previous](Registers& r) {
      // Copied before the earlier handler runs, since that handler may change the registers.
      calls.push_back(r);
      caller_if.push_back(r.flag_set(pc::flag::if_));
      m.call_handler(previous, r);
    });
    m.set_vector(vector, at);
  }
};

struct OpenCase {
  std::uint16_t comm_port;
  std::uint8_t parameter;
  int port;  // 1 or 2
  std::uint32_t baud;
  std::uint8_t data_bits;
  char parity;
};

TEST_F(SerialPort, OpenProgramsTheChosenPortThroughTheBiosAndHooksItsInterrupt) {
  // 43h is 300 baud 8N1, 8Ah is 1200 baud with 7 bits and odd parity, and FAh is 9600 with 7 bits
  // and even parity. The numbers 0 and 7 both select COM2: only 1 means COM1 here.
  const OpenCase cases[] = {
      {1, 0x43, 1, 300, 8, 'N'},
      {2, 0x8A, 2, 1200, 7, 'O'},
      {0, 0xFA, 2, 9600, 7, 'E'},
      {7, 0xE3, 2, 9600, 8, 'N'},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.comm_port);
    pc::ScriptedLine com1_line, com2_line;
    pc::Machine pc_m{pc::MachineConfig{}};
    pc::boot(pc_m);
    pc_m.attach_serial(1, &com1_line);
    pc_m.attach_serial(2, &com2_line);
    pc::ScriptedLine& chosen = c.port == 1 ? com1_line : com2_line;
    pc::ScriptedLine& other = c.port == 1 ? com2_line : com1_line;
    modem::SerialPortContext x{pc_m, kDataSegment, kStateOffset, kCommPortOffset, kCodeSegment, {}};
    pc_m.memory().write16(FarPtr{kCodeSegment, 0}, kDataSegment);
    modem::serial_state(x) = modem::initial_serial_port_state();
    pc_m.memory().write16(FarPtr{kDataSegment, kCommPortOffset}, c.comm_port);
    modem::register_receive_handlers(pc_m, kCodeSegment, kStateOffset);
    CallRecorder bios(pc_m, 0x14, FarPtr{0x1E00, 0});
    CallRecorder dos(pc_m, 0x21, FarPtr{0x1E00, 1});
    // Read after the hooks are in and just before the open, so that the comparison below shows
    // only what port_open changed.
    const std::uint8_t mask_before = pc_m.in(0x21);

    modem::port_open(x, c.parameter);

    const modem::SerialPortInfo& p = modem::serial_ports[c.port - 1];
    ASSERT_EQ(bios.calls.size(), 1u);
    EXPECT_EQ(bios.calls[0].ax, c.parameter);
    // The BIOS counts ports from 0, so COM2 is DX = 1.
    EXPECT_EQ(bios.calls[0].dx, c.port - 1);
    ASSERT_EQ(dos.calls.size(), 1u);
    // Function 25h sets the vector named in AL to DS:DX.
    EXPECT_EQ(dos.calls[0].ax, 0x2500 | p.vector);
    EXPECT_EQ(dos.calls[0].ds, kCodeSegment);
    EXPECT_EQ(dos.calls[0].dx, p.handler_offset);
    EXPECT_FALSE(dos.caller_if[0]) << "vector written with interrupts enabled";
    EXPECT_EQ(pc_m.vector(p.vector), (FarPtr{kCodeSegment, p.handler_offset}));
    // Only this port's bit is cleared; the other interrupts keep their mask.
    EXPECT_EQ(pc_m.in(0x21), mask_before & ~p.irq_mask);
    EXPECT_EQ(pc_m.in(p.base + 1), 0x01);
    // The low five bits of the BIOS parameter have the layout of the line control register.
    // Equality also shows that the divisor latch bit is off again.
    EXPECT_EQ(pc_m.in(p.base + 3), c.parameter & 0x1F);
    // DTR, RTS and OUT2. On a PC, OUT2 lets the UART's interrupt through to the controller, so
    // without it nothing would reach the ring.
    EXPECT_EQ(pc_m.in(p.base + 4), 0x0B);
    EXPECT_TRUE(pc_m.interrupts_enabled());
    EXPECT_EQ(chosen.format().baud, c.baud);
    EXPECT_EQ(chosen.format().data_bits, c.data_bits);
    EXPECT_EQ(chosen.format().parity, c.parity);
    EXPECT_TRUE(chosen.dtr() && chosen.rts());
    EXPECT_FALSE(other.dtr() || other.rts());

    // Both directions go through the chosen port only.
    chosen.send("ok");
    other.send("no");
    // The slowest case is 300 baud, where a character takes about 33 ms and the two together about
    // 67 ms.
    pc_m.delay(150 * kMillisecond);
    EXPECT_EQ(modem::port_read_byte(x), 'o');
    EXPECT_EQ(modem::port_read_byte(x), 'k');
    EXPECT_EQ(modem::port_read_byte(x), -1);
    modem::port_write_string(x, "AT\r");
    pc_m.delay(100 * kMillisecond);
    EXPECT_EQ(chosen.transmitted_text(), "AT\r");
    EXPECT_EQ(other.transmitted_text(), "");
  }
}

// The second open comes once straight after the first and once after a close. The count has to be
// cleared with the ring, as the handshake threshold is judged by the fill.
TEST_F(SerialPort, OpenDiscardsWhatTheRingHeld) {
  modem::port_open(ctx, k9600N81);
  receive("held");
  ASSERT_TRUE(modem::port_has_input(ctx));
  modem::port_open(ctx, 0x83);  // another speed
  EXPECT_FALSE(modem::port_has_input(ctx));
  EXPECT_EQ(modem::port_read_byte(ctx), -1);
  EXPECT_EQ(state().rx_count.as_signed(), 0);

  receive("again");
  modem::port_close(ctx);
  modem::port_open(ctx, k9600N81);
  EXPECT_EQ(modem::port_read_byte(ctx), -1);
  EXPECT_EQ(state().rx_count.as_signed(), 0);
  receive("new");
  EXPECT_EQ(read_all(), "new");
}

// The reopen of a port in use: the ring goes on, the new codes apply, and
// with the handshake on the remote is held by one XOFF; the next read lets it
// go.
TEST_F(SerialPort, ReopenKeepsTheRingAndHoldsTheRemoteWithOneXoff) {
  for (bool handshake : {true, false}) {
    modem::set_xon_xoff(ctx, handshake);
    // Each round starts with no flow byte on record, so the one sent in the round before has no
    // influence.
    state().last_flow_char = 0;
    modem::port_open(ctx, k9600N81);
    receive("held");
    // com1 keeps its record through both rounds, so only what follows this point is looked at.
    const std::size_t sent_before = com1.transmitted().size();
    modem::port_reopen(ctx, 0x83);  // 1200 baud
    EXPECT_EQ(com1.format().baud, 1200u);
    const std::string sent = com1.transmitted_text().substr(sent_before);
    EXPECT_EQ(sent, handshake ? kXoff : "") << handshake;
    // Four bytes are far below half a ring, so the XOFF came from the reopen and not from the
    // fill.
    EXPECT_EQ(state().rx_count.as_signed(), 4);
    receive("more");
    std::string read;
    // This read goes through comm_read_byte because that is the call that sends the XON.
    for (std::int16_t c; (c = modem::comm_read_byte(ctx)) != -1;)
      read.push_back(static_cast<char>(c));
    EXPECT_EQ(read, "heldmore");
    m.delay(20 * kMillisecond);  // the XON's character time at 1200 baud
    EXPECT_EQ(com1.transmitted_text().substr(sent_before), handshake ? kXoff + kXon : "")
        << handshake;
    modem::port_close(ctx);
  }
}

TEST_F(SerialPort, CloseMasksTheInterruptAndKeepsTheLineOnlyWhenAsked) {
  struct Case {
    bool keep;
    // 03h is DTR and RTS without OUT2: even when the line is kept, the path for the interrupt is
    // shut.
    std::uint8_t mcr;
  };
  for (const Case c : {Case{false, 0x00}, Case{true, 0x03}}) {
    SCOPED_TRACE(c.keep);
    modem::port_open(ctx, k9600N81);
    modem::set_keep_line_on_close(ctx, c.keep);
    modem::port_close(ctx);
    // Bit 4 of the controller's mask is IRQ 4, the interrupt of COM1.
    EXPECT_EQ(m.in(0x21) & 0x10, 0x10);
    EXPECT_EQ(m.in(0x3F9), 0x00);
    EXPECT_EQ(m.in(0x3FC), c.mcr);
    EXPECT_EQ(com1.dtr(), c.keep);
    EXPECT_EQ(com1.rts(), c.keep);
    EXPECT_TRUE(m.interrupts_enabled());
    receive("late");
    EXPECT_FALSE(modem::port_has_input(ctx)) << "received after close";
  }
}

// ---- the receive ring -------------------------------------------------------------------

TEST_F(SerialPort, TheRingHolds1023BytesAndTheCountStaysTrueAfterAnOverflow) {
  // With the handshake off, the overflow is reached without any flow bytes on the line.
  modem::set_xon_xoff(ctx, false);
  modem::port_open(ctx, k9600N81);
  const std::string sent = pattern(1100);
  receive(sent);
  EXPECT_EQ(state().rx_count.as_signed(), 1023);
  // The oldest bytes stay and the last 77 of the 1100 are dropped.
  EXPECT_EQ(read_all(), sent.substr(0, 1023));
  EXPECT_EQ(state().rx_count.as_signed(), 0);

  // The stop threshold still follows the fill.
  modem::set_xon_xoff(ctx, true);
  // Filling to exactly 512 tests the count: had the overflow left it wrong, the threshold would be
  // met at another fill. One read then leaves 511.
  receive(pattern(512));
  EXPECT_EQ(modem::comm_read_byte(ctx), 0);
  m.delay(10 * kMillisecond);
  EXPECT_EQ(com1.transmitted_text(), kXoff);
  EXPECT_EQ(state().rx_count.as_signed(), 511);
}

TEST_F(SerialPort, TheRingWrapsAroundItsEnd) {
  modem::port_open(ctx, k9600N81);
  const std::string first = pattern(1000);
  // The handshake is on in the initial state, but the scripted line does not obey an XOFF, so all
  // 1000 bytes arrive.
  receive(first);
  EXPECT_EQ(read_all(), first);
  // Taking out 1000 bytes leaves the ring's positions near its end, so these 600 have to run
  // across it.
  const std::string second(600, 'w');
  receive(second);
  EXPECT_EQ(state().rx_count.as_signed(), 600);
  EXPECT_EQ(read_all(), second);
}

// ---- XON/XOFF ---------------------------------------------------------------------------

// Ways the stopped remote is let go again.
enum class Resume { byte_below_half, ring_empty };

// The expected string is all that the far end gets over the whole case, not only at the resume.
struct HandshakeCase {
  bool enabled;
  Resume resume;
  std::string transmitted;
};

TEST_F(SerialPort, TheHandshakeSendsOneXoffAtHalfFullAndOneXonToResume) {
  const HandshakeCase cases[] = {
      {true, Resume::byte_below_half, kXon + kXoff + kXon},
      {true, Resume::ring_empty, kXon + kXoff + kXon},
      {false, Resume::byte_below_half, ""},
      {false, Resume::ring_empty, ""},
  };
  for (const HandshakeCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.enabled << " " << static_cast<int>(c.resume));
    // A line of its own gives each case an empty record.
    pc::ScriptedLine far;
    m.attach_serial(1, &far);
    state() = modem::initial_serial_port_state();
    modem::set_xon_xoff(ctx, c.enabled);
    modem::port_open(ctx, k9600N81);
    auto sent = [&] {
      // Gives the last flow byte time to leave the UART before the record is read.
      m.delay(5 * kMillisecond);
      return far.transmitted_text();
    };

    // Nothing ever received: the first empty read lets the remote go, once.
    EXPECT_EQ(modem::comm_read_byte(ctx), -1);
    EXPECT_EQ(modem::comm_read_byte(ctx), -1);
    EXPECT_EQ(sent(), c.enabled ? kXon : "");

    // 511 held is below the threshold, 512 reaches it.
    receive(far, pattern(511));
    EXPECT_EQ(modem::comm_read_byte(ctx), 0);
    EXPECT_EQ(sent(), c.enabled ? kXon : "");
    // One read took the fill from 511 to 510, and these two bring it to 512.
    receive(far, pattern(2));
    EXPECT_EQ(modem::comm_read_byte(ctx), 1);
    // Leaves 411 in the ring, well below half, and still no XON goes out: reading down is not
    // enough to let the remote go.
    for (int i = 0; i < 100; ++i) modem::comm_read_byte(ctx);
    EXPECT_EQ(sent(), c.enabled ? kXon + kXoff : "");

    if (c.resume == Resume::byte_below_half) {
      // A byte that arrives while the fill is below half asks for the resume, and the next read
      // sends the XON.
      receive(far, "z");
      modem::comm_read_byte(ctx);
      EXPECT_EQ(sent(), c.transmitted);
    }
    std::string rest;
    for (std::int16_t b; (b = modem::comm_read_byte(ctx)) != -1;)
      rest.push_back(static_cast<char>(b));
    // The same number in both cases: the extra "z" was made up for by the extra read.
    EXPECT_EQ(rest.size(), 411u);
    EXPECT_EQ(modem::comm_read_byte(ctx), -1);
    EXPECT_EQ(modem::comm_read_byte(ctx), -1);
    EXPECT_EQ(sent(), c.transmitted);
    // The machine holds a pointer to the line, so com1 goes back in before `far` is destroyed.
    m.attach_serial(1, &com1);
  }
}

// The receive handler itself stops the remote at half a ring, whatever the
// foreground is doing; toggling the handshake then clears the request, and
// nothing more goes out.
TEST_F(SerialPort, TheHandlerSendsTheXoffAndTogglingClearsTheRequest) {
  modem::port_open(ctx, k9600N81);
  // No read follows, so the XOFF seen below can only have come from the handler.
  receive(pattern(600));
  ASSERT_EQ(state().flow_request, modem::kFlowStop);
  m.delay(5 * kMillisecond);
  EXPECT_EQ(com1.transmitted_text(), kXoff);
  EXPECT_EQ(state().last_flow_char, modem::kXoff);
  modem::set_xon_xoff(ctx, false);
  modem::set_xon_xoff(ctx, true);
  EXPECT_EQ(state().xon_xoff_enabled, 1);
  EXPECT_EQ(state().flow_request, modem::kFlowNone);
  // The ring still holds 599 bytes after this read, above the threshold, yet no second XOFF is
  // sent.
  modem::comm_read_byte(ctx);
  m.delay(5 * kMillisecond);
  EXPECT_EQ(com1.transmitted_text(), kXoff);
}

// ---- transmission and test mode -----------------------------------------------------

TEST_F(SerialPort, AWriteAfterDropLineRaisesDtrAndRtsAgain) {
  modem::port_open(ctx, k9600N81);
  modem::drop_line(ctx);
  EXPECT_FALSE(com1.dtr() || com1.rts());
  EXPECT_EQ(m.in(0x3FC), 0x08) << "OUT2 stays on";

  const char text[] = "ATZ\r";
  // The size includes the terminating zero, which is needed because port_write_string gets an
  // address and no length.
  m.memory().write_block(FarPtr{kDataSegment, kTextOffset}.linear(), text, sizeof text);
  modem::port_write_string(ctx, FarPtr{kDataSegment, kTextOffset});
  // A null far pointer and a null host pointer write nothing; the record below holds only the
  // first string.
  modem::port_write_string(ctx, FarPtr{});
  modem::port_write_string(ctx, static_cast<const char*>(nullptr));
  m.delay(20 * kMillisecond);
  EXPECT_TRUE(com1.dtr() && com1.rts());
  EXPECT_EQ(com1.transmitted_text(), "ATZ\r");
  ASSERT_FALSE(com1.changes().empty());
  // The last signal change is no later than the first byte, so the lines were up before anything
  // was sent.
  EXPECT_LE(com1.changes().back().at, com1.transmitted().front().at);
}

TEST_F(SerialPort, TestModeEchoesEveryByteAndSendsNone) {
  state().test_mode = 1;
  modem::port_open(ctx, k9600N81);
  modem::drop_line(ctx);
  EXPECT_EQ(modem::comm_read_byte(ctx), -1);  // XON
  receive(pattern(512));
  modem::comm_read_byte(ctx);  // XOFF
  modem::port_write_string(ctx, "AT\r");
  // A zero byte cannot be part of a C string, so it goes through the single-byte call.
  modem::port_write_byte(ctx, 0x00);
  m.delay(20 * kMillisecond);
  EXPECT_EQ(echoed, kXon + kXoff + "AT\r" + std::string(1, '\0'));
  EXPECT_EQ(com1.transmitted_text(), "");
  // Outside test mode a write after drop_line raises both lines again; here they stay down.
  EXPECT_FALSE(com1.dtr() || com1.rts());
}

// ---- modem status and break ---------------------------------------------------------

TEST_F(SerialPort, CarrierFollowsDcdOfTheChosenPort) {
  for (std::uint16_t comm_port : {1, 2}) {
    set_comm_port(comm_port);
    modem::port_open(ctx, k9600N81);
    pc::ScriptedLine& chosen = line(comm_port);
    pc::ScriptedLine& other = line(3 - comm_port);
    // The other port always shows the opposite signal first, so a driver that read the wrong UART
    // would fail both checks.
    other.set_dcd(true);
    chosen.set_dcd(false);
    EXPECT_FALSE(modem::carrier_detected(ctx));
    chosen.set_dcd(true);
    EXPECT_TRUE(modem::carrier_detected(ctx));
    other.set_dcd(false);
  }
}

TEST_F(SerialPort, BreakClearsThenSetsTheBreakBitAndLastsUntilTheNextOpen) {
  using Signal = pc::ScriptedLine::Signal;
  modem::port_open(ctx, k9600N81);
  modem::send_break(ctx);
  EXPECT_TRUE(com1.in_break());
  // 40h is the break bit, on top of 03h for 8N1.
  EXPECT_EQ(m.in(0x3FB), 0x43);

  const std::size_t before = com1.changes().size();
  modem::send_break(ctx);
  // A second break while one is on makes two changes, off and then on, so that the far end sees a
  // new start.
  ASSERT_EQ(com1.changes().size(), before + 2);
  const auto& off = com1.changes()[before];
  const auto& on = com1.changes()[before + 1];
  EXPECT_EQ(off.signal, Signal::line_break);
  EXPECT_FALSE(off.on);
  EXPECT_EQ(on.signal, Signal::line_break);
  EXPECT_TRUE(on.on);
  // The gap is ten units, or 100 ms, as 100 units make a second.
  EXPECT_GE(on.at - off.at, 10 * modem::kDelayUnit);
  EXPECT_LT(on.at - off.at, 10 * modem::kDelayUnit + kMillisecond);

  m.delay(kSecond);
  EXPECT_TRUE(com1.in_break());
  // Opening programs the line control register anew, and that clears the break bit.
  modem::port_open(ctx, k9600N81);
  EXPECT_FALSE(com1.in_break());
  EXPECT_EQ(m.in(0x3FB), 0x03);
}

// ---- waiting ----------------------------------------------------------------------------

TEST_F(SerialPort, DelayUnitsMakeAHundredthOfASecond) {
  // The transfer's timed_read(n) is 100 n unit waits: n seconds.
  const Nanos start = m.now();
  modem::delay_units(m, 300);
  EXPECT_GE(m.now() - start, 3 * kSecond);
  EXPECT_LT(m.now() - start, 3 * kSecond + kMillisecond);
}

TEST_F(SerialPort, WaitSecondsCountsEighteenTicksASecondAcrossMidnight) {
  struct Case {
    std::uint32_t start_count;
    std::int16_t seconds;
  };
  const Case cases[] = {
      {1000, 2},
      {pc::bda::ticks_per_day - 20, 3},
      {pc::bda::ticks_per_day - 36, 2},  // ends on the stroke of midnight
      {pc::bda::ticks_per_day - 1, 1},
      {5000, 0},
  };
  // About 54.9 ms, which makes 18 ticks slightly less than a second.
  const Nanos tick = 65536 * kSecond / pc::Pit8253::input_hz;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start_count);
    pc::Machine pc_m{pc::MachineConfig{}};
    pc::boot(pc_m);
    std::uint32_t first = 0, last = 0;
    Nanos began = 0, ended = 0;
    bool done = false;
    // The wait runs as the machine's program, so run_for can stop after ten seconds even if it
    // never returns; the longest wait is three.
    pc_m.start([&] {
      Registers r = pc_m.registers();
      // INT 1Ah function 1 sets the tick count from CX:DX, high word first.
      r.ax = 0x0100;
      r.cx = static_cast<std::uint16_t>(c.start_count >> 16);
      r.dx = static_cast<std::uint16_t>(c.start_count);
      pc_m.interrupt(0x1A, r);
      first = pc_m.memory().read32(pc::bda::base + pc::bda::timer_count);
      began = pc_m.now();
      modem::wait_seconds(pc_m, c.seconds);
      ended = pc_m.now();
      last = pc_m.memory().read32(pc::bda::base + pc::bda::timer_count);
      done = true;
    });
    pc_m.run_for(10 * kSecond);
    ASSERT_TRUE(done) << "the wait never ended";
    // Adding a day keeps the unsigned difference from going below zero. From 20 ticks before
    // midnight, 54 ticks end at 34, and 34 + day - (day - 20) is 54.
    const std::uint32_t elapsed = (last + pc::bda::ticks_per_day - first) % pc::bda::ticks_per_day;
    EXPECT_EQ(elapsed, 18u * static_cast<std::uint32_t>(c.seconds));
    if (c.seconds > 0) {
      // The wait may begin late in a tick, so the first one counted can be almost empty; hence one
      // tick less.
      EXPECT_GT(ended - began, (18 * c.seconds - 1) * tick);
    }
    EXPECT_LE(ended - began, 18 * c.seconds * tick + kMillisecond);
  }
}

}  // namespace
