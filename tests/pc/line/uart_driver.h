#pragma once
// A UART for the modem tests, in virtual time.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/line/hayes_modem.h"

namespace pc {

// Plays the UART: hands the modem one byte per character time and takes its
// answers at most once per character time, jumping virtual time by next_event.
class UartDriver {
 public:
  UartDriver(HayesModem& modem, std::uint32_t baud) : modem_(modem) {
    set_baud(baud);
    modem_.set_dtr(true, now_);
  }

  Nanos now() const { return now_; }
  Nanos char_time() const { return format_.char_time(); }

  void set_baud(std::uint32_t baud) {
    format_.baud = baud;
    modem_.set_format(format_, now_);
  }
  void set_dtr(bool on) { modem_.set_dtr(on, now_); }

  // Sends text; the last byte has left the transmitter when this returns.
  void type(std::string_view text) {
    for (char c : text) {
      Nanos done = std::max(now_, transmitter_free_) + char_time();
      run_until(done);
      modem_.transmit(static_cast<std::uint8_t>(c), done);
      transmitter_free_ = done;
    }
  }

  void run_for(Nanos duration) { run_until(now_ + duration); }

  void run_until(Nanos until) {
    for (int step = 0; step < 100000; ++step) {
      modem_.poll(now_);
      Nanos event = modem_.next_event(now_);
      if (event == now_) {  // timers due now have run: a byte is waiting
        if (next_pull_ <= now_) {
          std::optional<std::uint8_t> byte = modem_.receive(now_);
          ASSERT_TRUE(byte) << "next_event announced a byte that did not come";
          received_ += static_cast<char>(*byte);
          arrivals_.push_back(now_);
          next_pull_ = now_ + char_time();
          continue;
        }
        event = next_pull_;
      }
      if (event > until) break;
      now_ = event;
    }
    now_ = std::max(now_, until);
    modem_.poll(now_);
  }

  const std::string& received() const { return received_; }
  // When byte `index` of received() came in.
  Nanos arrival(std::size_t index) const { return arrivals_.at(index); }
  std::string take() {
    std::string text = std::move(received_);
    received_.clear();
    arrivals_.clear();
    return text;
  }

 private:
  HayesModem& modem_;
  LineFormat format_;
  Nanos now_ = 0;
  Nanos transmitter_free_ = 0;
  Nanos next_pull_ = 0;
  std::string received_;
  std::vector<Nanos> arrivals_;
};

}  // namespace pc
