/*
 * Turns sets of setup answers into configuration text and compares it byte for byte, blanks
 * included. The line tests flatten the three blocks into one list of 49 lines, so that a case can
 * name its place by the line number in the file. The file tests work on strings:
 * write_general_block gives a fresh file closed by 0x1A, and the two append functions put their
 * lines where that byte stood. Voice is appended before modem, the order in which the 49 lines are
 * numbered.
 */
#include "setup/config_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using setup::ConfigBlock;
using setup::SetupAnswers;

// The blank count is spelled out so the column can be added up: "COMM PORT :" has 11 characters,
// and 12 blanks bring the value to column 24. Negative free-form numbers get one blank fewer,
// which puts the minus sign in column 23 and the first digit still in 24.
std::string pad(std::string key, std::size_t spaces) { return key + std::string(spaces, ' '); }

std::vector<std::string> all_lines(const SetupAnswers& a) {
  std::vector<std::string> lines;
  for (ConfigBlock block : {ConfigBlock::general, ConfigBlock::voice, ConfigBlock::modem}) {
    for (std::string& line : setup::config_block_lines(block, a)) lines.push_back(line);
  }
  return lines;
}

struct WriterCase {
  const char* name;
  std::function<void(SetupAnswers&)> change;
  int line;  // 1..49 as in the file
  std::string expected;
};

// The modem block has three lines of its own, 20 to 22, then nine for a preset. Modem 2's baud
// rate is the fifth line of the second preset: 22 + 9 + 5 = 36.
TEST(ConfigWriter, LinesStandInTheirExactLayout) {
  const WriterCase cases[] = {
      {"default comm port", [](SetupAnswers&) {}, 1, pad("COMM PORT :", 12) + "1"},
      {"modem type", [](SetupAnswers&) {}, 2, pad("MODEM TYPE :", 11) + "HAYES"},
      {"touch tone", [](SetupAnswers&) {}, 3, pad("TOUCH TONE :", 11) + "Y"},
      {"empty PBX", [](SetupAnswers&) {}, 4, pad("PBX :", 18)},
      {"PBX 9", [](SetupAnswers& a) { a.pbx_prefix = "9"; }, 4, pad("PBX :", 18) + "9"},
      {"empty access", [](SetupAnswers&) {}, 5, pad("ACCESS :", 15)},
      {"user code", [](SetupAnswers& a) { a.user_code = "12 34"; }, 6, pad("USER :", 17) + "12 34"},
      {"pbx delay 2", [](SetupAnswers& a) { a.pbx_delay = 2; }, 7, pad("PBX DELAY :", 12) + "2"},
      {"pbx delay -1", [](SetupAnswers& a) { a.pbx_delay = -1; }, 7,
       pad("PBX DELAY :", 12) + "%-1"},
      {"comm port 12", [](SetupAnswers& a) { a.comm_port = 12; }, 1,
       pad("COMM PORT :", 12) + "%12"},
      {"LD DELAY 15", [](SetupAnswers&) {}, 8, pad("LD DELAY :", 13) + "15 "},
      {"LD DELAY -3", [](SetupAnswers& a) { a.ld_delay = -3; }, 8, pad("LD DELAY :", 12) + "-3 "},
      {"LD DELAY .5", [](SetupAnswers& a) { a.ld_delay = 0.5f; }, 8, pad("LD DELAY :", 13) + ".5 "},
      {"LD DELAY 1E+07", [](SetupAnswers& a) { a.ld_delay = 1e7f; }, 8,
       pad("LD DELAY :", 13) + "1E+07 "},
      {"foreground 7", [](SetupAnswers&) {}, 9, pad("FOREGROUND :", 11) + "7 "},
      {"foreground -1", [](SetupAnswers& a) { a.foreground = -1; }, 9,
       pad("FOREGROUND :", 10) + "-1 "},
      {"background 0", [](SetupAnswers&) {}, 10, pad("BACKGROUND :", 11) + "0 "},
      {"background -2", [](SetupAnswers& a) { a.background = -2; }, 10,
       pad("BACKGROUND :", 10) + "-2 "},
      {"phone 1", [](SetupAnswers& a) { a.voice_presets[0].number = "555-1234"; }, 11,
       pad("PHONE1 :", 15) + "555-1234"},
      {"phone 2 LD", [](SetupAnswers& a) { a.voice_presets[1].use_ld = "N"; }, 15,
       pad("PHONE2 LD :", 12) + "N"},
      {"phone 3 PBX empty", [](SetupAnswers&) {}, 19, pad("PHONE3 PBX :", 11)},
      {"CYCLE 30", [](SetupAnswers&) {}, 20, pad("CYCLE :", 16) + "30"},
      {"CYCLE -5", [](SetupAnswers& a) { a.redial_interval = -5; }, 20, pad("CYCLE :", 15) + "-5"},
      {"CYCLE .5", [](SetupAnswers& a) { a.redial_interval = 0.5f; }, 20,
       pad("CYCLE :", 16) + ".5"},
      {"screen mini", [](SetupAnswers&) {}, 21, pad("SCREEN :", 15) + "MINI"},
      {"screen full", [](SetupAnswers& a) { a.screen_mode = -1; }, 21,
       pad("SCREEN :", 15) + "FULL"},
      {"terminal dumb", [](SetupAnswers&) {}, 22, pad("TERMINAL :", 13) + "DUMB"},
      {"terminal vt52", [](SetupAnswers& a) { a.terminal_type = 1; }, 22,
       pad("TERMINAL :", 13) + "VT52"},
      {"terminal 7 is vt100", [](SetupAnswers& a) { a.terminal_type = 7; }, 22,
       pad("TERMINAL :", 13) + "VT100"},
      {"modem 1 name", [](SetupAnswers& a) { a.modem_presets[0].service_name = "Library"; }, 23,
       pad("MODEM1 NAME :", 10) + "Library"},
      {"modem 1 number", [](SetupAnswers& a) { a.modem_presets[0].number = "555-9876"; }, 24,
       pad("MODEM1 :", 15) + "555-9876"},
      {"modem 2 baud", [](SetupAnswers& a) { a.modem_presets[1].baud = "1200"; }, 36,
       pad("MODEM2 BAUD :", 10) + "1200"},
      {"modem 2 parity", [](SetupAnswers& a) { a.modem_presets[1].parity = "E"; }, 37,
       pad("MODEM2 PARITY :", 8) + "E"},
      {"login with quotes, commas, backslashes",
       [](SetupAnswers& a) { a.modem_presets[1].login = R"(P(2),S("a\R"),W("ok\\",5))"; }, 38,
       pad("MODEM2 LOGIN :", 9) + R"(P(2),S("a\R"),W("ok\\",5))"},
      {"modem 3 screen", [](SetupAnswers& a) { a.modem_presets[2].screen = "FULL"; }, 48,
       pad("MODEM3 SCREEN :", 8) + "FULL"},
      {"modem 3 terminal", [](SetupAnswers& a) { a.modem_presets[2].terminal = "VT100"; }, 49,
       pad("MODEM3 TERMINAL :", 6) + "VT100"},
  };
  for (const WriterCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetupAnswers answers;
    c.change(answers);
    std::vector<std::string> lines = all_lines(answers);
    // Must stop the test on failure, since the index below is not bounds-checked.
    ASSERT_EQ(lines.size(), 49u);
    EXPECT_EQ(lines[c.line - 1], c.expected);
  }
}

