/*
 * Runs a call's login script inside the on-line session. The script is first copied out of the
 * machine's memory into a local array, then the script runner drives the session through an
 * adapter that passes its requests on to the port, terminal, keyboard and clock.
 */
#include "ktmodem/login/online_login.h"

#include <array>

#include "ktmodem/dialing/dialing_clock.h"
#include "ktmodem/login/login_script.h"
#include "screen/keys.h"
#include "screen/window_ops.h"
#include "settings/modem_settings_block.h"

namespace modem {

namespace {

// Holds the session by reference, so it must not outlive it.
class SessionLoginIo final : public LoginIo {
 public:
  explicit SessionLoginIo(OnlineSession& s) : s_(s), keys_(s.m) {}

  void transmit(std::uint8_t byte) override { port_write_byte(s_.port, byte); }
  std::int16_t receive() override { return comm_read_byte(s_.port); }
  void show(std::uint8_t byte) override { s_.show(byte); }
  bool key_waiting() override { return keys_.key_waiting(); }
  std::uint16_t read_key() override { return keys_.read_key(); }
  // The modem:: prefix is needed: without it the name would find this member and not the free
  // function.
  void wait_seconds(std::int16_t n) override { modem::wait_seconds(s_.m, n); }
  std::int32_t clock_seconds() override { return modem::clock_seconds(s_.m); }
  void beep() override { screen::beep(s_.m); }
  bool message_line_shown() override { return s_.frame_shown(); }
  void set_message(std::string_view text) override { s_.show_status(text); }
  void set_title(std::string_view text) override {
    screen::clear_title(s_.w);
    if (!text.empty()) screen::set_title(s_.w, text);
  }

 private:
  OnlineSession& s_;
  BiosTerminalKeys keys_;
};

}  // namespace

void run_online_login(OnlineSession& s, pc::FarPtr login) {
  // The full field is copied whatever it holds, so its size alone bounds the script when no zero
  // byte closes it.
  std::array<std::uint8_t, settings::kLoginTextSize> script{};
  for (std::size_t i = 0; i < script.size(); ++i)
    script[i] = s.m.memory().read8(login + static_cast<std::uint16_t>(i));
  SessionLoginIo io(s);
  run_login_script(io, script);
}

}  // namespace modem
