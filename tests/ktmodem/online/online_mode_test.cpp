// On-line mode's loop and keys: entered from the main screen without a call
// and from the dial screen on a carrier; received text, typed keys, the local
// echo and test mode, the lost carrier, the pending key, help, moving the
// window, hang-up, exit and the invocation key.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "host/user_terminal/key_names.h"
#include "pc/devices/crtc6845.h"
#include "pc/line/serial_test_lines.h"
#include "tests/ktmodem/main_screen_fixture.h"
#include "tests/ktmodem/online/flow_controlled_sender.h"
#include "tests/ktmodem/online/online_desk.h"

namespace {

using onlinetest::kMillisecond;
using onlinetest::kSecond;
using onlinetest::OnlineDesk;

constexpr std::array<const char*, 8> kMenu = {"F1HELP", "F2SEND", "F3RECV", "F4SETC",
                                              "F5H/UP", "F6SETD", "F7MARK", "F8PAUS"};

// Transmitted bytes from index `from` on, without the XON that the receive
// handshake sends when it first finds the ring empty.
std::string sent_since(const pc::ScriptedLine& line, std::size_t from) {
  const std::string all = line.transmitted_text();
  std::string out = from < all.size() ? all.substr(from) : "";
  std::erase(out, '\x11');
  return out;
}

bool dtr_dropped(const pc::ScriptedLine& line) {
  const auto& changes = line.changes();
  for (auto it = changes.rbegin(); it != changes.rend(); ++it)
    if (it->signal == pc::ScriptedLine::Signal::dtr) return !it->on;
  return false;
}

// The main screen's on-line command in the window (entry 0 is shipped with
// the full screen); the modem set-up at AUTO takes two seconds.
void online_from_main_screen(OnlineDesk& k) {
  k.block().entry_screen[0] = 0;
  k.key("ALT-M");
  k.key("F6", 4 * kSecond);
}

// Preset 1 dialed at 1200 baud on a line with no carrier yet, eight seconds
// into the dialing; no redial comes before the test has its answer.
void still_dialing_preset_one(OnlineDesk& k) {
  k.block().dial.entry_number[1].assign("5551234");
  k.block().entry_baud[1] = 0x80;
  k.block().redial_interval = 100;
  k.key("ALT-M");
  k.key("F3", 8 * kSecond);
}

// Preset 1 dialed at 1200 baud on a line whose carrier is already there.
void online_by_dialing(OnlineDesk& k, pc::ScriptedLine& line) {
  k.block().dial.entry_number[1].assign("5551234");
  k.block().entry_baud[1] = 0x80;
  line.set_dcd(true);
  k.key("ALT-M");
  k.key("F3", 9 * kSecond);
}

TEST(OnlineMode, FromTheMainScreenWithoutACarrierRunsTheTerminalAndNeverReportsTheCarrier) {
  pc::ScriptedLine line;
  OnlineDesk k(&line);
  online_from_main_screen(k);
  EXPECT_EQ(k.title(), "ON-LINE");
  EXPECT_EQ(k.status(), "F1 for Help.  F9 to EXIT.");
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(k.text(3 + i, 73, 6), kMenu[static_cast<std::size_t>(i)]) << i;
  EXPECT_EQ(k.online().carrier_check_off, 1);
  EXPECT_EQ(k.call_time(), k.expected_call_time());
  k.advance(10 * kSecond);
  EXPECT_EQ(k.status(), "F1 for Help.  F9 to EXIT.");
  EXPECT_EQ(k.call_time(), k.expected_call_time());
  EXPECT_EQ(k.call_time().substr(0, 4), "00:1");

  // Typing goes to the modem itself.
  const std::size_t before = line.transmitted_text().size();
  k.type("at\r");
  EXPECT_EQ(sent_since(line, before), "at\r");

  // F5 hangs up and the main screen is back, with the carrier watched again.
  k.key("F5");
  EXPECT_TRUE(dtr_dropped(line));
  EXPECT_EQ(k.title(), " MODEM");
  EXPECT_EQ(k.online().carrier_check_off, 0);
}

TEST(OnlineMode, ReceivedTextIsShownInTheWindow) {
  pc::ScriptedLine line;
  OnlineDesk k(&line);
  online_from_main_screen(k);
  line.send("hello\r\nworld");
  k.advance(500 * kMillisecond);
  EXPECT_EQ(k.work_row(0), "hello");
  EXPECT_EQ(k.work_row(1), "world");
  EXPECT_EQ(k.machine().crtc().cursor_address(), 4 * 80 + 1 + 5)
      << "the cursor follows the terminal";
}

TEST(OnlineMode, AnUnmappedExtendedKeyTransmitsOneZeroByte) {
  pc::ScriptedLine line;
  OnlineDesk k(&line);
  online_from_main_screen(k);
  for (const char* key : {"F10", "SHIFT-F1"}) {
    const std::size_t before = line.transmitted_text().size();
    k.key(key);
    EXPECT_EQ(sent_since(line, before), std::string(1, '\0')) << key;
  }
  EXPECT_EQ(k.work_row(0), "");
}

// KTVOICE's pop-up opens over on-line mode (its keyboard reads pass KTVOICE's
// handler) and leaves the dummy key FF00h behind it: that key is no key of
// the user's and goes nowhere.
TEST(OnlineMode, TheDummyKeyAnotherPopUpLeavesIsNotTransmitted) {
  pc::ScriptedLine line;
  OnlineDesk k(&line);
  // KTVOICE's handler comes first in the chain from now on: KTMODEM's data is
  // set before.
  k.block().entry_screen[0] = 0;
  k.d.type("ktvoice\r");
  k.key("ALT-M");
  k.key("F6", 4 * kSecond);
  ASSERT_EQ(k.title(), "ON-LINE") << k.d.screen();
  k.key("ALT-V", kSecond);
  ASSERT_NE(k.d.screen().find("PBX LDS"), std::string::npos) << k.d.screen();
  const std::size_t before = line.transmitted_text().size();
  k.key("ESC", kSecond);
  ASSERT_EQ(k.title(), "ON-LINE") << k.d.screen();
  k.type("x");
  k.advance(kSecond);
  const std::string sent = sent_since(line, before);
  EXPECT_EQ(sent.find('\0'), std::string::npos) << sent.size();
  EXPECT_EQ(sent.back(), 'x');
}

struct EchoCase {
  std::uint8_t echo_on;
  std::uint16_t test_mode;
  const char* shown;
  const char* sent;
};

TEST(OnlineMode, TypedCharactersGoOutOrAreShownByEchoAndTestMode) {
  const std::vector<EchoCase> cases = {
      {0, 0, "", "x"},
      {1, 0, "x", "x"},
      {0, 1, "x", ""},
      {1, 1, "xx", ""},
  };
  for (const EchoCase& c : cases) {
    pc::ScriptedLine line;
    OnlineDesk k(&line);
    online_from_main_screen(k);
    k.online().echo_on = c.echo_on;
    k.data().serial.test_mode = c.test_mode;
    const std::size_t before = line.transmitted_text().size();
    k.type("x");
    EXPECT_EQ(k.work_row(0), c.shown) << int{c.echo_on} << c.test_mode;
    EXPECT_EQ(sent_since(line, before), c.sent) << int{c.echo_on} << c.test_mode;
  }
}

TEST(OnlineMode, TestModeNeitherReadsTheLineNorWatchesTheCarrier) {
  pc::ScriptedLine line;
  OnlineDesk k(&line);
  online_by_dialing(k, line);
  ASSERT_EQ(k.title(), "ON-LINE");
  k.data().serial.test_mode = 1;
  line.send("unseen");
  line.set_dcd(false);
  k.advance(kSecond);
  EXPECT_EQ(k.work_row(0), "");
  EXPECT_EQ(k.status(), "F1 for Help.  F9 to EXIT.");
}

TEST(OnlineMode, ALostCarrierShowsTheMessageAndWaitsForReturn) {
  pc::ScriptedLine line;
  OnlineDesk k(&line);
  online_by_dialing(k, line);
  ASSERT_EQ(k.title(), "ON-LINE");
  EXPECT_EQ(k.online().carrier_check_off, 0);
  line.send("bye");
  k.advance(200 * kMillisecond);
  line.set_dcd(false);
  k.advance(kSecond);
  EXPECT_EQ(k.status(), "Carrier lost.  Press RETURN to continue.");
  EXPECT_EQ(k.work_row(0), "bye") << "what came before stays";
  const std::size_t before = line.transmitted_text().size();
  for (const char* key : {"a", "ESC", "F9", "SPACE"}) {
    k.key(key, 2 * kSecond);
    EXPECT_EQ(k.status(), "Carrier lost.  Press RETURN to continue.") << key;
  }
  EXPECT_EQ(sent_since(line, before), "") << "keys read for the message do not go out";
  k.key("ENTER");
  // The dial screen ends with the call and the main screen is back.
  EXPECT_EQ(k.title(), " MODEM");
}

TEST(OnlineMode, AKeyTypedWhileDialingGoesThreeSecondsAfterTheConnection) {
  pc::ScriptedLine line;
  OnlineDesk k(&line);
  still_dialing_preset_one(k);
  k.key("a");
  line.set_dcd(true);
  k.advance(200 * kMillisecond);
  ASSERT_EQ(k.title(), "ON-LINE");
  const std::size_t before = line.transmitted_text().size();
  k.advance(2600 * kMillisecond);
  EXPECT_EQ(sent_since(line, before).find('a'), std::string::npos) << "not before three seconds";
  k.advance(500 * kMillisecond);
  EXPECT_EQ(sent_since(line, before), "a");
  EXPECT_EQ(k.data().pending_key, 0);
}

TEST(OnlineMode, APendingReturnHoldsTheNextKeyTwoSecondsMore) {
  pc::ScriptedLine line;
  OnlineDesk k(&line);
  still_dialing_preset_one(k);
  // RETURN runs a menu item on the dial screen, so it is put there directly.
  k.data().pending_key = host::key_word_from_char('\r');
  // The loop may stand in its look at the keyboard; one more pass and it
  // sees the pending key.
  k.advance(100 * kMillisecond);
  k.key("b");
  ASSERT_EQ(k.data().pending_key, host::key_word_from_char('\r'));
  line.set_dcd(true);
  k.advance(8 * kSecond);
  std::vector<pc::ScriptedLine::Sent> sent;
  for (const pc::ScriptedLine::Sent& s : line.transmitted())
    if (s.byte == '\r' || s.byte == 'b') sent.push_back(s);
  ASSERT_GE(sent.size(), 2u);
  const pc::ScriptedLine::Sent ret = sent[sent.size() - 2];
  const pc::ScriptedLine::Sent b = sent.back();
  EXPECT_EQ(ret.byte, '\r');
  EXPECT_EQ(b.byte, 'b');
  const double gap = static_cast<double>(b.at - ret.at) / kSecond;
  EXPECT_GT(gap, 1.9);
  EXPECT_LT(gap, 2.3);
}

TEST(OnlineMode, HelpShowsTheOnLinePagesAndGivesTheTerminalBack) {
  pc::ScriptedLine line;
  OnlineDesk k(&line);
  online_from_main_screen(k);
  line.send("text");
  k.advance(200 * kMillisecond);
  k.key("F1");
  EXPECT_EQ(k.title(), "  HELP");
  EXPECT_NE(k.work_row(0).find("ON-LINE - USE FUNCTION KEYS FOR COMMANDS"), std::string::npos)
      << k.work_row(0);
  k.key("ESC");
  EXPECT_EQ(k.title(), "ON-LINE");
  EXPECT_EQ(k.status(), "F1 for Help.  F9 to EXIT.");
  EXPECT_EQ(k.work_row(0), "text");
}

// 2000 bytes of numbered lines, the last six "line 195" to "line 200".
std::string numbered_lines() {
  std::string text;
  for (int i = 1; i <= 200; ++i) {
    char line[16];
    std::snprintf(line, sizeof line, "line %03d\r\n", i);
    text += line;
  }
  return text;
}

// Behind on-line help or the "Carrier lost" prompt the on-line loop reads
// nothing: the receive handler stops the far end at half a ring, so that
// nothing is dropped, and on-line mode lets it go on afterwards.
TEST(OnlineMode, AFarEndIsStoppedBehindASubScreenAndNothingIsLost) {
  for (bool help : {true, false}) {
    onlinetest::FlowControlledSender far(numbered_lines());
    OnlineDesk k(&far);
    k.block().dial.entry_number[1].assign("5551234");
    k.block().entry_baud[1] = 0x80;
    k.key("ALT-M");
    k.key("F3", 9 * kSecond);
    ASSERT_EQ(k.title(), "ON-LINE");
    if (help) {
      k.key("F1");
      ASSERT_EQ(k.title(), "  HELP");
    } else {
      far.set_dcd(false);
      k.advance(kSecond);
      ASSERT_EQ(k.status(), "Carrier lost.  Press RETURN to continue.");
    }
    far.start();
    k.advance(30 * kSecond);
    EXPECT_EQ(far.flow(), "\x13") << help;
    EXPECT_GE(far.sent(), 512u) << help;
    EXPECT_LT(far.sent(), 1024u) << help << ": the ring holds 1023 bytes";
    EXPECT_LE(k.data().serial.rx_count.as_signed(), 1023) << help;
    if (!help) continue;
    k.key("ESC");
    k.advance(30 * kSecond);
    EXPECT_EQ(far.sent(), far.text_size());
    EXPECT_EQ(far.flow().substr(0, 2), "\x13\x11");
    for (int r = 0; r < 5; ++r) EXPECT_EQ(k.work_row(r), "line " + std::to_string(196 + r)) << r;
  }
}

TEST(OnlineMode, CtrlArrowsMoveTheWindowWithItsText) {
  pc::ScriptedLine line;
  OnlineDesk k(&line);
  online_from_main_screen(k);
  line.send("moved");
  k.advance(200 * kMillisecond);
  k.key("CTRL-RIGHT");
  EXPECT_EQ(k.trimmed(5, 2, 9), "ON-LINE");
  EXPECT_EQ(k.trimmed(4 + 3, 1, 71), "moved");
  line.send("!");
  k.advance(200 * kMillisecond);
  EXPECT_EQ(k.trimmed(4 + 3, 1, 71), "moved!");
  k.key("CTRL-LEFT");
  EXPECT_EQ(k.title(), "ON-LINE");
  EXPECT_EQ(k.work_row(0), "moved!");
}

TEST(OnlineMode, FullScreenEntryDrawsTheMenuLineUnlessTheMenusAreOff) {
  for (std::uint16_t menus_off : {0, 1}) {
    pc::ScriptedLine line;
    OnlineDesk k(&line);
    k.block().entry_screen[1] = 1;
    k.block().menus_off[1] = menus_off;
    online_by_dialing(k, line);
    EXPECT_EQ(k.data().full_screen, 1);
    line.send("top line");
    k.advance(500 * kMillisecond);
    EXPECT_EQ(k.full_row(0), "top line") << menus_off;
    if (menus_off == 0) {
      EXPECT_EQ(k.full_row(23),
                "F1HELP    F2SEND    F3RECV    F4SETC    F5H/UP    F6SETD    F7MARK    F8PAUS");
      EXPECT_EQ(k.trimmed(24, 0, 60), "F1 for Help.  F9 to EXIT.");
      EXPECT_EQ(k.text(24, 61, 3), "00:");
    } else {
      EXPECT_EQ(k.full_row(23), "") << "no menu line";
      EXPECT_EQ(k.full_row(24), "") << "no message line and no call time";
    }
    // The pop-up is left as it came: F9 gives the application its screen back.
    k.key("F9");
    EXPECT_TRUE(dtr_dropped(line));
  }
}

TEST(OnlineMode, ExitHangsUpAndGivesTheApplicationItsScreenBack) {
  pc::ScriptedLine line;
  OnlineDesk k(&line);
  k.d.type("echo ready\r");
  const std::string before = k.d.screen();
  online_by_dialing(k, line);
  ASSERT_EQ(k.title(), "ON-LINE");
  EXPECT_TRUE(line.dtr());
  k.key("F9");
  EXPECT_TRUE(dtr_dropped(line));
  EXPECT_EQ(k.d.screen(), before);
  EXPECT_EQ(k.online().resuming_call, 0);
  // The next pop-up starts at the main screen.
  k.key("ALT-M");
  EXPECT_EQ(k.title(), " MODEM");
}

TEST(OnlineMode, TheInvocationKeyHangsUpAndReachesTheApplication) {
  pc::ScriptedLine line;
  modemtest::Application app;
  app.desk.machine().attach_serial(1, &line);
  app.start();
  app.data().settings.block.entry_screen[0] = 0;
  const std::uint16_t alt_m = host::key_word_from_name("ALT-M").value();
  app.desk.press("ALT-M");
  app.desk.press("F6");
  app.desk.advance(4 * kSecond);
  ASSERT_EQ(modemtest::chars(app.desk, 1, 2, 7), "ON-LINE");
  app.keys_read.clear();
  app.desk.machine().keyboard().press(alt_m);
  app.desk.advance(200 * kMillisecond);
  EXPECT_TRUE(dtr_dropped(line));
  // The invocation key itself, then the dummy key every return leaves.
  EXPECT_EQ(app.keys_read, (std::vector<std::uint16_t>{alt_m, 0xFF00}));
}

}  // namespace
