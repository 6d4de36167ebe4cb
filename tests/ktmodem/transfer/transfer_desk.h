#pragma once
// KTMODEM on line in its window over a peer on COM1, for the transfer tests:
// the main screen's on-line command at a chosen speed, the file name typed
// after F2 or F3, and the machine run until something holds.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "host/user_terminal/key_names.h"
#include "pc/devices/speaker.h"
#include "pc/dos/dos_files.h"
#include "tests/ktmodem/online/online_desk.h"
#include "tests/ktmodem/transfer/xmodem_peers.h"

namespace transfertest {

// Bytes of every value, in an order no simple rule repeats.
inline std::string test_bytes(std::size_t size, unsigned seed = 7) {
  std::string s;
  for (std::size_t i = 0; i < size; ++i)
    s.push_back(static_cast<char>((i * 37 + i / 256 + seed * 11) & 0xFF));
  return s;
}

inline std::string padded(std::string data) {
  data.append((kBlock - data.size() % kBlock) % kBlock, '\x1A');
  return data;
}

// How on-line mode is reached: the main screen's on-line command (no carrier
// watched), or preset 1 dialed on a line whose carrier is there.
enum class Reach { online_command, dialing };

// Byte strings compared with a short message: where they part.
inline ::testing::AssertionResult same_bytes(const std::string& got, const std::string& want) {
  std::size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  if (i == got.size() && i == want.size()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "sizes " << got.size() << " and " << want.size() << ", first difference at " << i;
}

class TransferDesk {
 public:
  // Speed code E0h: 9600 baud; line code 03h: 8 data bits, no parity.
  explicit TransferDesk(PeerLine& line, std::uint8_t speed_code = 0xE0,
                        std::uint8_t line_code = 0x03, Reach reach = Reach::online_command,
                        desk::DeskOptions options = {})
      : k(&line, options), line_(line) {
    k.block().entry_screen[0] = 0;
    k.data().serial.port_speed_code = speed_code;
    k.data().serial.port_line_code = line_code;
    if (reach == Reach::dialing) {
      k.block().dial.entry_number[1].assign("5551234");
      k.block().entry_baud[1] = speed_code;
      k.block().entry_parity[1] = line_code;
      k.block().entry_screen[1] = 0;
    }
    k.key("ALT-M");
    k.key(reach == Reach::dialing ? "F3" : "F6");
    EXPECT_TRUE(run_until([&] { return k.title() == "ON-LINE"; }, 60 * kSecond)) << k.d.screen();
    line.armed = true;
  }

  // Runs in steps until `done` holds; false when `limit` passed first. Every
  // message-line text met on the way is kept.
  bool run_until(const std::function<bool()>& done, Nanos limit, Nanos step = 20 * kMillisecond) {
    for (Nanos t = 0; t < limit; t += step) {
      note_status();
      if (done()) return true;
      k.advance(step);
    }
    note_status();
    return done();
  }
  void run(Nanos time) {
    run_until([] { return false; }, time);
  }

  // F2 or F3, then the field's text and Enter.
  void command(std::string_view function_key, std::string_view field) {
    k.key(function_key);
    k.type(field);
    k.key("ENTER");
  }
  // F2 or F3 again to start an armed XMODEM transfer, run until its closing
  // message waits for a key (or `limit`).
  bool transfer(std::string_view function_key, Nanos limit = 600 * kSecond) {
    k.key(function_key);
    return run_until([&] { return k.status().find("Press any key.") != std::string::npos; }, limit);
  }
  bool idle() const { return const_cast<TransferDesk*>(this)->k.online().transfer_state == 0; }

  std::string status() { return k.status(); }
  bool saw(std::string_view text) const { return seen_.count(std::string(text)) != 0; }
  std::uint64_t beeps() { return k.machine().speaker().tones_started(); }
  pc::DosFiles& files() { return k.d.dos().files(); }

  onlinetest::OnlineDesk k;

 private:
  void note_status() { seen_.insert(k.status()); }
  PeerLine& line_;
  std::set<std::string> seen_;
};

}  // namespace transfertest
