#include "pc/devices/uart8250.h"

#include <algorithm>
#include <array>

namespace pc {

namespace {

constexpr std::uint8_t kLsrErrors =
    Uart8250::lsr_oe | Uart8250::lsr_pe | Uart8250::lsr_fe | Uart8250::lsr_bi;
constexpr std::uint8_t kMsrDeltas =
    Uart8250::msr_dcts | Uart8250::msr_ddsr | Uart8250::msr_teri | Uart8250::msr_ddcd;

// Parity by LCR bits 5-3 (stick, eps, pen).
constexpr std::array<char, 8> kParity = {'N', 'O', 'N', 'E', 'N', 'M', 'N', 'S'};

bool same_format(const LineFormat& a, const LineFormat& b) {
  return a.baud == b.baud && a.data_bits == b.data_bits && a.stop_bits == b.stop_bits &&
         a.parity == b.parity;
}

std::uint8_t data_mask_of(const LineFormat& f) {
  return static_cast<std::uint8_t>(0xFF >> (8 - f.data_bits));
}

}  // namespace

LineFormat Uart8250::programmed_format() const {
  unsigned divisor = static_cast<unsigned>(dlm_ << 8 | dll_);
  LineFormat f;
  f.baud = divisor == 0 ? 0 : clock_hz / 16 / divisor;
  f.data_bits = static_cast<std::uint8_t>(5 + (lcr_ & 0x03));
  // With 5 data bits stb means 1.5 stop bits; counted as 2.
  f.stop_bits = (lcr_ & lcr_stb) ? 2 : 1;
  f.parity = kParity[(lcr_ >> 3) & 7];
  return f;
}

std::uint8_t Uart8250::line_status() const {
  std::uint8_t v = lsr_;
  if (!thr_full_) v |= lsr_thre;
  if (!thr_full_ && !tsr_full_) v |= lsr_temt;
  return v;
}

std::uint8_t Uart8250::interrupt_id() const {
  struct Source {
    std::uint8_t enable;
    bool active;
    std::uint8_t id;
  };
  const std::array<Source, 4> sources = {{
      {ier_elsi, (lsr_ & kLsrErrors) != 0, iir_line_status},
      {ier_erbfi, (lsr_ & lsr_dr) != 0, iir_received_data},
      {ier_etbei, thre_interrupt_, iir_thre},
      {ier_edssi, (msr_ & kMsrDeltas) != 0, iir_modem_status},
  }};
  for (const Source& s : sources)
    if ((ier_ & s.enable) && s.active) return s.id;
  return iir_none;
}

// ---- bus ------------------------------------------------------------------------

std::uint8_t Uart8250::read(std::uint8_t offset, Nanos now, Nanos processor) {
  update(now, processor);
  std::uint8_t v = 0;
  switch (offset & 7) {
    case rbr:
      if (dlab()) {
        v = dll_;
      } else {
        v = rbr_;
        lsr_ &= static_cast<std::uint8_t>(~lsr_dr);
      }
      break;
    case ier:
      v = dlab() ? dlm_ : ier_;
      break;
    case iir:
      v = interrupt_id();
      if (v == iir_thre) thre_interrupt_ = false;
      break;
    case lcr:
      v = lcr_;
      break;
    case mcr:
      v = mcr_;
      break;
    case lsr:
      v = line_status();
      lsr_ &= static_cast<std::uint8_t>(~kLsrErrors);
      break;
    case msr:
      v = msr_;
      msr_ &= static_cast<std::uint8_t>(~kMsrDeltas);
      break;
    case scr:
      v = scr_;
      break;
  }
  refresh_irq();
  return v;
}

void Uart8250::write(std::uint8_t offset, std::uint8_t value, Nanos now, Nanos processor) {
  update(now, processor);
  switch (offset & 7) {
    case thr:
      if (dlab()) {
        dll_ = value;
        format_changed(now_);
      } else {
        write_thr(value, now_);
      }
      break;
    case ier:
      if (dlab()) {
        dlm_ = value;
        format_changed(now_);
      } else {
        write_ier(value);
      }
      break;
    case lcr:
      lcr_ = value;
      format_changed(now_);
      drive_outputs(now_);
      break;
    case mcr:
      mcr_ = value & 0x1F;
      drive_outputs(now_);
      sample_modem_status(now_);
      break;
    case scr:
      scr_ = value;
      break;
    default:  // IIR, LSR and MSR: writes (factory test on some chips) change nothing
      break;
  }
  refresh_irq();
}

void Uart8250::write_thr(std::uint8_t value, Nanos now) {
  // Writing over a full THR loses the byte held there, as on the chip.
  thr_ = value;
  thr_full_ = true;
  thre_interrupt_ = false;
  if (!tsr_full_) load_shift_register(now);
}

void Uart8250::write_ier(std::uint8_t value) {
  std::uint8_t was = ier_;
  ier_ = value & 0x0F;
  // Enabling the THRE interrupt with THR already empty raises it at once.
  if (!(was & ier_etbei) && (ier_ & ier_etbei) && !thr_full_) thre_interrupt_ = true;
}

void Uart8250::attach(SerialLine* line, Nanos now) {
  update(now);
  line_ = line;
  if (line_) {
    line_->set_format(format_, now_);
    line_->set_dtr(dtr_out_, now_);
    line_->set_rts(rts_out_, now_);
    line_->set_break(break_out_, now_);
  }
  sample_modem_status(now_);
  refresh_irq();
}

// ---- time -----------------------------------------------------------------------

void Uart8250::update(Nanos now, Nanos processor) {
  now_ = std::max(now_, now);
  processor_ = std::max(processor_, processor);
  if (line_) line_->poll(now_);
  finish_transmissions(now_);
  watch_line(now_);
  receive_from_line(now_, processor_);
  sample_modem_status(now_);
  refresh_irq();
}

Nanos Uart8250::next_event(Nanos now, Nanos receive_slack) const {
  Nanos t = tsr_full_ ? tsr_done_at_ : kNever;
  if (!line_) return t;
  Nanos line_event = line_->next_event(now);
  if (line_event == kNever) return t;
  Nanos char_time = rx_format_.char_time();
  bool receiving = !loop() && char_time != kNever;
  if (receiving && (line_ready_since_ == kNever || line_event > now)) {
    // The UART notes when the line has a byte: it is on the wire from then.
    t = std::min(t, line_event);
  } else if (receiving) {
    Nanos receive = std::max(rx_line_free_, line_ready_since_) + char_time;
    // A byte held back for the program to read RBR: when its character time
    // would have run out, were the program to run from now on.
    if (lsr_ & lsr_dr)
      receive = std::max(receive, now + std::max<Nanos>(0, rbr_loaded_ + char_time - processor_));
    if (line_ready_since_ < rx_line_free_ - char_time) {
      // A batch lasts no longer than the bytes the line has ready: the last
      // of a run is taken on time.
      const std::size_t backlog = line_->backlog();
      receive += backlog >= static_cast<std::size_t>(receive_slack / char_time)
                     ? receive_slack
                     : static_cast<Nanos>(backlog) * char_time;
    }
    t = std::min(t, receive);
  } else if (line_event > now) {
    // Only status changes matter: the line's bytes wait until the receiver runs.
    t = std::min(t, line_event);
  }
  return t;
}

void Uart8250::load_shift_register(Nanos at) {
  if (!thr_full_) return;
  tsr_ = static_cast<std::uint8_t>(thr_ & data_mask());
  thr_full_ = false;
  tsr_full_ = true;
  Nanos char_time = format_.char_time();
  tsr_done_at_ = char_time == kNever ? kNever : at + char_time;
  thre_interrupt_ = true;
}

void Uart8250::finish_transmissions(Nanos now) {
  while (tsr_full_ && tsr_done_at_ <= now) {
    Nanos at = tsr_done_at_;
    std::uint8_t byte = tsr_;
    tsr_full_ = false;
    if (loop()) {
      receive_byte(byte);
    } else if (line_) {
      line_->transmit(byte, at);
    }
    load_shift_register(at);
  }
}

// Whether the line has a byte for the receiver, and since when the UART has
// seen it so: a line fed by the host cannot say when its bytes came.
void Uart8250::watch_line(Nanos now) {
  if (!line_ || loop()) return;
  if (line_->next_event(now) > now) {
    line_ready_since_ = kNever;
    rx_format_ = format_;
  } else if (line_ready_since_ == kNever) {
    line_ready_since_ = now;
    rx_format_ = format_;
  }
}

void Uart8250::receive_from_line(Nanos now, Nanos processor) {
  if (!line_ || loop()) return;
  Nanos char_time = rx_format_.char_time();
  if (char_time == kNever || line_ready_since_ == kNever) return;
  // The byte is on the wire from when the line had it, or from the end of
  // the byte before it if that was later, and is in one character time on.
  const Nanos start = std::max(rx_line_free_, line_ready_since_);
  if (now < start + char_time) return;
  // The program has not yet had its character time to read RBR.
  if ((lsr_ & lsr_dr) && processor - rbr_loaded_ < char_time) return;
  std::optional<std::uint8_t> byte = line_->receive(now);
  if (!byte) {
    line_ready_since_ = kNever;
    rx_format_ = format_;
    return;
  }
  receive_byte(static_cast<std::uint8_t>(*byte & data_mask_of(rx_format_)));
  rbr_loaded_ = processor;
  rx_line_free_ = start + char_time;
  // The next byte is received in the format the program has set by now.
  rx_format_ = format_;
  watch_line(now);
}

void Uart8250::receive_byte(std::uint8_t byte) {
  if (lsr_ & lsr_dr) {
    lsr_ |= lsr_oe;
    ++overruns_;
  }
  rbr_ = byte;
  lsr_ |= lsr_dr;
}

void Uart8250::sample_modem_status(Nanos now) {
  ModemStatusLines in;
  if (loop()) {
    in = {(mcr_ & mcr_rts) != 0, (mcr_ & mcr_dtr) != 0, (mcr_ & mcr_out1) != 0,
          (mcr_ & mcr_out2) != 0};
  } else if (line_) {
    in = line_->status(now);
  }
  std::uint8_t level = static_cast<std::uint8_t>((in.cts ? msr_cts : 0) | (in.dsr ? msr_dsr : 0) |
                                                 (in.ri ? msr_ri : 0) | (in.dcd ? msr_dcd : 0));
  std::uint8_t changed = static_cast<std::uint8_t>(level ^ (msr_ & 0xF0));
  std::uint8_t deltas = static_cast<std::uint8_t>(changed >> 4);
  // RI reports only its trailing edge.
  if (level & msr_ri) deltas &= static_cast<std::uint8_t>(~msr_teri);
  msr_ = static_cast<std::uint8_t>(level | (msr_ & kMsrDeltas) | deltas);
}

void Uart8250::format_changed(Nanos now) {
  LineFormat f = programmed_format();
  if (same_format(f, format_)) return;
  format_ = f;
  // A byte already on its way in is received in the format it started in;
  // with the baud generator stopped none was.
  if (line_ready_since_ == kNever || loop() || rx_format_.char_time() == kNever)
    rx_format_ = format_;
  if (line_) line_->set_format(format_, now);
  // A byte waiting for a stopped baud generator starts when it runs again.
  if (tsr_full_ && tsr_done_at_ == kNever && format_.char_time() != kNever)
    tsr_done_at_ = now + format_.char_time();
}

void Uart8250::drive_outputs(Nanos now) {
  bool dtr = !loop() && (mcr_ & mcr_dtr);
  bool rts = !loop() && (mcr_ & mcr_rts);
  bool brk = !loop() && (lcr_ & lcr_break);
  if (line_ && dtr != dtr_out_) line_->set_dtr(dtr, now);
  if (line_ && rts != rts_out_) line_->set_rts(rts, now);
  if (line_ && brk != break_out_) line_->set_break(brk, now);
  dtr_out_ = dtr;
  rts_out_ = rts;
  break_out_ = brk;
}

void Uart8250::refresh_irq() {
  bool level = interrupt_id() != iir_none && (mcr_ & mcr_out2) && !loop();
  if (level == irq_out_) return;
  irq_out_ = level;
  if (on_irq) on_irq(level);
}

}  // namespace pc
