#pragma once
// A Hayes Smartmodem 1200 on the far side of a UART, placing calls through a
// PhoneBook.
//
// Commands ("AT" or "at", then commands, ended by S3; blanks ignored; S5 erases):
//   E0/E1  command echo off/on              Q0/Q1  result codes on/off
//   V0/V1  results as digits/words          X0/X1  basic/extended results (code 5)
//   H0/H1  hang up / take the line          Z      reset to defaults, hang up
//   O      back on line after the escape    Sn=v   set register, Sn? read it
//   D...   dial, the rest of the line: digits, # and * (tone only), T tone, P pulse,
//          "," pause S8 seconds, ";" back to command state after dialing with the
//          line kept; anything else (blanks, "-", "(", ")") is ignored
//
// Results (V0: digit and S3; V1: S3 S4 words S3 S4):
//   0 OK  1 CONNECT  3 NO CARRIER  4 ERROR  5 CONNECT 1200 (X1, line faster than 300)
//   Code 2 is RING, for incoming calls, which this line never gets.
//
// S-registers, S0..S12:
//   reg  default  meaning (registers not listed are kept but have no effect)
//   S2   43 '+'   escape character; 128 and above: no escape
//   S3   13       end of command line, and in results
//   S4   10       line feed in results
//   S5   8        backspace
//   S7   30       seconds to wait for the carrier after dialing
//   S8   2        seconds a comma pauses
//   S11  70       milliseconds a touch tone lasts, and the silence after it
//   S12  50       escape guard time in fiftieths of a second
//
// A call takes the time a real one does: the dial string is dialed digit by
// digit (a tone and its silence, or a digit's pulses at ten a second and the
// pause between digits; a comma S8 seconds), the number rings for as long as
// the phone book says, the far end is made when it answers, the modems train,
// and CONNECT comes with the carrier. The far end's first bytes follow a guard
// time after CONNECT, so that a dialer that sees the carrier has its port
// ready before they come. A far end nobody has answered by S7 seconds after
// the dialing is NO CARRIER.
//
// Any byte from the UART while dialing or waiting for the carrier abandons the
// call: the modem hangs up and answers NO CARRIER. So does DTR falling while
// the line is off hook, and the far end hanging up.
//
// No I/O and no clock of its own: every entry point takes the time.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "pc/line/far_end.h"
#include "pc/line/phone_book.h"
#include "pc/line/serial_line.h"

namespace pc {

enum class HayesResult : std::uint8_t {
  ok = 0,
  connect = 1,
  no_carrier = 3,
  error = 4,
  connect_1200 = 5,
};

// What Z restores.
struct HayesSettings {
  std::uint8_t echo = 1;      // E
  std::uint8_t quiet = 0;     // Q
  std::uint8_t verbal = 1;    // V
  std::uint8_t extended = 0;  // X
  std::uint8_t pulse = 0;     // the last of D's T and P
  std::array<std::uint8_t, 13> s = {0, 0, 43, 13, 10, 8, 2, 30, 2, 6, 7, 70, 50};
};

class HayesModem : public SerialLine {
 public:
  // A pulse of a pulse-dialed digit, and the pause after each such digit.
  static constexpr Nanos pulse_time = 100 * kMillisecond;
  static constexpr Nanos interdigit_time = 750 * kMillisecond;
  // Training: from the answer to CONNECT.
  static constexpr Nanos handshake_time = 2 * kSecond;
  // From CONNECT to the first byte the far end sends.
  static constexpr Nanos data_guard_time = kSecond;
  // Longest command line kept after "AT", blanks not counted; longer is ERROR.
  static constexpr std::size_t max_command_length = 255;

  explicit HayesModem(PhoneBook& phone_book);

  void transmit(std::uint8_t byte, Nanos now) override;
  std::optional<std::uint8_t> receive(Nanos now) override;
  Nanos next_event(Nanos now) override;
  void poll(Nanos now) override;
  // On line: the modem's own byte and what the far end has ready behind it.
  std::size_t backlog() const override;
  void set_dtr(bool on, Nanos now) override;
  void set_format(const LineFormat& format, Nanos now) override;
  // As of the last poll.
  ModemStatusLines status(Nanos now) const override;

  // Each command line, result and call event, told as it happens (a trace).
  std::function<void(std::string_view)> on_trace;

  bool off_hook() const { return off_hook_; }
  bool carrier() const { return state_ == State::online || state_ == State::online_command; }
  const HayesSettings& settings() const { return settings_; }

 private:
  enum class State {
    command,         // on hook, or off hook after a dial ended by ';' or H1
    dialing,         // working through the dial string
    ringing,         // dialed; the number rings
    training,        // answered; the far end is made, the carrier comes
    online,          // bytes pass between the UART and the far end
    online_command,  // the call is held while commands are taken
  };

  // Command state.
  void take_command_byte(std::uint8_t byte, Nanos now);
  void execute_line(Nanos now);
  bool execute_register(std::string_view& rest);
  void start_dial(std::string_view dial_string, Nanos now);

  // Calls.
  void dial_step();
  Nanos dialing_time(char c) const;
  void finish_dial(Nanos at);
  void answer(Nanos at);
  void connect(Nanos at);
  void end_call();
  void pump_far_end(Nanos now);
  void drain_far_end(Nanos now);
  void lose_carrier(Nanos now);
  Nanos carrier_goes_at() const;
  void report_lost_carrier(Nanos now);
  void watch_escape(std::uint8_t byte, Nanos now);
  HayesResult connect_result() const;

  // Output to the UART.
  void respond(HayesResult result);
  void inform(std::string_view text);
  void put(std::string_view text);
  void trace(std::string_view text) const {
    if (on_trace) on_trace(text);
  }
  std::string line_end() const;  // S3 S4

  PhoneBook& phone_book_;
  HayesSettings settings_;
  LineFormat format_;
  State state_ = State::command;
  bool off_hook_ = false;
  bool dtr_ = false;
  std::deque<std::uint8_t> output_;

  // Command line being collected.
  bool seen_a_ = false;
  bool collecting_ = false;
  bool overflow_ = false;
  std::string line_;

  // Dialing. The digits gather over dials ended by ';' until the call is placed.
  std::string dial_string_;
  std::size_t dial_pos_ = 0;
  Nanos dial_resume_at_ = 0;
  bool stay_in_command_ = false;
  std::string digits_;
  std::string dial_text_;        // every dial string of the call, as the phone book gets it
  std::uint32_t call_baud_ = 0;  // line speed of the dial command

  // Waiting for the carrier.
  Nanos answer_at_ = kNever;
  Nanos connect_at_ = kNever;
  Nanos carrier_deadline_ = kNever;

  // The call.
  std::unique_ptr<FarEnd> far_end_;
  Nanos data_at_ = 0;  // the far end's bytes pass from then on
  Nanos last_data_at_ = 0;
  Nanos last_taken_at_ = kNever;  // the UART took the far end's last byte then
  int escape_count_ = 0;
  Nanos escape_at_ = kNever;
  // A carrier lost from the far end is reported once the lost-carrier delay
  // (S10, tenths of a second) has passed: DCD goes first, as on a real modem.
  Nanos lost_carrier_report_at_ = kNever;
};

}  // namespace pc
