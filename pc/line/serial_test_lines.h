#pragma once
// Far ends for tests and for trying things out without a modem.
//
// LoopbackLine: a loopback plug. Every transmitted byte comes back (the UART takes
// it one character time after the previous one, so at line speed); RTS is wired to
// CTS, DTR to DSR and DCD.
//
// ScriptedLine: records what the UART sends and answers from a script. Bytes to
// send are queued, each ready from a given time or at once, and taken by the UART
// in the order queued. A script of expectations runs one step at a time: once the
// step's text has been transmitted (after the previous step matched), its reply is
// queued, ready `delay` after the text's last byte left the UART.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/clock.h"
#include "pc/line/serial_line.h"

namespace pc {

// Bytes waiting for the UART, each ready from its own time, taken in order.
class TimedBytes {
 public:
  void push(std::uint8_t byte, Nanos ready) { queue_.push_back({byte, ready}); }
  std::optional<std::uint8_t> take(Nanos now);
  Nanos next_ready(Nanos now) const;
  std::size_t size() const { return queue_.size(); }

 private:
  struct Pending {
    std::uint8_t byte;
    Nanos ready;
  };
  std::deque<Pending> queue_;
};

class LoopbackLine : public SerialLine {
 public:
  void transmit(std::uint8_t byte, Nanos now) override;
  std::optional<std::uint8_t> receive(Nanos now) override;
  Nanos next_event(Nanos now) override;
  void set_dtr(bool on, Nanos now) override;
  void set_rts(bool on, Nanos now) override;
  ModemStatusLines status(Nanos now) const override;

 private:
  TimedBytes queue_;
  bool dtr_ = false;
  bool rts_ = false;
};

class ScriptedLine : public SerialLine {
 public:
  struct Sent {
    std::uint8_t byte;
    Nanos at;
  };
  enum class Signal { dtr, rts, line_break };
  struct Change {
    Signal signal;
    bool on;
    Nanos at;
  };

  // Bytes for the UART to receive, ready at once or from time `at`.
  void send(std::string_view bytes);
  void send_at(Nanos at, std::string_view bytes);
  // Next script step: when `seen` has been transmitted, queue `reply`.
  void expect(std::string_view seen, std::string_view reply, Nanos delay = 0);

  void set_status(const ModemStatusLines& lines) { status_ = lines; }
  void set_dcd(bool on) { status_.dcd = on; }
  void set_cts(bool on) { status_.cts = on; }
  void set_dsr(bool on) { status_.dsr = on; }
  void set_ri(bool on) { status_.ri = on; }

  // Every byte the UART transmitted, with the time it left.
  const std::vector<Sent>& transmitted() const { return transmitted_; }
  std::string transmitted_text() const;
  // Every change of DTR, RTS and break, in order.
  const std::vector<Change>& changes() const { return changes_; }
  bool dtr() const { return dtr_; }
  bool rts() const { return rts_; }
  bool in_break() const { return break_; }
  const LineFormat& format() const { return format_; }
  // Bytes queued that the UART has not taken yet.
  std::size_t pending() const { return queue_.size(); }
  // Script steps not yet matched.
  std::size_t steps_left() const { return steps_.size(); }

  void transmit(std::uint8_t byte, Nanos now) override;
  std::optional<std::uint8_t> receive(Nanos now) override;
  Nanos next_event(Nanos now) override;
  void set_dtr(bool on, Nanos now) override;
  void set_rts(bool on, Nanos now) override;
  void set_break(bool on, Nanos now) override;
  void set_format(const LineFormat& format, Nanos now) override;
  ModemStatusLines status(Nanos now) const override;

 private:
  struct Step {
    std::string seen;
    std::string reply;
    Nanos delay;
  };
  void record(Signal signal, bool& state, bool on, Nanos now);

  TimedBytes queue_;
  std::deque<Step> steps_;
  std::size_t watch_from_ = 0;  // first transmitted byte the current step may match
  std::vector<Sent> transmitted_;
  std::vector<Change> changes_;
  ModemStatusLines status_;
  LineFormat format_;
  bool dtr_ = false;
  bool rts_ = false;
  bool break_ = false;
};

}  // namespace pc
