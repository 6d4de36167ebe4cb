// The DIALING window through the Desk: what it shows, its keys, the redial
// timer (also across midnight) and the messages while no carrier comes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "pc/bios/bios_data.h"
#include "pc/devices/speaker.h"
#include "pc/line/hayes_modem.h"
#include "pc/line/table_phone_book.h"
#include "tests/ktmodem/dialing/dial_desk.h"
#include "tests/ktmodem/main_screen_fixture.h"
#include "tests/support/fixture_file.h"

namespace {

using dialtest::DialDesk;
using dialtest::kMillisecond;
using dialtest::kSecond;
using dialtest::Nanos;
using dialtest::seconds;

std::string fixture(const std::string& name) { return desk::fixture_file(__FILE__, name); }

const std::string kWaiting = "Waiting for modem to connect.  ESC to exit.";
const std::string kRetrying = "No carrier detected.  Retrying.  ESC to exit.";

bool is_call_time(const std::string& t) {
  return t.size() == 5 && std::isdigit(t[0]) && std::isdigit(t[1]) && t[2] == ':' &&
         std::isdigit(t[3]) && std::isdigit(t[4]);
}

// Preset 1 (AUTO, the image's setting) dialed, the loop waiting.
void dialing(DialDesk& k) {
  k.dial().entry_number[1].assign("5551234");
  k.pop_up();
  k.key("F3");
  ASSERT_TRUE(k.advance_until([&] { return k.title() == " DIALED"; }, 10 * kSecond));
}

TEST(DialWindow, ShowsTheEntryBeingDialed) {
  pc::ScriptedLine line;
  DialDesk k(line);
  settings::DialSettings& d = k.dial();
  d.entry_number[2].assign("1-800-555-0199");
  d.entry_pbx[2] = 1;
  d.entry_ld[2] = 1;
  d.pbx_prefix.assign("9");
  d.access_code.assign("10288");
  d.user_code.assign("12345678");
  d.ld_delay = 2;
  k.block().entry_baud[2] = 0xA0;
  k.block().entry_parity[2] = 0x1A;
  k.block().entry_login[2].assign(
      "Wname\\rWpassword:\\rSsecret\\r---beyond fifty characters is not shown");
  k.pop_up();
  // While the commands go out.
  k.key("F4", 2 * kSecond);
  EXPECT_EQ(modemtest::rows(k.d, 0, 12), fixture("dial_window.txt"));
  EXPECT_EQ(k.data().dial_number, modem::entry_number_offset(2));
  // Dialed: the title says so and the call time runs.
  k.advance(12 * kSecond);
  EXPECT_EQ(k.title(), " DIALED");
  EXPECT_EQ(k.status(), kWaiting);
  EXPECT_EQ(k.call_time(), "00:03");
}

TEST(DialWindow, ParityLettersAndBaudTexts) {
  struct Case {
    std::uint8_t baud, parity;
    const char* baud_text;
    const char* parity_letter;
  };
  for (const Case& c :
       {Case{0x40, 0x0A, "300", "O"}, Case{0x80, 0x03, "1200", "N"}, Case{0xFF, 0x1A, "AUTO", "E"},
        Case{0xE0, 0x0B, "9600", "N"}, Case{0x00, 0x03, "110", "N"}}) {
    pc::ScriptedLine line;
    DialDesk k(line);
    k.block().entry_baud[1] = c.baud;
    k.block().entry_parity[1] = c.parity;
    k.pop_up();
    k.key("F3", 100 * kMillisecond);
    EXPECT_EQ(k.trimmed(7, 21, 4), c.baud_text);
    EXPECT_EQ(k.text(7, 55, 1), c.parity_letter);
  }
}

TEST(DialKeys, HelpStartsAtThePageForTheHighlightedItem) {
  struct Case {
    const char* keys;
    const char* first_line;
  };
  for (const Case& c :
       {Case{"F1", "                DIAL PRESET NUMBER - F3 F4 F5"},
        Case{"ENTER", "                DIAL PRESET NUMBER - F3 F4 F5"},
        Case{"KP+ F1", "                    DIAL NUMBER - F2"},
        Case{"KP+ KP+ KP+ CTRL-E", "                DIAL PRESET NUMBER - F3 F4 F5"}}) {
    pc::ScriptedLine line;
    DialDesk k(line);
    dialing(k);
    k.d.keys(c.keys);
    EXPECT_EQ(k.trimmed(3, 2, 70), c.first_line) << c.keys;
    k.key("ESC");
    EXPECT_EQ(k.title(), " DIALED") << c.keys;
    EXPECT_EQ(k.status(), "ESC to exit") << c.keys;
    EXPECT_EQ(k.trimmed(3, 5, 30), "Number   :      5551234") << c.keys;
    // The call time comes back with the loop's next pass.
    k.advance(200 * kMillisecond);
    EXPECT_TRUE(is_call_time(k.call_time())) << c.keys << ": " << k.call_time();
  }
}

TEST(DialKeys, RepeatRedialsAtOnceAndKeepsTheMessage) {
  for (const char* keys : {"F3", "KP- ENTER", "KP- CTRL-E", "KP+ KP+ ENTER"}) {
    pc::ScriptedLine line;
    DialDesk k(line);
    dialing(k);
    const std::size_t before = dialtest::hang_ups(line).size();
    k.d.keys(keys);
    k.advance(100 * kMillisecond);
    EXPECT_EQ(dialtest::hang_ups(line).size(), before + 1) << keys;
    EXPECT_EQ(k.status(), kWaiting) << keys;
    // The timer starts again with the new attempt.
    k.advance(20 * kSecond);
    EXPECT_EQ(dialtest::hang_ups(line).size(), before + 1) << keys;
  }
}

TEST(DialKeys, TheMenuHighlightCyclesOverThreeItems) {
  pc::ScriptedLine line;
  DialDesk k(line);
  dialing(k);
  const auto highlighted = [&k] {
    int row = -1;
    for (int r = 3; r <= 5; ++r)
      if (k.d.cell(r, 75).attribute == 0x70) row = r - 3;
    return row;
  };
  EXPECT_EQ(highlighted(), 0);
  const std::vector<std::pair<const char*, int>> steps = {
      {"KP+", 1}, {"KP+", 2}, {"KP+", 0}, {"KP-", 2}, {"KP-", 1}};
  for (const auto& [key, item] : steps) {
    k.key(key);
    EXPECT_EQ(highlighted(), item) << key;
  }
}

TEST(DialKeys, MovingAndColourKeepDialing) {
  pc::ScriptedLine line;
  DialDesk k(line);
  k.block().redial_interval = 10;
  dialing(k);
  k.key("CTRL-RIGHT");
  EXPECT_EQ(k.row(5), "║  DIALED  ║");
  EXPECT_EQ(k.trimmed(7, 5, 10), "Number   :");
  k.key("CTRL-C");
  EXPECT_EQ(k.d.cell(7, 5).attribute, 0x0B);
  k.key("CTRL-LEFT");
  EXPECT_EQ(k.title(), " DIALED");
  k.advance(30 * kSecond);
  EXPECT_EQ(dialtest::hang_ups(line).size(), 3u);
  EXPECT_EQ(k.status(), kRetrying);
}

// F2 types a new number, which is dialed in a dial screen of its own; when
// that call ends, the first dial screen goes on with its own entry.
TEST(DialKeys, NewNumberDialsItsOwnCallThenThisScreenGoesOn) {
  pc::ScriptedLine line;
  DialDesk k(line);
  dialing(k);
  k.key("F2");
  EXPECT_EQ(k.title(), "  NEW");
  for (const char* key : {"7", "7", "ENTER", "ENTER", "ENTER", "ENTER", "ENTER", "ENTER", "ENTER"})
    k.key(key);
  k.advance(8 * kSecond);
  EXPECT_NE(line.transmitted_text().find("AT DT77\r"), std::string::npos);
  line.set_dcd(true);
  // Entry 0 is shipped with the full screen; back here the window returns.
  ASSERT_TRUE(k.advance_until([&] { return k.data().full_screen == 1; }, 5 * kSecond));
  // F5 hangs up; the carrier goes once the modem has let go.
  k.key("F5", 10 * kMillisecond);
  line.set_dcd(false);
  k.advance(100 * kMillisecond);
  EXPECT_EQ(k.title(), " DIALED");
  EXPECT_EQ(k.trimmed(3, 21, 20), "5551234");
  EXPECT_EQ(k.data().dial_number, modem::entry_number_offset(1));
}

TEST(DialKeys, EscHangsUpAndTheNextPopUpShowsTheMainScreen) {
  pc::ScriptedLine line;
  DialDesk k(line);
  dialing(k);
  EXPECT_TRUE(line.dtr());
  k.d.press("ESC");
  EXPECT_FALSE(line.dtr());
  EXPECT_EQ(k.d.screen().find("║"), std::string::npos) << k.d.screen();
  const std::size_t sent = line.transmitted().size();
  k.advance(60 * kSecond);
  EXPECT_EQ(line.transmitted().size(), sent);
  k.pop_up();
  EXPECT_EQ(k.title(), " MODEM");
}

// A key typed for on-line mode waits; the window's own keys behind it are
// still read and acted on, and the other keys stay typed ahead in order.
TEST(DialKeys, CommandKeysStillWorkBehindAKeyKeptForOnLineMode) {
  {
    pc::ScriptedLine line;
    DialDesk k(line);
    k.block().redial_interval = 100;
    dialing(k);
    k.key("a");
    k.key("b");
    k.key("F1");
    EXPECT_EQ(k.trimmed(3, 2, 70), "                DIAL PRESET NUMBER - F3 F4 F5");
    k.key("ESC");
    EXPECT_EQ(k.title(), " DIALED");
    EXPECT_EQ(k.data().pending_key, dialtest::key_word("a"));
    EXPECT_EQ(k.typed_ahead(), std::vector<std::uint16_t>{dialtest::key_word("b")});
    const std::size_t before = dialtest::hang_ups(line).size();
    k.key("F3");
    EXPECT_EQ(dialtest::hang_ups(line).size(), before + 1);
    EXPECT_EQ(k.data().pending_key, 0) << "a redial throws the typed keys away";
  }
  pc::ScriptedLine line;
  DialDesk k(line);
  k.block().redial_interval = 100;
  dialing(k);
  k.key("a");
  k.key("ESC");
  EXPECT_FALSE(line.dtr());
  EXPECT_EQ(k.d.screen().find("║"), std::string::npos) << k.d.screen();
}

// The dialer's waits for the modem (its settling, the second on hook, the
// long-distance waits, the five seconds after the commands) leave at once on
// ESC; F1 typed during them is acted on when they end.
TEST(DialKeys, EscDuringTheWaitsForTheModemLeavesAtOnce) {
  struct Case {
    const char* name;
    bool long_distance;
    Nanos esc_at;  // after F3
  };
  for (const Case& c : {Case{"the set-up's settling", false, 1500 * kMillisecond},
                        Case{"on hook", false, 2500 * kMillisecond},
                        Case{"after the dial command", false, 7 * kSecond},
                        Case{"a long-distance wait", true, 8 * kSecond}}) {
    pc::ScriptedLine line;
    DialDesk k(line);
    k.dial().entry_number[1].assign("5551234");
    k.dial().entry_ld[1] = c.long_distance ? 1 : 0;
    k.dial().access_code.assign("1010");
    k.dial().ld_delay = 15;
    k.pop_up();
    k.key("F3", c.esc_at);
    ASSERT_TRUE(line.dtr()) << c.name;
    k.key("ESC", 200 * kMillisecond);
    EXPECT_FALSE(line.dtr()) << c.name;
    EXPECT_EQ(k.d.screen().find("║"), std::string::npos) << c.name << "\n" << k.d.screen();
    const std::size_t sent = line.transmitted().size();
    k.advance(60 * kSecond);
    EXPECT_EQ(line.transmitted().size(), sent) << c.name;
  }
  pc::ScriptedLine line;
  DialDesk k(line);
  k.dial().entry_number[1].assign("5551234");
  k.pop_up();
  k.key("F3", 5 * kSecond);
  k.key("F1", 500 * kMillisecond);
  EXPECT_EQ(k.title(), "DIALING") << "still in the wait";
  ASSERT_TRUE(k.advance_until(
      [&] { return k.trimmed(3, 2, 70) == "                DIAL PRESET NUMBER - F3 F4 F5"; },
      5 * kSecond));
}

// Every clock read goes through the returned counter on its way to the BIOS.
int* count_clock_reads(pc::Machine& m) {
  auto reads = std::make_shared<int>(0);
  const pc::FarPtr bios_clock = m.vector(0x1A);
  m.set_vector(0x1A,
               m.add_handler(pc::layout::bios_segment, [&m, reads, bios_clock](pc::Registers& r) {
                 ++*reads;
                 m.call_handler(bios_clock, r);
               }));
  return reads.get();
}

// While the modem rings, the loop runs at the seconds of the call time, at a
// key and at a byte, not at every tick; what it shows keeps its timing.
TEST(DialWaits, WhileTheModemRingsTheLoopSleepsUntilASecondAKeyOrAByte) {
  pc::TablePhoneBook nobody;
  pc::HayesModem modem(nobody);
  DialDesk k(modem);
  k.block().redial_interval = 60;
  dialing(k);
  k.advance(1500 * kMillisecond);
  pc::Machine& m = k.machine();
  const int* clock_reads = count_clock_reads(m);
  for (int second = 0; second < 10; ++second) {
    k.advance(kSecond);
    const std::uint32_t now = m.memory().read32(pc::bda::base + pc::bda::timer_count) * 10 / 182;
    char expected[8];
    std::snprintf(expected, sizeof expected, "00:%02u", (now - k.data().call_start) % 60);
    EXPECT_EQ(k.call_time(), expected) << "after " << second + 1 << " s";
  }
  EXPECT_LE(*clock_reads, 30) << "about one pass a second, not one a tick (182 in 10 s)";
  EXPECT_GE(*clock_reads, 10) << "still a pass at every second";
  EXPECT_TRUE(modem.off_hook()) << "still ringing";
  k.key("ESC", 200 * kMillisecond);
  EXPECT_FALSE(modem.off_hook());
  EXPECT_EQ(k.d.screen().find("║"), std::string::npos) << k.d.screen();
}

// A far end that cannot say when its bytes come (a host program): the byte
// is there only while the loop already waits, and is taken as it arrives.
TEST(DialWaits, AByteMadeReadyWhileTheLoopWaitsIsTakenAsItArrives) {
  constexpr Nanos kChar300 = 10 * kSecond / 300;
  pc::ScriptedLine line;
  DialDesk k(line);
  k.block().redial_interval = 60;
  dialing(k);
  k.advance(2500 * kMillisecond + 13 * kMillisecond);
  ASSERT_EQ(k.status(), kWaiting);
  line.send("3\r");  // NO CARRIER
  // In a character time, and the message drawn (snow-free, at the retraces).
  k.advance(kChar300 + 10 * kMillisecond);
  EXPECT_TRUE(k.status().starts_with("No carrier detected.  Retrying in ")) << k.status();
  EXPECT_TRUE(is_call_time(k.call_time())) << "the count-down leaves the call time in place";
}

TEST(DialKeys, TheInvocationKeyHangsUpAndReachesTheApplication) {
  pc::ScriptedLine line;
  modemtest::Application app;
  app.desk.machine().attach_serial(1, &line);
  app.start();
  app.data().settings.block.dial.entry_number[1].assign("5551234");
  app.desk.press("ALT-M");
  app.desk.machine().keyboard().press(dialtest::key_word("F3"));
  app.desk.advance(10 * kSecond);
  ASSERT_TRUE(line.dtr());
  app.keys_read.clear();
  app.desk.machine().keyboard().press(dialtest::key_word("ALT-M"));
  app.desk.advance(200 * kMillisecond);
  EXPECT_FALSE(line.dtr());
  ASSERT_FALSE(app.keys_read.empty());
  EXPECT_EQ(app.keys_read.front(), 0x3200);
  EXPECT_EQ(app.desk.screen().find("DIALED"), std::string::npos);
}

TEST(Redial, EveryIntervalAfterTheAttemptsWait) {
  for (int interval : {0, 2, 30}) {
    pc::ScriptedLine line;
    DialDesk k(line);
    k.block().redial_interval = static_cast<std::uint16_t>(interval);
    dialing(k);
    k.advance(90 * kSecond);
    const std::vector<pc::Nanos> hang_ups = dialtest::hang_ups(line);
    ASSERT_GE(hang_ups.size(), 3u) << interval;
    // A second on hook, the command at 300 baud, dial_entry's 5 seconds, then
    // more than `interval` seconds of the clock.
    for (std::size_t i = 1; i < hang_ups.size(); ++i) {
      const double spacing = seconds(hang_ups[i] - hang_ups[i - 1]);
      EXPECT_GT(spacing, interval + 6.3) << interval;
      EXPECT_LT(spacing, interval + 7.5) << interval;
    }
    EXPECT_EQ(k.status(), kRetrying) << interval;
  }
}

TEST(Redial, TheTimerRunsOnAcrossMidnight) {
  pc::ScriptedLine line;
  DialDesk k(line);
  k.block().redial_interval = 30;
  // The first attempt's timer starts a few seconds before midnight.
  k.machine().memory().write32(pc::bda::base + pc::bda::timer_count,
                               pc::bda::ticks_per_day - 18 * 15);
  dialing(k);
  k.advance(70 * kSecond);
  const std::vector<pc::Nanos> hang_ups = dialtest::hang_ups(line);
  ASSERT_GE(hang_ups.size(), 2u);
  EXPECT_GT(seconds(hang_ups[1] - hang_ups[0]), 36.3);
  EXPECT_LT(seconds(hang_ups[1] - hang_ups[0]), 37.5);
}

// The Hayes modem gives up after its S7=45 seconds and says NO CARRIER; with
// a longer redial interval the window tells how long until the next attempt.
TEST(Redial, CountsDownOnceTheModemHasGivenUp) {
  pc::TablePhoneBook nobody;
  pc::HayesModem modem(nobody);
  DialDesk k(modem);
  k.block().redial_interval = 60;
  dialing(k);
  const std::string front = "No carrier detected.  Retrying in ";
  ASSERT_TRUE(k.advance_until(
      [&] { return k.status().starts_with(front) && k.status().ends_with("ESC to exit."); },
      50 * kSecond));
  EXPECT_FALSE(modem.off_hook());
  const auto left = [&] { return std::stoi(k.status().substr(front.size())); };
  const int first = left();
  EXPECT_GE(first, 18);
  EXPECT_LE(first, 21);
  EXPECT_EQ(k.status(), front + std::to_string(first) + " seconds.  ESC to exit.");
  k.advance(5 * kSecond);
  EXPECT_NEAR(left(), first - 5, 1);
  EXPECT_TRUE(is_call_time(k.call_time())) << k.call_time();
  ASSERT_TRUE(k.advance_until([&] { return k.status() == kRetrying; }, 25 * kSecond));
  // The second on hook, the command, the digits.
  k.advance(3 * kSecond);
  EXPECT_EQ(nobody.dialed().size(), 2u);
}

TEST(Redial, NoCountDownWhenTheIntervalIsWithinTheModemsWait) {
  pc::TablePhoneBook nobody;
  pc::HayesModem modem(nobody);
  DialDesk k(modem);
  k.block().redial_interval = 45;
  dialing(k);
  bool modem_gave_up = false;
  for (int step = 0; step < 60 && k.status() == kWaiting; ++step) {
    k.advance(kSecond);
    modem_gave_up = modem_gave_up || !modem.off_hook();
  }
  EXPECT_TRUE(modem_gave_up);
  EXPECT_EQ(k.status(), kRetrying);
  // The second on hook, the command at 300 baud, the digits.
  EXPECT_TRUE(k.advance_until([&] { return nobody.dialed().size() == 2u; }, 3 * kSecond));
}

}  // namespace
