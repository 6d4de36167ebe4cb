#pragma once
// 8250 asynchronous communications element (8250A/16450 register set, no FIFO),
// as on the PC's COM1 (3F8h, IRQ4) and COM2 (2F8h, IRQ3).
//
//  off  dlab  r/w  register
//  +0   0     r    RBR  received byte (reading clears lsr.dr)
//  +0   0     w    THR  byte to transmit (writing clears lsr.thre)
//  +0   1     rw   DLL  divisor latch, low byte
//  +1   0     rw   IER  0 erbfi received data, 1 etbei THR empty, 2 elsi line status,
//                       3 edssi modem status
//  +1   1     rw   DLM  divisor latch, high byte
//  +2   -     r    IIR  0 set: nothing pending; bits 2-1 the source, highest first:
//                       11 line status, 10 received data, 01 THR empty, 00 modem status
//  +3   -     rw   LCR  1-0 wls (data bits - 5), 2 stb (2 stop bits), 3 pen, 4 eps,
//                       5 stick parity, 6 set break, 7 dlab
//  +4   -     rw   MCR  0 dtr, 1 rts, 2 out1, 3 out2, 4 loop
//  +5   -     r    LSR  0 dr, 1 oe, 2 pe, 3 fe, 4 bi, 5 thre, 6 temt (reading clears 1-4)
//  +6   -     r    MSR  0 dcts, 1 ddsr, 2 teri, 3 ddcd (cleared by reading), 4 cts,
//                       5 dsr, 6 ri, 7 dcd
//  +7   -     rw   SCR  scratch
//
// Clock 1.8432 MHz: baud = 115200 / divisor; divisor 0 stops the baud generator.
// A byte written to THR moves to the shift register when that is free and reaches
// the line one character time later. A byte the line has for the receiver is on
// the wire from when the line had it (as the UART first saw it so), or from the
// end of the byte before it, and reaches RBR one character time later: an echo
// takes two character times, as on a real line. Both directions keep the
// line's own clock: the next byte is due one character time after the last one
// was due, however late the UART is updated, so a host that runs late loses no
// line time and the bytes due meanwhile follow each other at once.
//
// A byte due while dr is still set overruns (sets oe and replaces RBR) only
// once the program has run for a character time since RBR was loaded: time is
// given twice, the line's time and the processor time the program has had
// (which leaves out the host's lateness); until then the byte waits on the
// line. With fewer than 8 data bits the high bits are neither sent nor received.
// A byte is sent and received in the format set when it started on the wire: a
// change of speed or word length applies from the next byte.
//
// The interrupt output is gated by OUT2 as the PC wires it. In loopback the
// output pins (DTR, RTS, OUT1, OUT2) are forced inactive, so the line sees DTR and
// RTS off and no interrupt reaches the bus; the shift register feeds the receiver,
// DTR/RTS/OUT1/OUT2 feed DSR/CTS/RI/DCD, and the line's bytes stay with the line.
//
// The line hands over data bytes only, so parity, framing and break errors have
// no source here; pe, fe and bi read 0.
#include <cstdint>
#include <functional>

#include "pc/clock.h"
#include "pc/line/serial_line.h"
#include "pc/port_registers.h"

namespace pc {

// The register names are Uart8250Registers' (pc/port_registers.h), which
// programs address the chip by too.
class Uart8250 : public Uart8250Registers {
 public:
  static constexpr std::uint32_t clock_hz = 1843200;

  // Bus face; both first advance the device to `now`. `processor` is the
  // processor time the program has had (the line's time when not given).
  std::uint8_t read(std::uint8_t offset, Nanos now) { return read(offset, now, now); }
  std::uint8_t read(std::uint8_t offset, Nanos now, Nanos processor);
  void write(std::uint8_t offset, std::uint8_t value, Nanos now) { write(offset, value, now, now); }
  void write(std::uint8_t offset, std::uint8_t value, Nanos now, Nanos processor);

  // Plugs in the far side (nullptr: nothing). The new line is told the current
  // format, DTR, RTS and break.
  void attach(SerialLine* line, Nanos now);

  // Advances to `now`: lets the line poll its timers, completes transmissions,
  // takes a received byte if one is due, samples the modem-status inputs.
  void update(Nanos now) { update(now, now); }
  void update(Nanos now, Nanos processor);
  // Next time something happens (a transmission completes, a byte can be taken,
  // the line's own next event); kNever when nothing is scheduled. The bytes of
  // a run in progress (from its third on) may be taken up to `receive_slack`
  // late: the line's clock loses nothing by it.
  Nanos next_event(Nanos now, Nanos receive_slack = 0) const;

  // Bytes lost to overruns so far, for tests and diagnostics.
  std::uint64_t overruns() const { return overruns_; }

  // INTRPT as it reaches the bus (after the OUT2 gate); called on every change.
  std::function<void(bool level)> on_irq;

 private:
  bool dlab() const { return (lcr_ & lcr_dlab) != 0; }
  bool loop() const { return (mcr_ & mcr_loop) != 0; }
  std::uint8_t data_mask() const {
    return static_cast<std::uint8_t>(0xFF >> (8 - format_.data_bits));
  }
  LineFormat programmed_format() const;
  std::uint8_t line_status() const;
  std::uint8_t interrupt_id() const;

  void write_thr(std::uint8_t value, Nanos now);
  void write_ier(std::uint8_t value);
  void load_shift_register(Nanos at);
  void finish_transmissions(Nanos now);
  void watch_line(Nanos now);
  void receive_from_line(Nanos now, Nanos processor);
  void receive_byte(std::uint8_t byte);
  void sample_modem_status(Nanos now);
  void format_changed(Nanos now);
  void drive_outputs(Nanos now);
  void refresh_irq();

  SerialLine* line_ = nullptr;
  Nanos now_ = 0;
  Nanos processor_ = 0;

  std::uint8_t rbr_ = 0;
  std::uint8_t thr_ = 0;
  std::uint8_t tsr_ = 0;
  bool thr_full_ = false;
  bool tsr_full_ = false;
  Nanos tsr_done_at_ = kNever;
  bool thre_interrupt_ = false;  // the THRE source latch, cleared by an IIR read or THR write

  std::uint8_t ier_ = 0;
  std::uint8_t lcr_ = 0;
  std::uint8_t mcr_ = 0;
  std::uint8_t lsr_ = 0;  // dr and the error bits; thre and temt follow the registers
  std::uint8_t msr_ = 0;
  std::uint8_t scr_ = 0;
  std::uint8_t dll_ = 0;
  std::uint8_t dlm_ = 0;

  LineFormat format_ = programmed_format();
  // The format of the byte coming in: the one set when it started on the
  // wire (the BIOS sets DLAB with 5 data bits while it writes the divisor,
  // which must neither end that byte early nor cut it to 5 bits).
  LineFormat rx_format_ = format_;
  Nanos rx_line_free_ = 0;           // the last byte received ended on the wire then
  Nanos line_ready_since_ = kNever;  // the line has had a byte ready since then
  Nanos rbr_loaded_ = 0;
  std::uint64_t overruns_ = 0;  // processor time RBR was last loaded at

  // Output pins as last driven onto the line.
  bool dtr_out_ = false;
  bool rts_out_ = false;
  bool break_out_ = false;
  bool irq_out_ = false;
};

}  // namespace pc
