// What KTVOICE sends the modem, byte for byte and in virtual time, and the
// DIALING screen around it: the reset at every pop-up, the dial commands with
// the PBX prefix and the long-distance service, the wait while the modem
// dials, repeat, and the keys that leave.
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "tests/ktvoice/voice_desk.h"

namespace {

using voicetest::Burst;
using voicetest::kMillisecond;
using voicetest::kSecond;
using voicetest::Nanos;
using voicetest::VoiceDesk;

constexpr double kTickSeconds = 65536.0 / 1193182.0;
const std::string kReset = "AT S8=1 S7=255\r";

// A wait of n seconds as wait_seconds counts them, seen between two bursts:
// up to a tick shorter, and the character times at 300 baud on either side.
void expect_wait(const Burst& b, int n, const std::string& where) {
  // A second is counted as 18 ticks, about 0.989 real seconds. For n = 1 the silence must lie
  // between about 0.834 and 1.089 seconds: the lower bound gives away one tick, as the wait can
  // begin within one, and both give 0.1 second for the characters.
  const double wait = 18 * n * kTickSeconds;
  EXPECT_GT(b.silence_before, wait - kTickSeconds - 0.1) << where;
  EXPECT_LT(b.silence_before, wait + 0.1) << where;
}

struct Command {
  int wait_before;  // seconds KTVOICE waits before sending it
  std::string text;
};

// One row: a change made on top of dialing_texts, the commands expected after the reset, and the
// four values on the screen. An empty value means that the row shows its label alone.
struct DialCase {
  const char* name;
  std::function<void(settings::DialSettings&)> change;  // preset 1's flags and texts
  std::vector<Command> commands;
  std::array<std::string, 4> shown;  // Number, PBX, LD Access and LD Code values
};

// Preset 1 with every dialing text set and no flags.
void dialing_texts(settings::DialSettings& d) {
  d.entry_number[1].assign("5551234");
  d.pbx_prefix.assign("9");
  d.pbx_delay = 2;
  d.access_code.assign("1010");
  d.user_code.assign("4711");
  d.ld_delay = 3;
}

TEST(VoiceDialing, CommandLinesForEveryPbxAndLongDistanceChoice) {
  const std::vector<DialCase> cases = {
      {"plain", [](settings::DialSettings&) {}, {{1, "AT DT5551234\r"}}, {"5551234", "", "", ""}},
      {"PBX 9 with two pauses",
       [](settings::DialSettings& d) { d.entry_pbx[1] = 1; },
       {{1, "AT DT9,,5551234\r"}},
       {"5551234", "9", "", ""}},
      {"long distance",
       [](settings::DialSettings& d) { d.entry_ld[1] = 1; },
       {{1, "AT DT1010;\r"}, {3, "AT DT5551234;\r"}, {3, "AT DT4711\r"}},
       {"5551234", "", "1010", "4711"}},
      {"PBX and long distance",
       [](settings::DialSettings& d) {
         d.entry_pbx[1] = 1;
         d.entry_ld[1] = 1;
       },
       {{1, "AT DT9,,1010;\r"}, {3, "AT DT5551234;\r"}, {3, "AT DT4711\r"}},
       {"5551234", "9", "1010", "4711"}},
      {"long-distance flag with an empty access code",
       [](settings::DialSettings& d) {
         d.entry_ld[1] = 1;
         d.access_code.assign("");
       },
       {{1, "AT DT5551234\r"}},
       {"5551234", "", "", ""}},
      {"PBX flag with an empty prefix",
       [](settings::DialSettings& d) {
         d.entry_pbx[1] = 1;
         d.pbx_prefix.assign("");
       },
       {{1, "AT DT5551234\r"}},
       {"5551234", "", "", ""}},
      {"empty number",
       [](settings::DialSettings& d) { d.entry_number[1].assign(""); },
       {{1, "AT DT\r"}},
       {"", "", "", ""}},
      {"empty number behind the PBX",
       [](settings::DialSettings& d) {
         d.entry_number[1].assign("");
         d.entry_pbx[1] = 1;
       },
       {{1, "AT DT9,,\r"}},
       {"", "9", "", ""}},
      {"thirty characters, sixteen shown",
       [](settings::DialSettings& d) {
         d.entry_number[1].assign("123456789012345678901234567890");
       },
       {{1, "AT DT123456789012345678901234567890\r"}},
       {"1234567890123456", "", "", ""}},
      {"pulse dialing",
       [](settings::DialSettings& d) { d.dial_command.assign("AT DP"); },
       {{1, "AT DP5551234\r"}},
       {"5551234", "", "", ""}},
  };
  for (const DialCase& c : cases) {
    pc::ScriptedLine line;
    VoiceDesk v(&line, "", [&](voice::KtVoiceData& k) {
      dialing_texts(k.settings.block.dial);
      c.change(k.settings.block.dial);
    });
    v.pop_up();
    v.key("F3", 12 * kSecond);
    const std::vector<Burst> sent = voicetest::bursts(line);
    ASSERT_EQ(sent.size(), c.commands.size() + 1) << c.name << ": " << line.transmitted_text();
    EXPECT_EQ(sent[0].text, kReset) << c.name;
    for (std::size_t i = 0; i < c.commands.size(); ++i) {
      EXPECT_EQ(sent[i + 1].text, c.commands[i].text) << c.name;
      expect_wait(sent[i + 1], c.commands[i].wait_before, c.name);
    }
    EXPECT_EQ(v.title(), "  DIALED") << c.name;
    const char* labels[] = {" Number   :", " PBX      :", " LD Access:", " LD Code  :"};
    for (int r = 0; r < 4; ++r) {
      std::string expected = std::string(labels[r]);
      if (!c.shown[r].empty()) expected += std::string(4, ' ') + c.shown[r];
      EXPECT_EQ(v.work(r + 1), expected) << c.name << " row " << r + 1;
    }
  }
}

TEST(VoiceDialing, EveryPopUpResetsThePortAndTheModem) {
  pc::ScriptedLine line;
  VoiceDesk v(&line);
  v.pop_up();
  EXPECT_EQ(line.transmitted_text(), kReset);
  EXPECT_EQ(line.format().baud, 300u);
  EXPECT_EQ(line.format().data_bits, 8);
  EXPECT_EQ(line.format().parity, 'N');
  EXPECT_EQ(line.format().stop_bits, 1);
  v.d.press("ESC");
  v.pop_up();
  // Two resets and nothing else: leaving the main menu with ESC sends the modem no bytes of its
  // own.
  EXPECT_EQ(line.transmitted_text(), kReset + kReset);
}

TEST(VoiceDialing, TheSecondPortWhenTheSettingsSaySo) {
  pc::ScriptedLine com1, com2;
  VoiceDesk v(&com1, "", [](voice::KtVoiceData& k) { k.settings.block.dial.comm_port = 2; });
  // The second line has to be attached before the pop-up, which already sends the reset to the
  // chosen port.
  v.machine().attach_serial(2, &com2);
  v.pop_up();
  v.key("F2", 7 * kSecond);
  EXPECT_EQ(com1.transmitted_text(), "");
  // F2 dials entry 0, which has no number here, so the command is the bare dial prefix.
  EXPECT_EQ(com2.transmitted_text(), kReset + "AT DT\r");
}

TEST(VoiceDialing, DialingLastsFourSecondsWithKeysLeftWaiting) {
  pc::ScriptedLine line;
  VoiceDesk v(&line, "", [](voice::KtVoiceData& k) {
    k.settings.block.dial.entry_number[2].assign("555-0101");
  });
  v.pop_up();
  v.key("F4", 200 * kMillisecond);
  EXPECT_EQ(v.title(), "  DIALING");
  EXPECT_EQ(v.status(), "T to Talk.  ESC to exit.");
  EXPECT_EQ(v.selected_item(3), 0);
  EXPECT_EQ(v.trimmed(3, 33, 6), "F1HELP");
  EXPECT_EQ(v.trimmed(4, 33, 6), "F2 NEW");
  EXPECT_EQ(v.trimmed(5, 33, 6), "F3REPE");
  EXPECT_EQ(v.trimmed(6, 33, 6), "") << "the main menu's other items are gone";
  // The hang-up and the dial command take about 1.5 seconds; then four more.
  v.key("T", 4 * kSecond);
  EXPECT_EQ(v.title(), "  DIALING") << "T waits";
  ASSERT_TRUE(voicetest::advance_until(
      v, [&] { return v.title() != "  DIALING"; }, 2 * kSecond));
  EXPECT_EQ(v.title(), "  TALKING") << "the waiting T is taken at once";
}

TEST(VoiceDialing, TheCallTimeCountsFromTheEndOfDialing) {
  pc::ScriptedLine line;
  VoiceDesk v(&line);
  v.pop_up();
  v.key("F2", 1 * kSecond);
  ASSERT_TRUE(voicetest::advance_until(
      v, [&] { return v.title() == "  DIALED"; }, 10 * kSecond));
  EXPECT_EQ(v.call_time(), "00:04");
  EXPECT_EQ(v.cursor(), std::make_pair(10, 2));
  v.advance(3 * kSecond);
  EXPECT_EQ(v.call_time(), "00:07");
}

TEST(VoiceDialing, RepeatDialsAgainAndTheFKeyOnlyBeeps) {
  pc::ScriptedLine line;
  VoiceDesk v(&line, "", [](voice::KtVoiceData& k) {
    k.settings.block.dial.entry_number[1].assign("5551234");
  });
  v.pop_up();
  v.key("F3", 7 * kSecond);
  for (const char* key : {"F", "f", "ALT-F", "ENTER", "F5"}) {
    const std::uint64_t tones = v.beeps();
    v.key(key);
    EXPECT_EQ(v.beeps(), tones + 1) << key;
    EXPECT_EQ(v.title(), "  DIALED") << key;
  }
  v.key("F3", 200 * kMillisecond);
  EXPECT_EQ(v.title(), "  DIALING");
  v.advance(7 * kSecond);
  EXPECT_EQ(v.title(), "  DIALED");
  // CTRL E on F3REPE repeats too.
  v.keys("KP- CTRL-E", 200 * kMillisecond);
  EXPECT_EQ(v.title(), "  DIALING");
  v.advance(7 * kSecond);
  EXPECT_EQ(
      voicetest::burst_texts(line),
      (std::vector<std::string>{kReset, "AT DT5551234\r", "AT DT5551234\r", "AT DT5551234\r"}));
}

TEST(VoiceDialing, EscStopsTheDialAndHangsUp) {
  pc::ScriptedLine line;
  VoiceDesk v(&line);
  const std::string before = v.d.screen();
  v.pop_up();
  v.key("F2", 7 * kSecond);
  v.key("ESC");
  // The last carriage return comes from ESC; it follows the dial command on its own. DTR and RTS
  // are then dropped as well, and the screen under the pop-up is back.
  EXPECT_EQ(line.transmitted_text(), kReset + "AT DT\r\r");
  EXPECT_FALSE(line.dtr());
  EXPECT_FALSE(line.rts());
  EXPECT_EQ(v.d.screen(), before);
}

// ESC is looked for while the dialer waits and sends: on hook, while a
// command goes out, in a long-distance wait, in the four seconds after the
// commands, and in those of a repeat. It stops the dial and leaves at once.
TEST(VoiceDialing, EscWhileDialingStopsTheDialAndLeavesAtOnce) {
  struct Step {
    const char* key;
    Nanos then;  // how long the machine runs after it
  };
  struct Case {
    const char* name;
    bool long_distance;
    std::vector<Step> before_esc;
  };
  const Case cases[] = {
      {"on hook", false, {{"F3", 500 * kMillisecond}}},
      {"a command going out", false, {{"F3", 1500 * kMillisecond}}},
      {"after the commands", false, {{"F3", 4 * kSecond}}},
      {"a long-distance wait", true, {{"F3", 8 * kSecond}}},
      {"a repeat", false, {{"F3", 7 * kSecond}, {"F3", 4 * kSecond}}},
  };
  for (const Case& c : cases) {
    pc::ScriptedLine line;
    VoiceDesk v(&line, "", [&](voice::KtVoiceData& k) {
      dialing_texts(k.settings.block.dial);
      k.settings.block.dial.entry_number[1].assign("123456789012345678901234567890");
      k.settings.block.dial.entry_ld[1] = c.long_distance ? 1 : 0;
      k.settings.block.dial.ld_delay = 15;
    });
    const std::string before = v.d.screen();
    v.pop_up();
    for (const Step& step : c.before_esc) v.key(step.key, step.then);
    ASSERT_EQ(v.title(), "  DIALING") << c.name;
    v.key("ESC", 200 * kMillisecond);
    EXPECT_FALSE(line.dtr()) << c.name;
    EXPECT_FALSE(line.rts()) << c.name;
    EXPECT_EQ(v.d.screen(), before) << c.name;
    const std::string sent = line.transmitted_text();
    EXPECT_EQ(sent.back(), '\r') << c.name << ": the dial is stopped";
    v.advance(60 * kSecond);
    EXPECT_EQ(line.transmitted_text(), sent) << c.name << ": nothing more is dialed";
  }
}

// Help opens at the page about what is being done: the first number or a
// preset dialed, or a new number with "F2 NEW" highlighted.
TEST(VoiceDialing, HelpFromTheDialingScreenOpensThePageOfWhatIsDialed) {
  struct Case {
    const char* dial_key;
    const char* help_keys;
    const char* first_line;
  };
  const Case cases[] = {
      {"F2", "F1", " DIAL FIRST NUMBER - F2"},
      {"F2", "CTRL-E", " DIAL FIRST NUMBER - F2"},
      {"F3", "F1", "DIAL PRESET NUMBER - F3 F4 F5"},
      {"F5", "CTRL-E", "DIAL PRESET NUMBER - F3 F4 F5"},
      {"F2", "KP+ F1", " DIAL NEW NUMBER - F6"},
      {"F4", "KP+ F1", " DIAL NEW NUMBER - F6"},
  };
  for (const Case& c : cases) {
    const std::string name = std::string(c.dial_key) + " then " + c.help_keys;
    pc::ScriptedLine line;
    VoiceDesk v(&line);
    v.pop_up();
    v.key(c.dial_key, 7 * kSecond);
    v.keys(c.help_keys);
    EXPECT_EQ(v.work(0), std::string(" ") + c.first_line) << name;
    v.key("ESC");
    EXPECT_EQ(v.title(), "  DIALING") << name;
    EXPECT_EQ(v.status(), "T to Talk.  ESC to exit.") << name;
    EXPECT_NE(v.call_time(), "     ") << "the call time comes back";
  }
}

}  // namespace
