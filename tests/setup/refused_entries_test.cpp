// What the dialogue shows and keeps after an entry it refuses: the proposal
// drawn over a typed entry shows exactly what RETURN keeps, and a number the
// configurators would read as another one is refused.
#include <gtest/gtest.h>

#include "dwvsetup_desk.h"

namespace setup_test {
namespace {

const std::string kPlain(kPlainPreset);
// Up to the modem form's service name: no voice presets, the modem question,
// interval and full screen.
const std::string kToModemForm = std::string(kPlainGeneral) + "n" + "\r\r\r";
// After a modem preset's name: the seven other steps with RETURN; then the
// other presets and the closing key.
const std::string kModemRest = std::string(7, '\r') + kPlain + kPlain + "\r";
const std::string kVoiceRest =
    "\r"
    "\r"
    "\r\r"
    "\r\r"
    "n\r";  // flags-free presets: keep, review, two more, no modem

struct ShownCase {
  const char* name;
  std::string keys;  // after the command, up to the proposal drawn over an entry
  std::vector<std::tuple<int, int, std::string>>
      rows;          // row from the column, trailing blanks dropped
  std::string rest;  // RETURN on the proposal and the rest of the run
  std::string file;
};

std::string modem_file_with_first(const ModemPreset& p) {
  ModemBlock b;
  b.presets[0] = p;
  return file_of(joined(general_lines({}), modem_lines(b)));
}

TEST(RefusedEntries, TheProposalDrawnOverAnEntryShowsWhatReturnKeeps) {
  const std::string form_row_4 = "    PHONE                   --";
  const ShownCase cases[] = {
      {"a PBX sequence with a comma after a longer one",
       "\r\r\ry12345678901234567890\r9,1\r",
       {{8, 53, "9,1"}, {9, 1, ""}},
       "\r\r\r\r"
       "nn\r",
       file_of(general_lines({.pbx = "9,1"}))},
      {"a PBX delay after a long entry",
       "\r\r\ry9\r12345\r",
       {{8, 63, " 1"}},
       "\r\r\r"
       "nn\r",
       file_of(general_lines({.pbx = "9"}))},
      {"a negative PBX delay shows its sign",
       "\r\r\ry9\r-1\r\rn"
       "\r\r\r\r",
       {{8, 10, "How long do you wait to get a dial tone (in seconds)?-1"}},
       "\r\r\r"
       "nn\r",
       file_of(general_lines({.pbx = "9", .pbx_delay = "%-1"}))},
      {"an access code after a refused one",
       "\r\r\r\ryabcdefgh\r1\r",
       {{8, 10, "What is the access code ?   1"}},
       "\r\r\r"
       "nn\r",
       file_of(general_lines({.access = "1"}))},
      {"a long-distance delay after a long entry",
       "\r\r\r\ry1\r\r12345\r",
       {{8, 40, " 15"}},
       "\r\r"
       "nn\r",
       file_of(general_lines({.access = "1"}))},
      {"a voice number of 52 characters",
       std::string(kPlainGeneral) + "\r" + std::string(52, '5') + "\r",
       {{8, 5, "PHONE 1                 -- " + std::string(14, '5')}, {9, 1, ""}},
       kVoiceRest,
       file_of(joined(
           general_lines({}),
           voice_lines({{std::string(14, '5'), "N", "N"}, {"", "N", "N"}, {"", "N", "N"}})))},
      {"a service name of 60 characters",
       kToModemForm + std::string(60, 'A') + "\r",
       {{3, 5, "SERVICE NAME 1          -- " + std::string(14, 'A')}, {4, 1, form_row_4}},
       "\r" + kModemRest,
       modem_file_with_first({.name = std::string(14, 'A')})},
      {"a modem number running over the form",
       kToModemForm + "\r" + std::string(215, '5') + "\r",
       {{4, 5, "PHONE                   -- " + std::string(14, '5')},
        {5, 1, ""},
        {6, 1, ""},
        {7, 5, "FULL SCREEN             -- N            TERMINAL TYPE           -- DUMB"}},
       "\r" + std::string(6, '\r') + kPlain + kPlain + "\r",
       modem_file_with_first({.number = std::string(14, '5')})},
  };
  for (const ShownCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetupDesk s;
    s.start();
    s.type(c.keys);
    for (const auto& [row, column, text] : c.rows)
      EXPECT_EQ(s.row(row, column), text) << "row " << row;
    s.type(c.rest);
    EXPECT_EQ(s.config(), c.file);
    EXPECT_TRUE(s.at_prompt());
  }
}

struct NumberCase {
  const char* entry;
  bool taken;
  std::string written;  // the line's value from the sign position
};

// modemcfg reads the digits from column 24 into 16 bits: a sign at column 23,
// an exponent form or a value past 65535 would reach KTMODEM as another number.
TEST(RefusedEntries, AnIntervalModemcfgWouldReadAsAnotherNumberIsRefused) {
  const NumberCase cases[] = {
      {"-5", false, " 30"},    {"12345678", false, " 30"}, {"1234567.8", false, " 30"},
      {"65536", false, " 30"}, {".5", false, " 30"},       {"65535", true, " 65535"},
      {"59.5", true, " 59.5"}, {"0", true, " 0"},          {"abc", true, " 0"},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.entry);
    SetupDesk s;
    s.start();
    s.type(std::string(kPlainGeneral) +
           "n"
           "\r" +
           c.entry + "\r");
    if (!c.taken) {
      EXPECT_EQ(s.row(9, 20), "Time should be from 0 to 65535 seconds.");
      EXPECT_EQ(s.row(5, 20), "Time between dialing attempts (seconds):  30")
          << "the proposal is drawn again";
      EXPECT_EQ(s.cursor(), std::make_pair(5, 62));
      s.type("\r");
    }
    s.type("\r" + kPlain + kPlain + kPlain + "\r");
    EXPECT_EQ(s.config(), file_of(joined(general_lines({}), modem_lines({.cycle = c.written}))));
  }
}

// Both configurators read the delay the same way; one they would not read at
// all keeps their start value 0, which a fraction below 1 gives as well.
TEST(RefusedEntries, ALongDistanceDelayTheConfiguratorsWouldReadAsAnotherNumberIsRefused) {
  const NumberCase cases[] = {
      {"-7.25", false, " 15 "}, {"0.00001234", false, " 15 "}, {"-1", false, " 15 "},
      {"59.5", true, " 59.5 "}, {"0.5", true, " .5 "},         {"7", true, " 7 "},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.entry);
    SetupDesk s;
    s.start();
    s.type(std::string("\r\r\r\ry1\r\r") + c.entry + "\r");
    if (!c.taken) {
      EXPECT_EQ(s.row(11, 10), "Delay should be from 0 to 59 seconds.");
      EXPECT_EQ(s.row(8, 10), "distance service (in seconds)? 15");
      s.type("\r");
    }
    s.type(
        "\r"
        "nn\r");
    EXPECT_EQ(s.config(), file_of(general_lines({.access = "1", .ld_delay = c.written})));
  }
}

}  // namespace
}  // namespace setup_test
