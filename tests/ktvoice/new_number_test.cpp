// The voice new-number entry: typing over entry 0's number in place, the Y/N
// fields, and the ways it dials or ends.
#include <gtest/gtest.h>

#include "tests/ktvoice/voice_desk.h"

namespace {

using voicetest::kMillisecond;
using voicetest::kSecond;
using voicetest::VoiceDesk;

const std::string kReset = "AT S8=1 S7=255\r";

// Entry 0 holds 555-1234 without flags; PBX 9 and the long-distance service are set up.
void stored_number(voice::KtVoiceData& k) {
  auto& dial = k.settings.block.dial;
  dial.entry_number[0].assign("555-1234");
  dial.pbx_prefix.assign("9");
  dial.pbx_delay = 1;
  dial.access_code.assign("1010");
  dial.user_code.assign("4711");
  dial.ld_delay = 2;
}

// The number's field as shown: its 18 cells, a zero byte as "_".
std::string number_field(VoiceDesk& v) {
  std::string field = v.text(4, 14, 18);
  // VoiceDesk::trimmed drops zero bytes at the end of a row, so work() would hide one; here it
  // turns into a visible character and fails the comparison.
  for (char& c : field)
    if (c == '\0') c = '_';
  field.erase(field.find_last_not_of(' ') + 1);
  return field;
}

TEST(VoiceNewNumber, OpensWithEntryZeroAndHangsUp) {
  pc::ScriptedLine line;
  VoiceDesk v(&line, "", [](voice::KtVoiceData& k) {
    stored_number(k);
    k.settings.block.dial.entry_ld[0] = 1;
  });
  v.pop_up();
  ASSERT_TRUE(line.dtr());
  v.d.press("F6");
  EXPECT_FALSE(line.dtr()) << "a call being dialed is dropped";
  EXPECT_EQ(v.title(), "    NEW");
  EXPECT_EQ(v.work(1), " Number   :  555-1234");
  EXPECT_EQ(v.work(2), " PBX      :");
  EXPECT_EQ(v.work(3), " LD Access:  1010");
  EXPECT_EQ(v.work(4), " LD Code  :  4711");
  EXPECT_EQ(v.status(), "Enter #, BLANK, RETURN or ESC");
  EXPECT_EQ(v.trimmed(3, 33, 6), "F1HELP");
  EXPECT_EQ(v.trimmed(4, 33, 6), "F2DIAL");
  EXPECT_EQ(v.cursor(), std::make_pair(4, 14));
  v.d.type("12");
  EXPECT_EQ(v.cursor(), std::make_pair(4, 16));
  v.d.press("ENTER");
  // The number prompt is 29 characters and this one 25, so without blanking the rest the row would
  // end in "ESC ESC".
  EXPECT_EQ(v.status(), "Press Y, N, RETURN or ESC") << "covers the longer prompt";
  EXPECT_EQ(v.cursor(), std::make_pair(5, 14));
}

// One typing run; stored and shown are checked apart because the resident data and the screen
// could drift from each other, and beeps counts the tones after F6 only.
struct TypingCase {
  const char* name;
  const char* keys;    // key names, blank-separated
  std::string stored;  // entry 0's number afterwards
  std::string shown;   // the field, "_" for a zero byte
  int beeps;
};

// The field shows what is stored: RETURN cuts the number and the field with
// it, BACKSPACE gives the character typed over back to both.
TEST(VoiceNewNumber, TypingInPlaceShowsWhatIsStored) {
  // Keys overwrite from the first character: 1 2 3 over 555-1234 gives 123-1234, and BACKSPACE
  // puts the 5 back for 125-1234. RETURN cuts at the cursor, except at the start, where it keeps
  // the whole number. The seven keys ( # * ) , - SPACE replace 555-123 and leave the 4. Seventeen
  // characters fit, so the eighteenth digit only beeps.
  const TypingCase cases[] = {
      {"99 then RETURN cuts the number", "9 9 ENTER", "99", "99", 0},
      {"typed over without RETURN", "9 9", "995-1234", "995-1234", 0},
      {"BACKSPACE gives the old character back", "1 2 3 BACKSPACE", "125-1234", "125-1234", 0},
      {"BACKSPACE then RETURN", "1 2 3 BACKSPACE 4 ENTER", "124", "124", 0},
      {"past the old end BACKSPACE leaves a blank", "1 2 3 4 5 6 7 8 9 BACKSPACE", "12345678",
       "12345678", 0},
      {"back to the start keeps everything", "9 BACKSPACE ENTER", "555-1234", "555-1234", 0},
      {"BACKSPACE at the start stays there", "BACKSPACE BACKSPACE 7", "755-1234", "755-1234", 0},
      {"number characters and the blank", "( # * ) , - SPACE", "(#*),- 4", "(#*),- 4", 0},
      {"the 18th character beeps", "1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 ENTER", "12345678901234567",
       "12345678901234567", 1},
      {"CONTROL-BACKSPACE clears", "CTRL-BACKSPACE 4 2", "42", "42", 0},
      {"letters and Y/N beep in the number", "A Y n ENTER", "555-1234", "555-1234", 3},
  };
  for (const TypingCase& c : cases) {
    // Edits go straight into the resident data, so every case needs a desk of its own.
    VoiceDesk v(nullptr, "", stored_number);
    v.pop_up();
    v.d.press("F6");
    const std::uint64_t tones = v.beeps();
    v.d.keys(c.keys);
    EXPECT_EQ(v.dial().entry_number[0].view(), c.stored) << c.name;
    EXPECT_EQ(number_field(v), c.shown) << c.name;
    EXPECT_EQ(v.beeps() - tones, static_cast<std::uint64_t>(c.beeps)) << c.name;
  }
}

// A capture of 123 over 555-1234 leaves -1234 behind its zero byte; typing
// over the zero byte does not bring it back.
TEST(VoiceNewNumber, WhatACaptureLeftBehindTheNumberStaysOut) {
  pc::ScriptedLine line;
  VoiceDesk v(&line, "", stored_number);
  v.d.type("call 123");
  v.pop_up();
  ASSERT_EQ(v.dial().entry_number[0].view(), "123");
  v.d.press("F6");
  // The fourth 9 lands on the zero byte that ended 123, so a fresh end has to be set behind it or
  // older digits would join the number.
  v.d.keys("9 9 9 9");
  EXPECT_EQ(v.dial().entry_number[0].view(), "9999");
  EXPECT_EQ(number_field(v), "9999");
  v.key("F2", 10 * kSecond);
  EXPECT_EQ(voicetest::burst_texts(line), (std::vector<std::string>{kReset, "AT DT9999\r"}));
}

struct DialCase {
  const char* name;
  const char* keys;  // after F6
  std::vector<std::string> commands;
  std::uint8_t pbx, ld;  // entry 0's flags afterwards
};

TEST(VoiceNewNumber, DialsEntryZeroWithItsFlags) {
  // RETURN steps through the number, PBX, LD Access and LD Code, and the fourth one dials. Y and N
  // set the flag without moving on, so the PBX case needs three more RETURNs after Y. F2 skips the
  // cut that RETURN makes: 9 9 F2 dials 995-1234, not 99. With the long-distance flag the call
  // goes out as three commands, access code, number and user code; the semicolon keeps the modem
  // in command mode for the next one.
  const DialCase cases[] = {
      {"RETURN four times dials what is stored",
       "ENTER ENTER ENTER ENTER",
       {"AT DT555-1234\r"},
       0,
       0},
      {"F2 dials what is shown", "9 9 F2", {"AT DT995-1234\r"}, 0, 0},
      {"CTRL E on F2DIAL", "KP+ CTRL-E", {"AT DT555-1234\r"}, 0, 0},
      {"Y for the PBX", "ENTER Y ENTER ENTER ENTER", {"AT DT9,555-1234\r"}, 1, 0},
      {"Y for the service in LD Code",
       "ENTER ENTER ENTER y ENTER",
       {"AT DT1010;\r", "AT DT555-1234;\r", "AT DT4711\r"},
       0,
       1},
      {"N in LD Code clears the flag", "ENTER ENTER Y N F2", {"AT DT555-1234\r"}, 0, 0},
      {"N in the PBX field", "ENTER Y n F2", {"AT DT555-1234\r"}, 0, 0},
  };
  for (const DialCase& c : cases) {
    pc::ScriptedLine line;
    VoiceDesk v(&line, "", stored_number);
    v.pop_up();
    v.d.press("F6");
    // The last key of each case starts the dialing, which is why the keys go in through the timed
    // VoiceDesk::keys and not d.keys.
    v.keys(c.keys);
    v.advance(10 * kSecond);
    std::vector<std::string> expected = {kReset};
    expected.insert(expected.end(), c.commands.begin(), c.commands.end());
    EXPECT_EQ(voicetest::burst_texts(line), expected) << c.name;
    EXPECT_EQ(v.title(), "  DIALED") << c.name;
    EXPECT_EQ(v.dial().entry_pbx[0], c.pbx) << c.name;
    EXPECT_EQ(v.dial().entry_ld[0], c.ld) << c.name;
  }
}

TEST(VoiceNewNumber, TheYesNoFields) {
  VoiceDesk v(nullptr, "", stored_number);
  v.pop_up();
  v.d.press("F6");
  v.d.press("ENTER");
  const std::uint64_t tones = v.beeps();
  v.d.keys("5 BACKSPACE CTRL-BACKSPACE");
  EXPECT_EQ(v.beeps() - tones, 3u) << "number keys beep in a Y/N field";
  // Y leaves the cursor in the field, so N right after it takes the same flag back.
  v.d.press("Y");
  EXPECT_EQ(v.work(2), " PBX      :  9");
  v.d.press("N");
  EXPECT_EQ(v.work(2), " PBX      :");
  v.d.keys("ENTER Y");
  EXPECT_EQ(v.work(3), " LD Access:  1010");
  EXPECT_EQ(v.work(4), " LD Code  :  4711");
  // LD Access and LD Code share the one flag entry_ld[0], so an answer in either field redraws
  // both lines.
  v.d.keys("ENTER N");
  EXPECT_EQ(v.work(3), " LD Access:") << "N in LD Code clears both lines";
  EXPECT_EQ(v.work(4), " LD Code  :");
  EXPECT_EQ(v.dial().entry_ld[0], 0);
}

TEST(VoiceNewNumber, YForAnEmptyPrefixSetsTheFlagAndShowsNothing) {
  pc::ScriptedLine line;
  VoiceDesk v(&line, "", [](voice::KtVoiceData& k) {
    stored_number(k);
    // stored_number has to run first because it sets the prefix to 9. pbx_delay stays 1, yet the
    // expected command has neither a prefix nor a comma.
    k.settings.block.dial.pbx_prefix.assign("");
  });
  v.pop_up();
  v.d.press("F6");
  v.d.keys("ENTER Y");
  EXPECT_EQ(v.dial().entry_pbx[0], 1);
  EXPECT_EQ(v.work(2), " PBX      :");
  v.key("F2", 10 * kSecond);
  EXPECT_EQ(voicetest::burst_texts(line), (std::vector<std::string>{kReset, "AT DT555-1234\r"}));
}

TEST(VoiceNewNumber, EscEndsThePopUpAndTheChangesStay) {
  pc::ScriptedLine line;
  VoiceDesk v(&line, "", stored_number);
  const std::string before = v.d.screen();
  v.pop_up();
  v.d.press("F6");
  // RETURN after the 7 cuts 555-1234 down to 7, and Y sets the PBX flag; both are in the resident
  // data before ESC.
  v.d.keys("7 ENTER Y ESC");
  EXPECT_EQ(v.d.screen(), before);
  EXPECT_FALSE(line.dtr());
  v.pop_up();
  EXPECT_EQ(v.work(1), " F2 7                   Y   N");
}

TEST(VoiceNewNumber, ReachedFromDialingAndTalking) {
  struct Case {
    const char* name;
    const char* keys;  // on the dialing screen
    std::string sent;  // after the dial command
  };
  // The RETURN in the last case comes from T, which lets the modem go; F2 on the talking screen
  // adds none. Leaving by CTRL E sends nothing more, and all three ways still drop DTR.
  const Case cases[] = {
      {"F2 while dialing stops the dial", "F2", "\r"},
      {"CTRL E on F2 NEW does not", "KP+ CTRL-E", ""},
      {"F2 while talking", "T F2", "\r"},
  };
  for (const Case& c : cases) {
    pc::ScriptedLine line;
    VoiceDesk v(&line, "", stored_number);
    v.pop_up();
    v.key("F2", 7 * kSecond);
    v.keys(c.keys);
    EXPECT_EQ(v.title(), "    NEW") << c.name;
    EXPECT_EQ(line.transmitted_text(), kReset + "AT DT555-1234\r" + c.sent) << c.name;
    EXPECT_FALSE(line.dtr()) << c.name;
    v.d.press("F1");
    EXPECT_EQ(v.work(0), "  DIAL NEW NUMBER - F6") << c.name;
    // ESC closes just the help here; on the entry itself it would end the pop-up.
    v.d.press("ESC");
    EXPECT_EQ(v.title(), "    NEW") << c.name;
  }
}

// The entry's help is the page about a new number, whichever item is
// highlighted and however it is asked for.
TEST(VoiceNewNumber, HelpOpensThePageAboutANewNumber) {
  // CTRL-E reaches the help through F1HELP, the item highlighted at the start, and KP+ F1 asks for
  // it with F2DIAL highlighted.
  for (const char* keys : {"F1", "CTRL-E", "KP+ F1"}) {
    VoiceDesk v(nullptr, "", stored_number);
    v.pop_up();
    v.d.press("F6");
    v.d.keys(keys);
    EXPECT_EQ(v.work(0), "  DIAL NEW NUMBER - F6") << keys;
    EXPECT_EQ(v.work(2), " Prompts for a new number and") << keys;
    v.d.press("ESC");
    EXPECT_EQ(v.title(), "    NEW") << keys;
    EXPECT_EQ(v.work(1), " Number   :  555-1234") << keys;
  }
}

}  // namespace
