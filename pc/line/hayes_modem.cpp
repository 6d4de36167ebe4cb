#include "pc/line/hayes_modem.h"

#include <algorithm>
#include <cstdio>

namespace pc {

namespace {

struct ResultText {
  HayesResult code;
  std::string_view words;
};

constexpr ResultText kResultTexts[] = {
    {HayesResult::ok, "OK"},
    {HayesResult::connect, "CONNECT"},
    {HayesResult::no_carrier, "NO CARRIER"},
    {HayesResult::error, "ERROR"},
    {HayesResult::connect_1200, "CONNECT 1200"},
};

// Commands that only set one of the settings: letter, highest value, field.
struct SettingCommand {
  char letter;
  unsigned max;
  std::uint8_t HayesSettings::*field;
};

constexpr SettingCommand kSettingCommands[] = {
    {'E', 1, &HayesSettings::echo},
    {'Q', 1, &HayesSettings::quiet},
    {'V', 1, &HayesSettings::verbal},
    {'X', 1, &HayesSettings::extended},
};

constexpr std::uint8_t kEscapeDisabled = 128;
constexpr Nanos kGuardUnit = 20 * kMillisecond;
constexpr unsigned kTooBig = 1000;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The decimal number at the front of `rest`, 0 when there is none; kTooBig
// stands for anything above 999.
unsigned take_number(std::string_view& rest) {
  unsigned value = 0;
  while (!rest.empty() && is_digit(rest.front())) {
    value = std::min(kTooBig, value * 10 + static_cast<unsigned>(rest.front() - '0'));
    rest.remove_prefix(1);
  }
  return value;
}

}  // namespace

HayesModem::HayesModem(PhoneBook& phone_book) : phone_book_(phone_book) {}

// ---- the UART's side -------------------------------------------------------

void HayesModem::transmit(std::uint8_t byte, Nanos now) {
  poll(now);
  switch (state_) {
    case State::command:
    case State::online_command:
      report_lost_carrier(kNever);  // before any answer to what is typed now
      take_command_byte(byte, now);
      break;
    case State::dialing:
    case State::ringing:
    case State::training:
      end_call();
      respond(HayesResult::no_carrier);
      break;
    case State::online:
      watch_escape(byte, now);
      far_end_->poll(now);
      far_end_->send({&byte, 1});
      break;
  }
  poll(now);
}

std::optional<std::uint8_t> HayesModem::receive(Nanos now) {
  poll(now);
  if (output_.empty()) return std::nullopt;
  std::uint8_t byte = output_.front();
  output_.pop_front();
  last_taken_at_ = now;
  return byte;
}

Nanos HayesModem::next_event(Nanos now) {
  if (!output_.empty()) return now;
  Nanos at = kNever;
  switch (state_) {
    case State::command:
      at = lost_carrier_report_at_;
      break;
    case State::dialing:
      at = dial_resume_at_;
      break;
    case State::ringing:
      at = std::min(answer_at_, carrier_deadline_);
      break;
    case State::training:
      at = std::min(connect_at_, carrier_deadline_);
      break;
    case State::online:
      at = std::min(escape_at_, std::max(data_at_, far_end_->alive() ? far_end_->next_event(now)
                                                                     : carrier_goes_at()));
      break;
    case State::online_command:
      at = far_end_->alive() ? far_end_->next_event(now) : now;
      break;
  }
  return std::max(now, at);
}

void HayesModem::poll(Nanos now) {
  // Timers run at the times they were due, in order, however late the poll.
  for (;;) {
    switch (state_) {
      case State::command:
        report_lost_carrier(now);
        return;
      case State::dialing:
        if (dial_resume_at_ > now) return;
        dial_step();
        break;
      case State::ringing:
        if (answer_at_ <= now && answer_at_ <= carrier_deadline_) {
          answer(answer_at_);
        } else if (carrier_deadline_ <= now) {
          end_call();
          respond(HayesResult::no_carrier);
        } else {
          return;
        }
        break;
      case State::training:
        if (connect_at_ <= now && connect_at_ <= carrier_deadline_) {
          far_end_->poll(connect_at_);
          if (far_end_->alive()) {
            connect(connect_at_);
          } else {
            connect_at_ = kNever;
          }
        } else if (carrier_deadline_ <= now) {
          end_call();
          respond(HayesResult::no_carrier);
        } else {
          return;
        }
        break;
      case State::online:
        if (escape_at_ <= now) {
          state_ = State::online_command;
          escape_count_ = 0;
          escape_at_ = kNever;
          respond(HayesResult::ok);
          break;
        }
        pump_far_end(now);
        return;
      case State::online_command:
        drain_far_end(now);
        return;
    }
  }
}

std::size_t HayesModem::backlog() const {
  if (state_ != State::online || !far_end_) return output_.size();
  const std::size_t behind = far_end_->ready();
  return behind == kUnknownBacklog ? kUnknownBacklog : output_.size() + behind;
}

void HayesModem::set_dtr(bool on, Nanos now) {
  poll(now);
  if (dtr_ && !on && off_hook_) {
    end_call();
    respond(HayesResult::no_carrier);
  }
  dtr_ = on;
}

void HayesModem::set_format(const LineFormat& format, Nanos now) {
  poll(now);
  format_ = format;
}

ModemStatusLines HayesModem::status(Nanos now) const {
  (void)now;
  return {.cts = true, .dsr = true, .ri = false, .dcd = carrier()};
}

// ---- command state ---------------------------------------------------------

void HayesModem::take_command_byte(std::uint8_t byte, Nanos now) {
  if (settings_.echo) output_.push_back(byte);
  char c = static_cast<char>(byte & 0x7F);
  if (!collecting_) {
    // Anything before "AT" is ignored, a lone end of line included.
    if (seen_a_ && (c == 'T' || c == 't')) {
      collecting_ = true;
      overflow_ = false;
      line_.clear();
    } else {
      seen_a_ = c == 'A' || c == 'a';
    }
    return;
  }
  if (c == static_cast<char>(settings_.s[3])) {
    collecting_ = false;
    seen_a_ = false;
    execute_line(now);
  } else if (c == static_cast<char>(settings_.s[5])) {
    if (!line_.empty()) line_.pop_back();
  } else if (c > ' ' && c != 0x7F) {
    if (line_.size() < max_command_length) {
      line_ += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    } else {
      overflow_ = true;
    }
  }
}

void HayesModem::execute_line(Nanos now) {
  if (on_trace) trace("AT" + line_);
  if (overflow_) {
    respond(HayesResult::error);
    return;
  }
  // Commands take effect one by one; the first bad one ends the line with
  // ERROR and leaves the earlier ones in force.
  std::string_view rest = line_;
  while (!rest.empty()) {
    char letter = rest.front();
    rest.remove_prefix(1);
    if (letter == 'D' && !carrier()) {
      start_dial(rest, now);
      return;
    }
    if (letter == 'S') {
      if (execute_register(rest)) continue;
      respond(HayesResult::error);
      return;
    }
    unsigned value = take_number(rest);
    auto setting = std::find_if(std::begin(kSettingCommands), std::end(kSettingCommands),
                                [letter](const SettingCommand& s) { return s.letter == letter; });
    if (setting != std::end(kSettingCommands) && value <= setting->max) {
      settings_.*(setting->field) = static_cast<std::uint8_t>(value);
    } else if (letter == 'H' && value == 0) {
      end_call();
    } else if (letter == 'H' && value == 1) {
      off_hook_ = true;
    } else if (letter == 'Z' && value == 0) {
      end_call();
      settings_ = HayesSettings{};
    } else if (letter == 'O' && value == 0 && state_ == State::online_command) {
      state_ = State::online;
      last_data_at_ = now;
      escape_count_ = 0;
      respond(connect_result());
      return;
    } else {
      respond(HayesResult::error);
      return;
    }
  }
  respond(HayesResult::ok);
}

// Sn=v or Sn?, after the S. False on a bad register, value or form.
bool HayesModem::execute_register(std::string_view& rest) {
  if (rest.empty() || !is_digit(rest.front())) return false;
  unsigned n = take_number(rest);
  if (n >= settings_.s.size() || rest.empty()) return false;
  char op = rest.front();
  rest.remove_prefix(1);
  if (op == '=') {
    unsigned value = take_number(rest);
    if (value > 255) return false;
    settings_.s[n] = static_cast<std::uint8_t>(value);
    return true;
  }
  if (op == '?') {
    char text[4];
    std::snprintf(text, sizeof text, "%03u", static_cast<unsigned>(settings_.s[n]));
    inform(text);
    return true;
  }
  return false;
}

void HayesModem::start_dial(std::string_view dial_string, Nanos now) {
  state_ = State::dialing;
  off_hook_ = true;
  dial_string_ = dial_string;
  dial_text_ += dial_string;
  dial_pos_ = 0;
  dial_resume_at_ = now;
  stay_in_command_ = false;
  call_baud_ = format_.baud;
}

// ---- calls -------------------------------------------------------------------

// One character of the dial string, or the end of it. A character is dialed
// when its step runs; the next step comes once it has taken its time.
void HayesModem::dial_step() {
  if (dial_pos_ == dial_string_.size()) {
    finish_dial(dial_resume_at_);
    return;
  }
  char c = dial_string_[dial_pos_++];
  if (c == 'T' || c == 'P') settings_.pulse = c == 'P';
  dial_resume_at_ += dialing_time(c);
  if (is_digit(c)) {
    digits_ += c;
  } else if (c == '#' || c == '*') {
    if (!settings_.pulse) digits_ += c;  // no pulse train for these
  } else if (c == ';') {
    stay_in_command_ = true;
    dial_pos_ = dial_string_.size();
  }
}

Nanos HayesModem::dialing_time(char c) const {
  if (c == ',') return settings_.s[8] * kSecond;
  const bool tone_key = is_digit(c) || c == '#' || c == '*';
  if (!tone_key) return 0;
  if (!settings_.pulse) return 2 * settings_.s[11] * kMillisecond;
  if (!is_digit(c)) return 0;
  const int pulses = c == '0' ? 10 : c - '0';
  return pulses * pulse_time + interdigit_time;
}

void HayesModem::finish_dial(Nanos at) {
  if (stay_in_command_) {
    state_ = State::command;
    respond(HayesResult::ok);
    return;
  }
  if (on_trace) trace("dialed " + digits_ + ", ringing");
  state_ = State::ringing;
  carrier_deadline_ = at + settings_.s[7] * kSecond;
  answer_at_ = at + phone_book_.ring(digits_, dial_text_);
}

// Picked up: the far end is made now, and the modems train.
void HayesModem::answer(Nanos at) {
  answer_at_ = kNever;
  far_end_ = phone_book_.dial(digits_);
  if (!far_end_) return;  // rings on until the modem gives up
  trace("answered");
  far_end_->poll(at);
  state_ = State::training;
  connect_at_ = at + handshake_time;
}

void HayesModem::connect(Nanos at) {
  trace("carrier on");
  state_ = State::online;
  connect_at_ = kNever;
  carrier_deadline_ = kNever;
  data_at_ = at + data_guard_time;
  last_data_at_ = at;
  escape_count_ = 0;
  escape_at_ = kNever;
  respond(connect_result());
}

void HayesModem::end_call() {
  if (off_hook_) trace("on hook");
  if (far_end_) {
    far_end_->hang_up();
    far_end_.reset();
  }
  state_ = State::command;
  off_hook_ = false;
  digits_.clear();
  dial_string_.clear();
  dial_text_.clear();
  dial_pos_ = 0;
  stay_in_command_ = false;
  answer_at_ = kNever;
  connect_at_ = kNever;
  carrier_deadline_ = kNever;
  escape_count_ = 0;
  escape_at_ = kNever;
}

// On line the far end's bytes are taken one at a time, as the UART takes them,
// so a fast far end waits in its own buffers, as it does during the guard time
// after CONNECT. Its last bytes still come through after it has hung up; then
// the carrier goes.
void HayesModem::pump_far_end(Nanos now) {
  far_end_->poll(now);
  if (!output_.empty() || now < data_at_) return;
  std::uint8_t byte;
  if (far_end_->receive({&byte, 1}) == 1) {
    output_.push_back(byte);
  } else if (!far_end_->alive() && now >= carrier_goes_at()) {
    lose_carrier(now);
  }
}

// The far end's last byte is read by the program before the carrier goes: it
// stays a character time after the UART took that byte.
Nanos HayesModem::carrier_goes_at() const {
  const Nanos char_time = format_.char_time();
  return last_taken_at_ == kNever || char_time == kNever ? 0 : last_taken_at_ + char_time;
}

// While the call is held in command state, what the far end sends is lost, as
// on the line of a real modem.
void HayesModem::drain_far_end(Nanos now) {
  far_end_->poll(now);
  std::array<std::uint8_t, 256> discard;
  while (far_end_->receive(discard) != 0) {
  }
  if (!far_end_->alive()) lose_carrier(now);
}

// The far end has gone: the carrier (DCD) drops now, NO CARRIER follows after
// S10 tenths of a second, so a terminal watching DCD knows the call is over
// before the modem's own words arrive.
void HayesModem::lose_carrier(Nanos now) {
  trace("the far end hung up");
  end_call();
  lost_carrier_report_at_ = now + settings_.s[10] * (kSecond / 10);
}

void HayesModem::report_lost_carrier(Nanos now) {
  if (lost_carrier_report_at_ == kNever || lost_carrier_report_at_ > now) return;
  lost_carrier_report_at_ = kNever;
  respond(HayesResult::no_carrier);
}

// The escape: guard time of silence, three escape characters each less than
// the guard time apart, guard time of silence. The characters still go to the
// far end; they are data until the last silence has passed.
void HayesModem::watch_escape(std::uint8_t byte, Nanos now) {
  const Nanos guard = settings_.s[12] * kGuardUnit;
  const Nanos quiet_for = now - last_data_at_;
  const bool is_escape = settings_.s[2] < kEscapeDisabled && (byte & 0x7F) == settings_.s[2];
  const bool in_time = escape_count_ == 0 ? quiet_for >= guard
                                          : escape_count_ < 3 && (guard == 0 || quiet_for < guard);
  if (is_escape && in_time) {
    ++escape_count_;
    escape_at_ = escape_count_ == 3 ? now + guard : kNever;
  } else {
    escape_count_ = 0;
    escape_at_ = kNever;
  }
  last_data_at_ = now;
}

// With X1 a call the far end answers above 300 baud reports CONNECT 1200, so a
// dialer that dials at 300 learns to switch; X0 knows only CONNECT.
HayesResult HayesModem::connect_result() const {
  std::uint32_t speed = far_end_ ? far_end_->line_speed() : call_baud_;
  return settings_.extended && speed > 300 ? HayesResult::connect_1200 : HayesResult::connect;
}

// ---- output ------------------------------------------------------------------

void HayesModem::respond(HayesResult result) {
  if (on_trace) {
    auto named = std::find_if(std::begin(kResultTexts), std::end(kResultTexts),
                              [result](const ResultText& r) { return r.code == result; });
    trace(std::string("result ") + std::string(named->words) + (settings_.quiet ? " (quiet)" : ""));
  }
  if (settings_.quiet) return;
  if (!settings_.verbal) {
    const char digit_form[] = {static_cast<char>('0' + static_cast<int>(result)),
                               static_cast<char>(settings_.s[3])};
    put({digit_form, sizeof digit_form});
    return;
  }
  auto text = std::find_if(std::begin(kResultTexts), std::end(kResultTexts),
                           [result](const ResultText& r) { return r.code == result; });
  put(line_end());
  put(text->words);
  put(line_end());
}

// Information text (a register's value): framed like a verbal result, or
// followed by S3 S4 alone with V0. Q1 does not silence it.
void HayesModem::inform(std::string_view text) {
  if (settings_.verbal) put(line_end());
  put(text);
  put(line_end());
}

std::string HayesModem::line_end() const {
  return {static_cast<char>(settings_.s[3]), static_cast<char>(settings_.s[4])};
}

void HayesModem::put(std::string_view text) {
  output_.insert(output_.end(), text.begin(), text.end());
}

}  // namespace pc
