// The new-number entry through the Desk: what it shows, the typing rules of
// each field, and what is dialed or kept when it is left.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/user_terminal/key_names.h"
#include "pc/devices/speaker.h"
#include "tests/ktmodem/dialing/dial_desk.h"

namespace {

using dialtest::DialDesk;
using dialtest::kMillisecond;
using dialtest::kSecond;

// Keys separated by blanks: names ("ENTER", "CTRL-BACKSPACE"), a name with
// "*n" for n presses, or 'text' typed character by character.
void keys(DialDesk& k, std::string_view script) {
  std::istringstream in{std::string(script)};
  for (std::string token; in >> token;) {
    if (token.front() == '\'') {
      for (char c : token.substr(1, token.size() - 2)) {
        k.d.machine().keyboard().press(host::key_word_from_char(static_cast<std::uint8_t>(c)));
        k.advance(50 * kMillisecond);
      }
      continue;
    }
    int times = 1;
    if (const auto star = token.find('*'); star != std::string::npos) {
      times = std::stoi(token.substr(star + 1));
      token.resize(star);
    }
    for (int i = 0; i < times; ++i) k.key(token, 50 * kMillisecond);
  }
}

// Entry 0 as the tests start from, changed in the resident copy.
void stored_entry(DialDesk& k) {
  settings::ModemSettingsBlock& b = k.block();
  b.dial.entry_number[0].assign("5551234");
  b.dial.pbx_prefix.assign("9");
  b.dial.access_code.assign("10288");
  b.dial.user_code.assign("4711");
  b.dial.entry_pbx[0] = 0;
  b.dial.entry_ld[0] = 0;
  b.entry_baud[0] = 0x80;
  b.entry_parity[0] = 0x1A;
  b.entry_login[0].assign("stored");
}

// The pop-up with nothing at the cursor to capture, then F2 NEW.
void open_entry(DialDesk& k) {
  stored_entry(k);
  k.pop_up();
  k.key("F2");
  ASSERT_EQ(k.title(), "  NEW");
}

// A work-area row of the window at its first position.
std::string work_row(DialDesk& k, int r) { return k.trimmed(3 + r, 1, 71); }

std::uint64_t tones(DialDesk& k) { return k.machine().speaker().tones_started(); }

TEST(NewNumber, ShowsEntryZeroAndPromptsFieldByField) {
  pc::ScriptedLine line;
  DialDesk k(line);
  open_entry(k);
  k.block().dial.entry_pbx[0] = 1;
  // The values as drawn on opening (the PBX flag was off then).
  EXPECT_EQ(work_row(k, 0), "    Number   :     5551234");
  EXPECT_EQ(work_row(k, 1), "    PBX      :");
  EXPECT_EQ(work_row(k, 2), "    LD Access:");
  EXPECT_EQ(work_row(k, 3), "    LD Code  :");
  EXPECT_EQ(work_row(k, 4), "    Baud Rate:     1200                 Parity   :    E");
  EXPECT_EQ(work_row(k, 5), "    Login    :     stored");
  EXPECT_EQ(k.text(3, 73, 6), "F1HELP");
  EXPECT_EQ(k.text(4, 73, 6), "F2DIAL");

  struct Stop {
    std::string prompt;
    std::pair<int, int> cursor;
  };
  const std::vector<Stop> stops = {
      {"Enter value, CONTROL-BACKSPACE to clear, RETURN or ESC", {3, 20}},
      {"Y or N to use PBX, RETURN or ESC.", {4, 20}},
      {"Y or N to use Long Distance, RETURN or ESC.", {5, 20}},
      {"Y or N to use Long Distance, RETURN or ESC.", {6, 20}},
      {"SPACE to change value, RETURN or ESC.", {7, 20}},
      {"SPACE to change value, RETURN or ESC.", {7, 55}},
      {"Enter value, CONTROL-BACKSPACE to clear, RETURN or ESC", {8, 20}},
  };
  for (std::size_t i = 0; i < stops.size(); ++i) {
    EXPECT_EQ(k.status(), stops[i].prompt) << "field " << i;
    EXPECT_EQ(k.d.cursor(), stops[i].cursor) << "field " << i;
    if (i + 1 < stops.size()) k.key("ENTER");
  }
  keys(k, "'ab'");
  EXPECT_EQ(k.d.cursor(), (std::pair<int, int>{8, 22})) << "the cursor follows the typing";
}

TEST(NewNumber, YesAndNoShowAndBlankThePrefixAndTheServiceCodes) {
  pc::ScriptedLine line;
  DialDesk k(line);
  open_entry(k);
  keys(k, "ENTER y");
  EXPECT_EQ(k.trimmed(4, 20, 40), "9");
  EXPECT_EQ(k.block().dial.entry_pbx[0], 1);
  keys(k, "ENTER Y");
  EXPECT_EQ(k.trimmed(5, 20, 40), "10288");
  EXPECT_EQ(k.trimmed(6, 20, 40), "4711");
  keys(k, "ENTER n");
  EXPECT_EQ(k.trimmed(5, 20, 40), "") << "the LD Code field clears the same flag";
  EXPECT_EQ(k.trimmed(6, 20, 40), "");
  EXPECT_EQ(k.block().dial.entry_ld[0], 0);
  const std::uint64_t before = tones(k);
  keys(k, "X");
  EXPECT_EQ(tones(k), before + 1) << "only Y and N";
}

struct Case {
  std::string name;
  std::function<void(settings::ModemSettingsBlock&)> setup;
  std::string keys;
  std::string number;  // entry 0's number afterwards
  std::string login;   // and its login script
  std::string dialed;  // the dial command sent, or "" for none
  std::uint64_t beeps = 0;
  std::string shown = {};  // row 7 from column 20, when given: the speed
  std::uint8_t speed = 0;  // entry 0's and the port's speed code, when given
  std::uint8_t line = 0;   // entry 0's and the port's line code, when given
};

TEST(NewNumber, FieldsTypedAndLeft) {
  const auto none = [](settings::ModemSettingsBlock&) {};
  const std::vector<Case> cases = {
      {"RETURN seven times dials what is stored", none, "ENTER*7", "5551234", "stored",
       "AT DT5551234\r"},
      {"two digits over seven leave the two", none, "'12' ENTER*7", "12", "stored", "AT DT12\r"},
      {"the 21st digit beeps and is not stored", none, "'123456789012345678901' ENTER ESC",
       "12345678901234567890", "stored", "", 1},
      {"letters beep in the number and are taken in the login", none, "'5a5' ENTER*6 'Go,x!' ENTER",
       "55", "Go,x!", "AT DT55\r", 1},
      {"the number takes the dialing signs", none, "'(0)#*-,' SPACE ENTER ESC", "(0)#*-, ",
       "stored", "", 0},
      {"CONTROL-BACKSPACE empties the field", none,
       "'9' CTRL-BACKSPACE ENTER*6 CTRL-BACKSPACE ENTER", "", "", "AT DT\r"},
      {"BACKSPACE takes back the last typed character", none, "'98' BACKSPACE '7' ENTER ESC", "97",
       "stored", ""},
      {"typed and erased again leaves the stored text", none, "'98' BACKSPACE*3 ENTER ESC",
       "5551234", "stored", "", 0},
      {"ESC keeps what was typed", none, "'77' ESC", "7751234", "stored", ""},
      {"SPACE on 1200 gives 2400", none, "ENTER*4 SPACE ESC", "5551234", "stored", "", 0, "2400",
       0xA0},
      {"SPACE on AUTO gives 300", [](settings::ModemSettingsBlock& b) { b.entry_baud[0] = 0xFF; },
       "ENTER*4 SPACE ESC", "5551234", "stored", "", 0, "300 ", 0x40},
      {"SPACE on an unknown speed gives 300",
       [](settings::ModemSettingsBlock& b) { b.entry_baud[0] = 0x60; }, "ENTER*4 SPACE ESC",
       "5551234", "stored", "", 0, "300 ", 0x40},
      {"SPACE steps the parity from Even to Odd to None", none, "ENTER*5 SPACE SPACE ESC",
       "5551234", "stored", "", 0, "", 0, 0x03},
      {"SPACE in a flag field beeps", none, "ENTER SPACE ESC", "5551234", "stored", "", 1},
      {"F2 dials from any field, where digits beep", none, "ENTER*2 '12' F2", "5551234", "stored",
       "AT DT5551234\r", 2},
      {"CTRL-E runs the highlighted DIAL", none, "KP+ CTRL-E", "5551234", "stored",
       "AT DT5551234\r"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pc::ScriptedLine line;
    DialDesk k(line);
    stored_entry(k);
    c.setup(k.block());
    k.pop_up();
    k.key("F2");
    const std::uint64_t before = tones(k);
    keys(k, c.keys);
    k.advance(10 * kSecond);
    const settings::ModemSettingsBlock& b = k.block();
    EXPECT_EQ(b.dial.entry_number[0].view(), c.number);
    EXPECT_EQ(b.entry_login[0].view(), c.login);
    EXPECT_EQ(tones(k) - before, c.beeps);
    const std::string sent = line.transmitted_text();
    if (c.dialed.empty()) {
      EXPECT_EQ(sent.find("AT D"), std::string::npos) << sent;
      EXPECT_EQ(k.row(0), "C>") << "back at the prompt";
    } else {
      EXPECT_NE(sent.find(c.dialed), std::string::npos) << sent;
      EXPECT_EQ(k.title(), " DIALED");
      EXPECT_EQ(work_row(k, 0).substr(0, 14), "    Number   :");
    }
    if (!c.shown.empty()) {
      // ESC has closed the window: the speed shows in the next pop-up's entry.
      k.pop_up();
      k.key("F2");
      EXPECT_EQ(k.text(7, 20, 4), c.shown);
    }
    if (c.speed != 0) {
      EXPECT_EQ(b.entry_baud[0], c.speed);
      EXPECT_EQ(k.data().serial.port_speed_code, c.speed);
    }
    if (c.line != 0) {
      EXPECT_EQ(b.entry_parity[0], c.line);
      EXPECT_EQ(k.data().serial.port_line_code, c.line);
    }
  }
}

TEST(NewNumber, DialsWithEntryZerosSettings) {
  pc::ScriptedLine line;
  DialDesk k(line);
  open_entry(k);
  keys(k, "ENTER*7");
  k.advance(10 * kSecond);
  EXPECT_EQ(line.format().baud, 1200u);
  EXPECT_EQ(line.format().parity, 'E');
  EXPECT_EQ(line.format().data_bits, 7);
  EXPECT_EQ(k.trimmed(3, 21, 40), "5551234") << "on the dial screen";
  EXPECT_EQ(k.trimmed(8, 21, 50), "stored");
}

// From the dial screen of a preset: the entry hangs up that call at once, and
// ESC leaves it with nothing dialed but the changes kept.
TEST(NewNumber, OpensWithAHangUpAndEscLeavesWithoutDialing) {
  pc::ScriptedLine line;
  DialDesk k(line);
  stored_entry(k);
  k.dial().entry_number[1].assign("5550001");
  k.pop_up();
  k.key("F3", 10 * kSecond);
  ASSERT_EQ(k.title(), " DIALED");
  ASSERT_TRUE(line.dtr());
  const std::size_t sent = line.transmitted().size();

  k.key("F2");
  EXPECT_EQ(k.title(), "  NEW");
  EXPECT_FALSE(line.dtr()) << "the line is hung up as the entry opens";
  keys(k, "'4242' ENTER Y ESC");
  k.advance(5 * kSecond);
  EXPECT_EQ(line.transmitted().size(), sent) << "nothing dialed";
  EXPECT_EQ(k.row(0), "C>");
  EXPECT_EQ(k.block().dial.entry_number[0].view(), "4242");
  EXPECT_EQ(k.block().dial.entry_pbx[0], 1);
}

// F1 starts the help at the new-number page; the entry's title comes back.
TEST(NewNumber, HelpStartsAtTheNewNumberPage) {
  pc::ScriptedLine line;
  DialDesk k(line);
  open_entry(k);
  k.key("F1");
  EXPECT_EQ(work_row(k, 0), "                  DIAL NEW NUMBER");
  k.key("ESC");
  EXPECT_EQ(k.title(), "  NEW");
  EXPECT_EQ(work_row(k, 0), "    Number   :     5551234");
}

}  // namespace