TEST(ConfigWriter, EveryValueStartsAtColumn24) {
  SetupAnswers answers;
  // A visible value in the text fields is needed because an empty one leaves just blanks, and no
  // column to measure.
  answers.modem_type = answers.pbx_prefix = answers.access_code = answers.user_code = "X";
  for (auto& p : answers.voice_presets) p = {"X", "X", "X"};
  for (auto& p : answers.modem_presets) p = {"X", "X", "X", "X", "X", "X", "X", "X", "X"};
  answers.redial_interval = 1;
  for (const std::string& line : all_lines(answers)) {
    ASSERT_GE(line.size(), 24u) << line;
    EXPECT_NE(line[23], ' ') << line;
    // The search starts behind the colon, so index 23 proves that nothing but blanks fills the
    // gap.
    EXPECT_EQ(line.find_first_not_of(' ', line.find(':') + 1), 23u) << line;
  }
}

// Empty answers keep their label and padding, and 0x1A follows the last CR LF with no line end of
// its own.
TEST(ConfigWriter, GeneralBlockIsAWholeNewFile) {
  SetupAnswers answers;
  answers.pbx_prefix = "9";
  answers.pbx_delay = 2;
  std::string expected =
      "COMM PORT :            1\r\n"
      "MODEM TYPE :           HAYES\r\n"
      "TOUCH TONE :           Y\r\n"
      "PBX :                  9\r\n"
      "ACCESS :               \r\n"
      "USER :                 \r\n"
      "PBX DELAY :            2\r\n"
      "LD DELAY :             15 \r\n"
      "FOREGROUND :           7 \r\n"
      "BACKGROUND :           0 \r\n"
      "\x1A";
  EXPECT_EQ(setup::write_general_block(answers), expected);
}

TEST(ConfigWriter, AppendingReplacesTheOldEndByte) {
  SetupAnswers answers;
  std::string file = setup::write_general_block(answers);
  // Copied before the appends change the string; the last byte, 0x1A, is left out because the
  // voice lines must start there.
  const std::string general = file.substr(0, file.size() - 1);
  setup::append_voice_block(file, answers);
  setup::append_modem_block(file, answers);

  std::string expected = general;
  for (ConfigBlock block : {ConfigBlock::voice, ConfigBlock::modem}) {
    for (const std::string& line : setup::config_block_lines(block, answers)) {
      expected += line + "\r\n";
    }
  }
  expected += '\x1A';
  EXPECT_EQ(file, expected);
  // The first 0x1A found is also the last byte, so the general block's own one is gone.
  EXPECT_EQ(file.find('\x1A'), file.size() - 1);
}

TEST(ConfigWriter, AppendingDropsBytesBehindTheEndByteAndCreatesAMissingFile) {
  SetupAnswers answers;
  // Port 2 differs from the default answer 1, so finding it afterwards shows that the append
  // leaves earlier lines alone. The escape ends before "old" because o is no hex digit; a letter
  // from a to f there would be read as part of it.
  std::string with_tail = "COMM PORT :            2\r\n\x1Aold junk\x1A";
  setup::append_voice_block(with_tail, answers);
  EXPECT_EQ(with_tail.substr(0, 26), "COMM PORT :            2\r\n");
  EXPECT_EQ(with_tail.substr(26, 10), "PHONE1 :  ");
  EXPECT_EQ(with_tail.find("junk"), std::string::npos);
  EXPECT_EQ(with_tail.back(), '\x1A');

  std::string missing;
  setup::append_modem_block(missing, answers);
  EXPECT_EQ(missing.substr(0, 26), "CYCLE :                30\r");
  // Three lines of the block's own and three presets of nine: 3 + 3 * 9 = 30.
  EXPECT_EQ(std::count(missing.begin(), missing.end(), '\n'), 30);
  EXPECT_EQ(missing.back(), '\x1A');
}

}  // namespace
