// The modem's side of dialing: the set-up commands, the dial commands and the
// connect result.
#include <array>

#include "ktmodem/dialing/dialing.h"
#include "ktmodem/dialing/dialing_clock.h"
#include "ktmodem/dialing/dialing_entry.h"
#include "ktmodem/ktmodem_window.h"
#include "ktmodem/serial/serial_port_codes.h"
#include "resident/release_time_slice.h"
#include "resident/reslib.h"
#include "screen/keys.h"

namespace modem {

namespace {

constexpr const char* kExtendedResults = "AT X1\r";
// No echo, result codes as digits, no escape character, 1-second commas,
// 45 seconds for the carrier.
constexpr const char* kModemSetUp = "AT E0 Q0 V0 S2=128 S8=1 S7=45\r";
constexpr const char* kBackToCommandState = ";\r";
constexpr const char* kPause = ",";
constexpr const char* kEndOfCommand = "\r";

constexpr std::uint8_t kSpeed1200 = 0x80;
constexpr std::uint8_t kSpeed2400 = 0xA0;  // and slower: the set-up string is sent

struct ConnectSpeed {
  char result;
  std::uint8_t speed;
};
constexpr std::array<ConnectSpeed, 2> kConnectSpeeds = {{{'1', kSpeed300}, {'5', kSpeed1200}}};

void discard_input(const SerialPortContext& c) {
  while (port_read_byte(c) != -1) {
  }
}

constexpr std::uint16_t kEscKey = 0x011B;
// The idle call ends at the latest at the clock's next second: 18.2 ticks
// away, so within 19.
constexpr std::uint32_t kTicksToNextSecond = 19;

// The dialer's sending and waiting. On a dial screen each byte sent and each
// tick waited looks for ESC typed meanwhile, which leaves at once; sending a
// command at 300 baud takes as long as a wait.
struct Dialer {
  const SerialPortContext& c;
  std::uint16_t ds;
  DialWaits waits;

  void leave_on_esc() const {
    if (waits == DialWaits::plain) return;
    if (!screen::take_typed_key(c.m, [](std::uint16_t key) { return key == kEscKey; })) return;
    close_modem_window(c.m, ds);
    resident::return_to_application(c.m, ds);
  }

  void send(const char* text) const {
    for (; *text != '\0'; ++text) {
      leave_on_esc();
      port_write_byte(c, static_cast<std::uint8_t>(*text));
    }
  }

  void send(pc::FarPtr text) const {
    if (text == pc::FarPtr{}) return;
    for (std::uint32_t n = 0; n < 0x10000; ++n, text = text + 1) {
      const std::uint8_t ch = c.m.memory().read8(text);
      if (ch == 0) return;
      leave_on_esc();
      port_write_byte(c, ch);
    }
  }

  // wait_seconds, the same ticks.
  void wait(std::int16_t n) const {
    if (waits == DialWaits::plain) {
      wait_seconds(c.m, n);
      return;
    }
    const std::uint32_t start = bios_ticks(c.m);
    const std::uint32_t wanted = n > 0 ? 18u * static_cast<std::uint32_t>(n) : 0u;
    std::uint32_t waited = 0;
    do {
      leave_on_esc();
      // With more than a clock second to go, the time until a key or the
      // next second is given away; the last ticks are counted one by one.
      if (wanted - waited > kTicksToNextSecond) resident::release_time_slice(c.m);
      waited = ticks_between(start, bios_ticks(c.m));
    } while (waited < wanted);
  }

  void send_then_settle(const char* command) const {
    send(command);
    wait(1);
    discard_input(c);
  }
};

std::int16_t delay_seconds(std::uint16_t setting) { return static_cast<std::int16_t>(setting); }

}  // namespace

void modem_init(pc::Machine& m, std::uint16_t ds, DialWaits waits) {
  const SerialPortContext c = serial_context(m, ds);
  const SerialPortState& s = serial_state(c);
  if (s.test_mode) return;
  const std::uint8_t speed = s.port_speed_code;
  const bool automatic = speed == kSpeedAuto;
  port_open(c, static_cast<std::uint8_t>((automatic ? kSpeed300 : speed) | s.port_line_code));
  const Dialer dialer{c, ds, waits};
  if (automatic) dialer.send_then_settle(kExtendedResults);
  if (automatic || speed <= kSpeed2400) dialer.send_then_settle(kModemSetUp);
}

void dial_number(pc::Machine& m, std::uint16_t ds, pc::FarPtr pbx, pc::FarPtr access,
                 pc::FarPtr user, pc::FarPtr number, std::uint8_t speed, std::uint8_t line,
                 DialWaits waits) {
  const SerialPortContext c = serial_context(m, ds);
  SerialPortState& s = serial_state(c);
  if (s.test_mode) return;
  const settings::DialSettings& dial = modem_data(m, ds).settings.block.dial;
  const pc::FarPtr dial_command{ds, kDialCommandOffset};
  const pc::FarPtr none{};
  const Dialer dialer{c, ds, waits};

  // A second on hook ends whatever the last attempt left on the line.
  drop_line(c);
  dialer.wait(1);
  s.port_line_code = line;
  s.port_speed_code = speed;
  port_open(c, static_cast<std::uint8_t>(speed | line));

  dialer.send(dial_command);
  if (pbx != none) {
    dialer.send(pbx);
    for (std::uint16_t i = 0; i < dial.pbx_delay; ++i) dialer.send(kPause);
  }
  // The service's access number, the number and the user code go in separate
  // commands, so that each waits for the service's dial tone in our time.
  if (access != none) {
    dialer.send(access);
    dialer.send(kBackToCommandState);
    dialer.wait(delay_seconds(dial.ld_delay));
    dialer.send(dial_command);
  }
  dialer.send(number);
  if (access != none) {
    dialer.send(kBackToCommandState);
    dialer.wait(delay_seconds(dial.ld_delay));
    dialer.send(dial_command);
    dialer.send(user);
  }
  dialer.send(kEndOfCommand);
  discard_input(c);
}

void dial_entry(pc::Machine& m, std::uint16_t ds, int n, pc::FarPtr user, pc::FarPtr number,
                std::uint8_t speed, std::uint8_t line, DialWaits waits) {
  // AUTO dials at 300 baud; the connect result may raise the speed.
  const std::uint8_t dial_speed = speed == kSpeedAuto ? kSpeed300 : speed;
  dial_number(m, ds, entry_pbx(m, ds, n), entry_access(m, ds, n), user, number, dial_speed, line,
              waits);
  Dialer{serial_context(m, ds), ds, waits}.wait(5);
}

void read_connect_result(pc::Machine& m, std::uint16_t ds) {
  const SerialPortContext c = serial_context(m, ds);
  SerialPortState& s = serial_state(c);
  const std::uint32_t start = bios_ticks(m);
  for (;;) {
    const std::int16_t byte = port_read_byte(c);
    if (byte == -1) {
      // The modem may have said it already; the port then stays as it is.
      if (ticks_between(start, bios_ticks(m)) >= kConnectResultWaitTicks) return;
      continue;
    }
    const char result = static_cast<char>(byte & 0x7F);
    if (result == '\r' || result == '\n') continue;
    for (const ConnectSpeed& connect : kConnectSpeeds) {
      if (connect.result != result) continue;
      s.port_speed_code = connect.speed;
      port_open(c, static_cast<std::uint8_t>(connect.speed | s.port_line_code));
    }
    return;
  }
}

}  // namespace modem
