// The call coming through: the connect result setting the speed of an AUTO
// entry, the bounded wait for it, the hand-over to on-line mode and back,
// calls placed through the Hayes modem, the key typed while dialing, and the
// call time at the connection.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "pc/line/hayes_modem.h"
#include "pc/line/scripted_far_end.h"
#include "pc/line/table_phone_book.h"
#include "tests/ktmodem/dialing/dial_desk.h"

namespace {

using dialtest::DialDesk;
using dialtest::key_word;
using dialtest::kMillisecond;
using dialtest::kSecond;

constexpr std::uint8_t kAuto = 0xFF;

// Preset 1 dialed and waiting for the carrier.
void dialing(DialDesk& k, std::uint8_t speed) {
  k.dial().entry_number[1].assign("5551234");
  k.block().entry_baud[1] = speed;
  k.pop_up();
  k.key("F3", 10 * kSecond);
  ASSERT_EQ(k.status(), "Waiting for modem to connect.  ESC to exit.");
}

struct ResultCase {
  const char* name;
  std::uint8_t speed;
  std::string reply;
  std::uint32_t baud;
};

TEST(ConnectResult, SetsTheSpeedOfAnAutoEntry) {
  const std::vector<ResultCase> cases = {
      {"CONNECT 1200", kAuto, "5\r", 1200},
      {"CONNECT", kAuto, "1\r", 300},
      {"line ends first", kAuto, "\r\n\r\n5\r", 1200},
      {"the low seven bits", kAuto, "\xB5\r", 1200},
      {"another code", kAuto, "3\r", 300},
      {"other text", kAuto, "HELLO", 300},
      {"nothing", kAuto, "", 300},
      {"a fixed speed reads no result", 0x80, "1\r", 1200},
  };
  for (const ResultCase& c : cases) {
    pc::ScriptedLine line;
    DialDesk k(line);
    dialing(k, c.speed);
    line.set_dcd(true);
    line.send(c.reply);
    // The wait for a result ends within two seconds even when none comes.
    k.advance(2500 * kMillisecond);
    EXPECT_EQ(k.title(), "ON-LINE") << c.name;
    EXPECT_EQ(line.format().baud, c.baud) << c.name;
    EXPECT_EQ(k.data().serial.port_speed_code, c.baud == 1200 ? 0x80 : 0x40) << c.name;
    // When on-line mode ends, so does the dial screen: the main screen is back.
    line.set_dcd(false);
    k.advance(kSecond);
    EXPECT_EQ(k.status(), "Carrier lost.  Press RETURN to continue.") << c.name;
    k.key("ENTER", kSecond);
    EXPECT_EQ(k.title(), " MODEM") << c.name;
    const std::size_t sent = line.transmitted().size();
    k.advance(60 * kSecond);
    EXPECT_EQ(line.transmitted().size(), sent) << c.name << ": no more redials";
  }
}

TEST(ConnectResult, TheWaitForItIsBounded) {
  pc::ScriptedLine line;
  DialDesk k(line);
  dialing(k, kAuto);
  line.set_dcd(true);
  k.advance(1500 * kMillisecond);
  EXPECT_EQ(k.title(), " DIALED");
  k.advance(kSecond);
  EXPECT_EQ(k.title(), "ON-LINE");
  EXPECT_EQ(line.format().baud, 300u);
}

// The modem connects while the wait loop runs (its PBX pauses outlast the
// dialer's 5-second wait), with a key pending, so that the loop spends its
// waits on the clock rather than on the keyboard: the digit still reaches the
// connect result.
TEST(ConnectResult, AConnectionDuringTheWaitLoop) {
  for (int pauses : {6, 9}) {
    pc::TablePhoneBook book;
    book.add("95551234", [] { return std::make_unique<pc::ScriptedFarEnd>(); });
    pc::HayesModem modem(book);
    DialDesk k(modem);
    k.dial().entry_number[1].assign("5551234");
    k.dial().entry_pbx[1] = 1;
    k.dial().pbx_prefix.assign("9");
    k.dial().pbx_delay = static_cast<std::uint16_t>(pauses);
    k.pop_up();
    k.key("F3");
    k.key("a");
    EXPECT_TRUE(k.advance_until([&] { return k.title() == "ON-LINE"; }, 30 * kSecond));
    EXPECT_EQ(k.data().serial.port_speed_code, 0x80) << pauses;
  }
}

// A far end of the Hayes modem that answers at 300 baud.
class SlowFarEnd : public pc::ScriptedFarEnd {
 public:
  std::uint32_t line_speed() const override { return 300; }
};

struct HayesCase {
  std::uint32_t far_end_baud;
  std::uint32_t baud;
};

TEST(ConnectResult, ThroughTheHayesModem) {
  for (const HayesCase& c : {HayesCase{1200, 1200}, HayesCase{300, 300}}) {
    pc::TablePhoneBook book;
    book.add("5551234", [&c]() -> std::unique_ptr<pc::FarEnd> {
      if (c.far_end_baud == 300) return std::make_unique<SlowFarEnd>();
      return std::make_unique<pc::ScriptedFarEnd>();
    });
    pc::HayesModem modem(book);
    DialDesk k(modem);
    k.dial().entry_number[1].assign("5551234");
    k.pop_up();
    k.key("F3", 12 * kSecond);
    EXPECT_TRUE(modem.carrier());
    EXPECT_EQ(k.title(), "ON-LINE") << c.far_end_baud;
    EXPECT_EQ(k.data().serial.port_speed_code, c.baud == 1200 ? 0x80 : 0x40);
    // The modem got digits and no echo.
    EXPECT_EQ(modem.settings().verbal, 0);
    EXPECT_EQ(modem.settings().echo, 0);
    EXPECT_EQ(modem.settings().s[2], 128);
  }
}

TEST(ConnectResult, ALongDistanceCallReachesTheHayesModemAsOneNumber) {
  pc::TablePhoneBook book;
  auto record = std::make_shared<pc::ScriptedFarEnd::Record>();
  book.add("9 1010 5551234 4711", [record] {
    auto far = std::make_unique<pc::ScriptedFarEnd>(record);
    far->say("welcome");
    return far;
  });
  pc::HayesModem modem(book);
  DialDesk k(modem);
  settings::DialSettings& d = k.dial();
  d.entry_number[2].assign("555-1234");
  d.entry_pbx[2] = 1;
  d.entry_ld[2] = 1;
  d.pbx_prefix.assign("9");
  d.pbx_delay = 2;  // the modem pauses in the first command, within ld_delay
  d.access_code.assign("1010");
  d.user_code.assign("4711");
  d.ld_delay = 3;
  k.pop_up();
  k.key("F4");
  EXPECT_TRUE(k.advance_until([&] { return k.title() == "ON-LINE"; }, 30 * kSecond));
  EXPECT_EQ(k.data().serial.port_speed_code, 0x80);
  EXPECT_EQ(book.dialed(), std::vector<std::string>{"9101055512344711"});
  EXPECT_TRUE(modem.carrier());
}

// A far end that greets the instant it answers and goes on talking: the call
// takes a real call's time, so every word of it reaches the on-line screen,
// whatever the entry's speed.
TEST(ConnectResult, TheFarEndsFirstWordsReachTheScreenAtEverySpeed) {
  for (std::uint8_t speed : {0x00, 0x20, 0x40, 0x60, 0x80, 0xA0, 0xC0, 0xE0, 0xFF}) {
    pc::TablePhoneBook book;
    book.add("5551234", [] {
      auto far = std::make_unique<pc::ScriptedFarEnd>();
      far->say("Welcome to the far end\r\n")
          .pause(kSecond)
          .say("one\r\n")
          .pause(2 * kSecond)
          .say("three\r\n")
          .pause(3 * kSecond)
          .say("six\r\n");
      return far;
    });
    pc::HayesModem modem(book);
    DialDesk k(modem);
    k.dial().entry_number[1].assign("5551234");
    k.block().entry_baud[1] = speed;
    k.block().entry_screen[1] = 0;
    k.block().entry_terminal[1] = 0;
    k.pop_up();
    k.key("F3");
    ASSERT_TRUE(k.advance_until([&] { return k.title() == "ON-LINE"; }, 40 * kSecond))
        << int{speed};
    k.advance(10 * kSecond);
    std::vector<std::string> rows;
    for (int r = 0; r < 6; ++r) rows.push_back(k.trimmed(3 + r, 1, 71));
    // Above 2400 baud the modem is not set to digit results: its CONNECT shows.
    std::vector<std::string> expected = {"Welcome to the far end", "one", "three", "six", "", ""};
    if (speed >= 0xC0 && speed != 0xFF)
      expected = {"CONNECT", "Welcome to the far end", "one", "three", "six", ""};
    EXPECT_EQ(rows, expected) << int{speed};
  }
}

TEST(PendingKey, AKeyTypedWhileDialingIsTheFirstOnLineKeyAndTheNextStaysInTheBuffer) {
  pc::ScriptedLine line;
  DialDesk k(line);
  k.block().redial_interval = 100;
  dialing(k, 0x80);
  k.key("a");
  k.key("b");
  EXPECT_EQ(k.data().pending_key, key_word("a"));
  EXPECT_EQ(k.typed_ahead(), std::vector<std::uint16_t>{key_word("b")});
  const std::size_t dialed = line.transmitted().size();
  line.set_dcd(true);
  const pc::Nanos connected = k.machine().now();
  k.advance(kSecond);
  EXPECT_EQ(k.title(), "ON-LINE");
  EXPECT_EQ(k.typed_ahead(), std::vector<std::uint16_t>{key_word("b")});
  k.advance(3 * kSecond);
  // Beside the receive handshake's XON, the two keys in order.
  std::string keys;
  pc::Nanos first_key_at = 0;
  for (std::size_t i = dialed; i < line.transmitted().size(); ++i) {
    const pc::ScriptedLine::Sent& sent = line.transmitted()[i];
    if (sent.byte == 0x11) continue;
    if (keys.empty()) first_key_at = sent.at;
    keys.push_back(static_cast<char>(sent.byte));
  }
  ASSERT_EQ(keys, "ab");
  // On-line mode waits 3 seconds after the connection before the first key.
  EXPECT_GT(first_key_at - connected, 2900 * kMillisecond);
  EXPECT_TRUE(k.typed_ahead().empty());
}

TEST(PendingKey, ARedialDiscardsTheKeysTypedAhead) {
  pc::ScriptedLine line;
  DialDesk k(line);
  k.block().redial_interval = 10;
  dialing(k, 0x80);
  k.key("a");
  k.key("b");
  k.advance(15 * kSecond);
  EXPECT_EQ(dialtest::hang_ups(line).size(), 2u);
  EXPECT_EQ(k.data().pending_key, 0);
  EXPECT_TRUE(k.typed_ahead().empty());
  EXPECT_EQ(k.status(), "No carrier detected.  Retrying.  ESC to exit.");
}

TEST(CallTime, CountsFromTheFirstAttemptAcrossRedialsAndRestartsAtTheConnection) {
  pc::ScriptedLine line;
  DialDesk k(line);
  k.block().redial_interval = 10;
  dialing(k, 0x80);
  const std::uint32_t first_attempt = k.data().call_start;
  k.advance(50 * kSecond);
  ASSERT_GE(dialtest::hang_ups(line).size(), 3u);
  EXPECT_EQ(k.data().call_start, first_attempt);
  const std::uint32_t ticks = k.machine().memory().read32(pc::bda::base + pc::bda::timer_count);
  const std::uint32_t elapsed = ticks * 10 / 182 - first_attempt;
  ASSERT_GT(elapsed, 45u);
  ASSERT_LT(elapsed, 60u);
  EXPECT_EQ(k.call_time(), "00:" + std::to_string(elapsed));
  line.set_dcd(true);
  k.advance(500 * kMillisecond);
  EXPECT_EQ(k.title(), "ON-LINE");
  EXPECT_EQ(k.call_time(), "00:00");
  k.advance(2 * kSecond);
  EXPECT_EQ(k.call_time(), "00:02");
}

}  // namespace
