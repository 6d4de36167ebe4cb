// What the dialer sends the modem, byte for byte and in virtual time: the
// set-up by speed, the dial command lines with the PBX prefix and the
// long-distance service, the hang-up that starts each attempt, test mode, and
// the clock the redial timer runs on.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ktmodem/dialing/dialing_clock.h"
#include "pc/boot.h"
#include "pc/machine.h"
#include "tests/ktmodem/dialing/dial_desk.h"

namespace {

using dialtest::Burst;
using dialtest::DialDesk;
using dialtest::kSecond;
using dialtest::kTickSeconds;

const std::string kSetUp = "AT E0 Q0 V0 S2=128 S8=1 S7=45\r";

// A wait of n seconds as wait_seconds counts them, seen between two bursts:
// up to a tick shorter, and the UART's character times on either side.
void expect_wait(const Burst& b, int n, const std::string& where) {
  const double wait = 18 * n * kTickSeconds;
  EXPECT_GT(b.silence_before, wait - kTickSeconds - 0.07) << where;
  EXPECT_LT(b.silence_before, wait + 0.07) << where;
}

std::vector<std::string> texts(const std::vector<Burst>& bs) {
  std::vector<std::string> out;
  for (const Burst& b : bs) out.push_back(b.text);
  return out;
}

// Preset 1 at 1200 baud (the set-up string, no X1), with every dialing text set.
void dialing_texts(DialDesk& k) {
  settings::DialSettings& d = k.dial();
  d.entry_number[1].assign("5551234");
  d.pbx_prefix.assign("9");
  d.pbx_delay = 2;
  d.access_code.assign("1010");
  d.user_code.assign("4711");
  d.ld_delay = 3;
  k.block().entry_baud[1] = 0x80;
}

struct Command {
  int wait_before;  // seconds the dialer waits before sending it
  std::string text;
};

struct CommandCase {
  const char* name;
  std::function<void(settings::DialSettings&)> change;  // preset 1's flags and texts
  std::vector<Command> commands;
  std::array<std::string, 3> shown;  // PBX, LD Access and LD Code values in the window
};

TEST(DialCommands, LinesForEveryPbxAndLongDistanceChoice) {
  const std::vector<CommandCase> cases = {
      {"plain", [](settings::DialSettings&) {}, {{0, "AT DT5551234\r"}}, {"", "", ""}},
      {"PBX",
       [](settings::DialSettings& d) { d.entry_pbx[1] = 1; },
       {{0, "AT DT9,,5551234\r"}},
       {"9", "", ""}},
      {"long distance",
       [](settings::DialSettings& d) { d.entry_ld[1] = 1; },
       {{0, "AT DT1010;\r"}, {3, "AT DT5551234;\r"}, {3, "AT DT4711\r"}},
       {"", "1010", "4711"}},
      {"PBX and long distance",
       [](settings::DialSettings& d) {
         d.entry_pbx[1] = 1;
         d.entry_ld[1] = 1;
       },
       {{0, "AT DT9,,1010;\r"}, {3, "AT DT5551234;\r"}, {3, "AT DT4711\r"}},
       {"9", "1010", "4711"}},
      {"PBX flag with an empty prefix",
       [](settings::DialSettings& d) {
         d.entry_pbx[1] = 1;
         d.pbx_prefix.assign("");
       },
       {{0, "AT DT5551234\r"}},
       {"", "", ""}},
      {"long-distance flag with an empty access number",
       [](settings::DialSettings& d) {
         d.entry_ld[1] = 1;
         d.access_code.assign("");
       },
       {{0, "AT DT5551234\r"}},
       {"", "", ""}},
      {"no PBX pause",
       [](settings::DialSettings& d) {
         d.entry_pbx[1] = 1;
         d.pbx_delay = 0;
       },
       {{0, "AT DT95551234\r"}},
       {"9", "", ""}},
      {"empty user code",
       [](settings::DialSettings& d) {
         d.entry_ld[1] = 1;
         d.user_code.assign("");
       },
       {{0, "AT DT1010;\r"}, {3, "AT DT5551234;\r"}, {3, "AT DT\r"}},
       {"", "1010", ""}},
      {"empty number",
       [](settings::DialSettings& d) {
         d.entry_ld[1] = 1;
         d.entry_number[1].assign("");
       },
       {{0, "AT DT1010;\r"}, {3, "AT DT;\r"}, {3, "AT DT4711\r"}},
       {"", "1010", "4711"}},
      {"pulse dialing",
       [](settings::DialSettings& d) { d.dial_command.assign("AT DP"); },
       {{0, "AT DP5551234\r"}},
       {"", "", ""}},
  };
  for (const CommandCase& c : cases) {
    pc::ScriptedLine line;
    DialDesk k(line);
    dialing_texts(k);
    c.change(k.dial());
    k.pop_up();
    k.key("F3", 20 * kSecond);

    const std::vector<Burst> sent = dialtest::bursts(line);
    std::vector<std::string> expected = {kSetUp};
    for (const Command& command : c.commands) expected.push_back(command.text);
    ASSERT_EQ(texts(sent), expected) << c.name;
    // A second for the modem to settle, a second on hook.
    expect_wait(sent[1], 2, c.name);
    for (std::size_t i = 1; i < c.commands.size(); ++i)
      expect_wait(sent[i + 1], c.commands[i].wait_before, c.name);
    for (int r = 0; r < 3; ++r) {
      EXPECT_EQ(k.trimmed(4 + r, 21, 40), c.shown[r]) << c.name << ", window row " << r + 1;
    }
  }
}

TEST(DialCommands, EachAttemptStartsWithASecondOnHook) {
  pc::ScriptedLine line;
  DialDesk k(line);
  dialing_texts(k);
  k.pop_up();
  k.key("F3", 20 * kSecond);
  const auto& changes = line.changes();
  const auto off =
      std::find_if(changes.begin(), changes.end(), [](const pc::ScriptedLine::Change& c) {
        return c.signal == pc::ScriptedLine::Signal::dtr && !c.on;
      });
  ASSERT_NE(off, changes.end());
  const auto on = std::find_if(off, changes.end(), [](const pc::ScriptedLine::Change& c) {
    return c.signal == pc::ScriptedLine::Signal::dtr && c.on;
  });
  ASSERT_NE(on, changes.end());
  EXPECT_NEAR(dialtest::seconds(on->at - off->at), 18 * kTickSeconds, kTickSeconds);
  // On hook after the set-up, off hook again before the dial command.
  EXPECT_LT(line.transmitted()[kSetUp.size() - 1].at, off->at);
  EXPECT_LT(on->at, line.transmitted()[kSetUp.size()].at);
  EXPECT_TRUE(line.dtr());
}

struct SpeedCase {
  std::uint8_t code;
  std::vector<std::string> set_up;
  std::uint32_t dial_baud;
};

TEST(DialCommands, SetUpBySpeed) {
  const std::vector<SpeedCase> cases = {
      {0xFF, {"AT X1\r", kSetUp}, 300},  // AUTO dials at 300 baud
      {0x40, {kSetUp}, 300},
      {0x80, {kSetUp}, 1200},
      {0xA0, {kSetUp}, 2400},
      {0xC0, {}, 4800},
      {0xE0, {}, 9600},
  };
  for (const SpeedCase& c : cases) {
    pc::ScriptedLine line;
    DialDesk k(line);
    dialing_texts(k);
    k.block().entry_baud[1] = c.code;
    k.block().entry_parity[1] = 0x1A;
    k.pop_up();
    k.key("F3", 20 * kSecond);
    std::vector<std::string> expected = c.set_up;
    expected.push_back("AT DT5551234\r");
    EXPECT_EQ(texts(dialtest::bursts(line)), expected) << int{c.code};
    if (c.set_up.size() == 2) expect_wait(dialtest::bursts(line)[1], 1, "after AT X1");
    EXPECT_EQ(line.format().baud, c.dial_baud) << int{c.code};
    EXPECT_EQ(line.format().parity, 'E') << int{c.code};
    EXPECT_EQ(line.format().data_bits, 7) << int{c.code};
  }
}

TEST(DialCommands, TestModeSendsNothingAndConnectsOnlyOnTheCarrierLine) {
  pc::ScriptedLine line;
  DialDesk k(line);
  dialing_texts(k);
  k.data().serial.test_mode = 1;
  k.pop_up();
  k.key("F3", 60 * kSecond);
  EXPECT_TRUE(line.transmitted().empty());
  EXPECT_TRUE(line.changes().empty());
  EXPECT_EQ(k.title(), " DIALED");
  line.set_dcd(true);
  k.advance(kSecond);
  EXPECT_EQ(k.title(), "ON-LINE");
  EXPECT_TRUE(line.transmitted().empty());
}

TEST(ClockSeconds, TheWholeTickCountTimesTenOver182) {
  pc::Machine m{pc::MachineConfig{}};
  pc::boot(m);
  const std::vector<std::pair<std::uint32_t, std::int32_t>> cases = {
      {0, 0},
      {181, 9},
      {182, 10},
      {0x10000, 3600},  // the high word counts
      {0x123456, 0x123456 * 10 / 182},
      {pc::bda::ticks_per_day - 1, modem::kClockSecondsPerDay - 1},
  };
  for (const auto& [ticks, expected] : cases) {
    m.memory().write32(pc::bda::base + pc::bda::timer_count, ticks);
    EXPECT_EQ(modem::clock_seconds(m), expected) << ticks;
  }
  EXPECT_EQ(modem::seconds_between(modem::kClockSecondsPerDay - 10, 20), 30);
  EXPECT_EQ(modem::seconds_between(100, 130), 30);
}

}  // namespace
