// The TALKING screen and feeding: the modem let go, the call timed, the number
// and the call time fed to the application key by key after the pop-up.
#include <gtest/gtest.h>

#include "pc/bios/bios_data.h"
#include "resident/reslib_state.h"
#include "tests/ktvoice/voice_desk.h"

namespace {

using voicetest::kMillisecond;
using voicetest::kSecond;
using voicetest::VoiceDesk;

const std::string kReset = "AT S8=1 S7=255\r";

void preset_555_1234(voice::KtVoiceData& k) {
  k.settings.block.dial.entry_number[1].assign("555-1234");
}

// Pop-up, F3 dials preset 1, T once the dialing is over.
void talk(VoiceDesk& v) {
  // A failed ASSERT leaves only this helper, so the calling test carries on with its own checks.
  v.pop_up();
  v.key("F3", 100 * kMillisecond);
  ASSERT_TRUE(voicetest::advance_until(
      v, [&] { return v.title() == "  DIALED"; }, 10 * kSecond));
  v.key("T");
  ASSERT_EQ(v.title(), "  TALKING");
}

// Compares as many cells as time has characters, so "01:00:00" reads eight and "00:0" accepts
// 00:00 to 00:09. The screen is polled because the exact moment of a change is not known to the
// test.
bool shows(VoiceDesk& v, const char* time, voicetest::Nanos within = 2 * kSecond) {
  return voicetest::advance_until(
      v, [&] { return v.call_time(static_cast<int>(std::strlen(time))) == time; }, within);
}

TEST(VoiceTalking, TheModemLetsGoAndTheCallIsTimed) {
  pc::ScriptedLine line;
  VoiceDesk v(&line, "", preset_555_1234);
  talk(v);
  // One RETURN ends the dial command, the other is the one T sends to let the modem go.
  EXPECT_EQ(line.transmitted_text(), kReset + "AT DT555-1234\r\r");
  EXPECT_EQ(v.status(), "ESC to exit.");
  EXPECT_EQ(v.call_time(), "00:00");
  EXPECT_EQ(v.work(1), " Number   :    555-1234") << "what was dialed stays";
  EXPECT_EQ(v.trimmed(3, 33, 6), "F1HELP");
  EXPECT_EQ(v.trimmed(4, 33, 6), "F2 NEW");
  EXPECT_EQ(v.trimmed(5, 33, 6), "");
  EXPECT_EQ(v.cursor(), std::make_pair(10, 2));
  // Seconds, minutes, and hours from one hour on.
  v.advance(58 * kSecond);
  EXPECT_TRUE(shows(v, "00:59"));
  EXPECT_TRUE(shows(v, "01:00"));
  // From 01:00 this leads to about 59:57, two seconds short of the time waited for next.
  v.advance(3537 * kSecond);
  EXPECT_TRUE(shows(v, "59:59"));
  EXPECT_TRUE(shows(v, "01:00:00"));
}

// The screen runs at the seconds of the call time and at a key, not at every
// tick: the call time still changes every second, and ESC still leaves at once.
TEST(VoiceTalking, TheScreenSleepsBetweenTheSecondsOfTheCallTime) {
  pc::ScriptedLine line;
  VoiceDesk v(&line, "", preset_555_1234);
  talk(v);
  pc::Machine& m = v.d.machine();
  int clock_reads = 0;
  // The old INT 1Ah handler is kept and called from the new one, so the screen still gets the
  // right time while its reads are counted.
  const pc::FarPtr bios_clock = m.vector(0x1A);
  m.set_vector(0x1A, m.add_handler(pc::layout::bios_segment, [&](pc::Registers& r) {
    ++clock_reads;
    m.call_handler(bios_clock, r);
  }));
  for (int second = 0; second < 10; ++second) {
    v.advance(kSecond);
    // The BIOS counts 18.2 ticks a second, so ticks * 10 / 182 is whole seconds, 1820 ticks being
    // 100. voice_call_start is in the same seconds, and taking both from this clock avoids being
    // one off when its rounding differs from the simulated time.
    const std::uint32_t now = m.memory().read32(pc::bda::base + pc::bda::timer_count) * 10 / 182;
    char expected[8];
    std::snprintf(expected, sizeof expected, "00:%02u", now - v.data().voice_call_start);
    EXPECT_EQ(v.call_time(), expected) << "after " << second + 1 << " s";
  }
  EXPECT_LE(clock_reads, 30) << "about one pass a second, not one a tick (182 in 10 s)";
  EXPECT_GE(clock_reads, 10) << "still a pass at every second";
  v.key("ESC", 200 * kMillisecond);
  EXPECT_NE(v.title(), "  TALKING");
}

TEST(VoiceTalking, TAgainStartsTheTimeAgainWithAnotherReturn) {
  pc::ScriptedLine line;
  VoiceDesk v(&line, "", preset_555_1234);
  talk(v);
  v.advance(5 * kSecond);
  EXPECT_NE(v.call_time(), "00:00");
  v.key("t");
  EXPECT_EQ(v.call_time(), "00:00");
  EXPECT_EQ(v.title(), "  TALKING");
  // Three RETURNs: the dial command's own, one from talk and one from this t.
  EXPECT_EQ(line.transmitted_text(), kReset + "AT DT555-1234\r\r\r");
}

TEST(VoiceTalking, HelpComesBackToTalking) {
  for (const char* keys : {"F1", "CTRL-E"}) {
    pc::ScriptedLine line;
    VoiceDesk v(&line, "", preset_555_1234);
    talk(v);
    v.keys(keys);
    EXPECT_EQ(v.title(), "   HELP") << keys;
    EXPECT_EQ(v.work(0), "  DIAL NEW NUMBER - F6") << keys;
    v.key("ESC");
    EXPECT_EQ(v.title(), "  TALKING") << keys;
    // Drawn again after help, this line has no full stop, unlike the one T puts up.
    EXPECT_EQ(v.status(), "ESC to exit") << keys;
    EXPECT_EQ(v.work(1), " Number   :    555-1234") << keys;
    EXPECT_TRUE(shows(v, "00:0")) << "the call time comes back";
  }
}

TEST(VoiceTalking, NumpadKeysToggleTheMenuAndOtherKeysBeep) {
  pc::ScriptedLine line;
  VoiceDesk v(&line, "", preset_555_1234);
  talk(v);
  v.key("KP+");
  EXPECT_EQ(v.selected_item(2), 1);
  v.key("KP-");
  EXPECT_EQ(v.selected_item(2), 0);
  // ENTER does not run the highlighted item and F3 does not dial from here; each beeps once and
  // the call stays on screen.
  for (const char* key : {"ENTER", "F3", "A"}) {
    const std::uint64_t tones = v.beeps();
    v.key(key);
    EXPECT_EQ(v.beeps(), tones + 1) << key;
    EXPECT_EQ(v.title(), "  TALKING") << key;
  }
}

// For every way of pressing the F key: the text after the pop-up, then the dummy key.
TEST(VoiceFeeding, TheNumberAndTheCallTimeReachTheApplication) {
  for (const char* key : {"f", "F", "ALT-F", "CTRL-F"}) {
    pc::ScriptedLine line;
    VoiceDesk v(voicetest::KeyApplication{}, &line, "", preset_555_1234);
    const std::string before = v.d.screen();
    talk(v);
    v.advance(124 * kSecond);
    ASSERT_TRUE(shows(v, "02:05")) << key;
    v.key(key);
    std::vector<std::uint16_t> expected;
    // Fed characters arrive with a zero scan code in the high byte, so each expected key is the
    // bare character code; fourteen of them and the dummy key make fifteen.
    for (char c : std::string("555-1234 02:05")) expected.push_back(static_cast<std::uint8_t>(c));
    expected.push_back(resident::kDummyKey);
    EXPECT_EQ(v.keys_read, expected) << key;
    EXPECT_EQ(v.d.screen(), before) << key;
    EXPECT_FALSE(line.dtr()) << key;
    EXPECT_FALSE(line.rts()) << key;
  }
}

TEST(VoiceFeeding, ABackslashInTheNumberIsFedAsItsKey) {
  pc::ScriptedLine line;
  VoiceDesk v(voicetest::KeyApplication{}, &line, "", [](voice::KtVoiceData& k) {
    k.settings.block.dial.entry_number[1].assign("12\\34");
  });
  talk(v);
  ASSERT_TRUE(shows(v, "00:01"));
  v.key("f");
  // The backslash alone carries a scan code, 2Bh in the high byte over its character code 5Ch.
  const std::vector<std::uint16_t> expected = {'1', '2', 0x2B5C, '3', '4', ' ',
                                               '0', '0', ':',    '0', '1', resident::kDummyKey};
  EXPECT_EQ(v.keys_read, expected);
}

TEST(VoiceFeeding, TheFedTextLandsAtTheShellsPrompt) {
  pc::ScriptedLine line;
  VoiceDesk v(&line, "", preset_555_1234);
  talk(v);
  ASSERT_TRUE(shows(v, "00:03", 4 * kSecond));
  v.key("f");
  EXPECT_EQ(v.d.row(0).substr(0, 16), "C>555-1234 00:03");
}

TEST(VoiceFeeding, WithTheFKeyAsInvocationKeyAltFFeedsWhileTalking) {
  pc::ScriptedLine line;
  VoiceDesk v(voicetest::KeyApplication{}, &line, " i=33", preset_555_1234);
  // talk() would press ALT-V, which is not the invocation key here, so its steps are written out
  // with ALT-F.
  v.d.press("ALT-F");
  v.key("F3", 100 * kMillisecond);
  ASSERT_TRUE(voicetest::advance_until(
      v, [&] { return v.title() == "  DIALED"; }, 10 * kSecond));
  v.key("T");
  ASSERT_TRUE(shows(v, "00:01"));
  // While talking, the F key's own meaning wins: the text is fed, and ALT-F itself does not reach
  // the application as ALT-V does in the test below.
  v.key("ALT-F");
  std::vector<std::uint16_t> expected;
  for (char c : std::string("555-1234 00:01")) expected.push_back(static_cast<std::uint8_t>(c));
  expected.push_back(resident::kDummyKey);
  EXPECT_EQ(v.keys_read, expected);
}

TEST(VoiceFeeding, TheInvocationKeyLeavesEveryScreenAndIsFed) {
  // On the dialing screen ALT-V ends the pop-up and the application gets it.
  pc::ScriptedLine line;
  VoiceDesk v(voicetest::KeyApplication{}, &line, "", preset_555_1234);
  v.pop_up();
  v.key("F3", 7 * kSecond);
  v.key("ALT-V");
  // 2F00h is ALT-V as INT 16h returns it, scan code 2Fh and no character.
  EXPECT_EQ(v.keys_read, (std::vector<std::uint16_t>{0x2F00, resident::kDummyKey}));
  EXPECT_FALSE(line.dtr());
  talk(v);
  v.key("ALT-V");
  EXPECT_EQ(v.keys_read,
            (std::vector<std::uint16_t>{0x2F00, resident::kDummyKey, 0x2F00, resident::kDummyKey}));
  talk(v);
  v.key("ESC");
  EXPECT_EQ(v.keys_read.back(), resident::kDummyKey);
  // keys_read runs on over all three pop-ups: two keys from each ALT-V and then the dummy key
  // alone, because ESC is not passed on.
  EXPECT_EQ(v.keys_read.size(), 5u);
}

}  // namespace
