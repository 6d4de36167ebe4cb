/*
 * Checks how a config text becomes the modem settings block inside an executable image. Most cases
 * go through the fixture, which runs the configurator on files in memory and compares the
 * resulting block with the start block plus the changes a case names. Another test feeds in the
 * text that the setup writer produces, so writer and reader are held to the same format. The last
 * one skips the image and builds blocks straight from text, to compare the setup program's number
 * check with what both configurators read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>

#include "configure/block_config.h"
#include "image_fixture.h"
#include "settings/initial_blocks.h"
#include "settings/line_codes.h"
#include "setup/config_writer.h"
#include "setup/number_format.h"

namespace configure::testing {
namespace {

using settings::ModemSettingsBlock;

// Comes without the modem part, which append_modem_block adds separately. The first case relies on
// this: only the dial fields it names may differ from the start block.
std::string general_block() { return setup::write_general_block(setup::SetupAnswers{}); }

using ModemCase = BlockCase<ModemSettingsBlock>;

// Each case runs alone on a new copy of the image, and its function lists only the differences
// from the start block. An empty function means that the config must leave or restore the start
// values.
TEST(Modemcfg, WritesTheBlockBuiltFromConfigBehindTheSignature) {
  // config_line pads the key to 23 characters, so a value starts at column 23, counted from 0. The
  // free number sign case builds its line by hand: 10 characters of key and 12 blanks put the
  // minus in column 22 and the digits in column 23, so the delay is read as 12 and not -12.
  const ModemCase cases[] = {
      {"missing modem block gives the start values", general_block(),
       [](ModemSettingsBlock& b) {
         b.dial.pbx_prefix.assign("");
         b.dial.ld_delay = 15;
         b.dial.pbx_delay = 1;
       }},
      {"one key, every other field keeps its start value", config_line("PBX DELAY :", "3"),
       [](ModemSettingsBlock& b) { b.dial.pbx_delay = 3; }},
      {"NAME cut to 9", config_line("MODEM1 NAME :", "ABCDEFGHIJKLMNOPQRST"),
       [](ModemSettingsBlock& b) { b.entry_name[1].assign("ABCDEFGHI"); }},
      {"BAUD AUTO, 1200, 19200",
       config_line("MODEM1 BAUD :", "AUTO") + config_line("MODEM2 BAUD :", "1200") +
           config_line("MODEM3 BAUD :", "19200") + config_line("BAUD :", "2400"),
       [](ModemSettingsBlock& b) {
         // Entry 0 belongs to the key without a preset number, so 2400 gives 0xA0 there, and
         // presets 1 to 3 follow. AUTO and 19200 both end as 0xFF, while 1200 gives 0x80.
         b.entry_baud = {0xA0, 0xFF, 0x80, 0xFF};
       }},
      {"BAUD empty, 110, 9600",
       config_line("MODEM1 BAUD :", "") + config_line("MODEM2 BAUD :", "110") +
           config_line("MODEM3 BAUD :", " 9600x"),
       [](ModemSettingsBlock& b) {
         // No plain BAUD line is present, so entry 0 keeps 0x40. An empty value gives 0xFF like
         // AUTO, 110 gives 0x00, and " 9600x" still counts as 9600 despite the blank and the
         // letter.
         b.entry_baud = {0x40, 0xFF, 0x00, 0xE0};
       }},
      {"PARITY e, Even, O and an empty one: a letter other than E, O and N is N",
       config_line("MODEM1 PARITY :", "e") + config_line("MODEM2 PARITY :", "Even") +
           config_line("MODEM3 PARITY :", "O") + config_line("PARITY :", ""),
       [](ModemSettingsBlock& b) {
         // Only the first letter counts and its case matters: Even gives 0x1A, but a small e gives
         // 0x03, the code for N. O gives 0x0A, and the empty value leaves entry 0 at 0x03.
         b.entry_parity = {0x03, 0x03, 0x1A, 0x0A};
       }},
      {"TOUCH TONE y", config_line("TOUCH TONE :", "y"),
       [](ModemSettingsBlock& b) { b.dial.dial_command.assign("AT DP"); }},
      {"TOUCH TONE Yes after N",
       config_line("TOUCH TONE :", "N") + config_line("TOUCH TONE :", "Yes"),
       [](ModemSettingsBlock&) {}},
      {"COMM PORT %12", config_line("COMM PORT :", "%12"), [](ModemSettingsBlock&) {}},
      {"COMM PORT 2", config_line("COMM PORT :", "2"),
       [](ModemSettingsBlock& b) { b.dial.comm_port = 2; }},
      {"numbers: sign, blanks, wrap",
       config_line("LD DELAY :", " -3") + config_line("PBX DELAY :", "70000") +
           config_line("CYCLE :", "\t45 s"),
       [](ModemSettingsBlock& b) {
         // Numbers are stored modulo 65536: -3 becomes 65533, or 0xFFFD, and 70000 becomes 4464.
         // Leading blanks and tabs are passed over, and reading stops at the first character that
         // is not a digit, so "45 s" is 45.
         b.dial.ld_delay = 0xFFFD;
         b.dial.pbx_delay = 70000 % 65536;
         b.redial_interval = 45;
       }},
      {"free number sign stays in column 23", "LD DELAY :" + std::string(12, ' ') + "-12 \r\n",
       [](ModemSettingsBlock& b) { b.dial.ld_delay = 12; }},
      {"MODEM3 TERMINAL VT100", config_line("MODEM3 TERMINAL :", "VT100"),
       [](ModemSettingsBlock& b) {
         // A terminal type other than DUMB also sets menus_off for the same entry, so the two
         // fields have to be expected together.
         b.entry_terminal[3] = 2;
         b.menus_off[3] = 1;
       }},
      {"MODEM2 TERMINAL ANSI", config_line("MODEM2 TERMINAL :", "ANSI"),
       [](ModemSettingsBlock& b) {
         b.entry_terminal[2] = 3;
         b.menus_off[2] = 1;
       }},
      {"TERMINAL VT52 then DUMB",
       config_line("MODEM1 TERMINAL :", "VT52") + config_line("MODEM1 TERMINAL :", "DUMB") +
           config_line("TERMINAL :", "VT52"),
       [](ModemSettingsBlock& b) {
         // The later DUMB line undoes both fields that VT52 had set for entry 1, so only entry 0
         // differs from the start block. In the next case VT100 with a trailing blank is not
         // recognised, as the whole word has to match.
         b.entry_terminal[0] = 1;
         b.menus_off[0] = 1;
       }},
      {"unknown TERMINAL",
       config_line("TERMINAL :", "VT220") + config_line("MODEM2 TERMINAL :", "VT100 "),
       [](ModemSettingsBlock&) {}},
      {"SCREEN words",
       config_line("SCREEN :", "FULL") + config_line("MODEM2 SCREEN :", "FULL") +
           config_line("MODEM2 SCREEN :", "Full") + config_line("MODEM3 SCREEN :", "MINI"),
       [](ModemSettingsBlock& b) {
         // Only FULL in capitals sets the field. The later "Full" is no known word and leaves the
         // 1 already set for entry 2, and MINI leaves entry 3 at its start value.
         b.entry_screen[0] = 1;
         b.entry_screen[2] = 1;
       }},
      {"empty PBX", config_line("PBX :", ""),
       [](ModemSettingsBlock& b) { b.dial.pbx_prefix.assign(""); }},
      {"PBX, ACCESS and USER cut to 39",
       config_line("PBX :", std::string(60, '7')) + config_line("ACCESS :", std::string(39, 'A')) +
           config_line("USER :", std::string(40, 'U')),
       [](ModemSettingsBlock& b) {
         // The three lengths lie around the limit: 60 is cut, 39 fits exactly and 40 loses one
         // character.
         b.dial.pbx_prefix.assign(std::string(39, '7'));
         b.dial.access_code.assign(std::string(39, 'A'));
         b.dial.user_code.assign(std::string(39, 'U'));
       }},
      {"preset number, flags and login",
       config_line("MODEM2 :", "555-9876") + config_line("MODEM2 LD :", "Y") +
           config_line("MODEM2 PBX :", "y") + config_line("MODEM3 PBX :", "Yes") +
           config_line("MODEM1 LOGIN :", R"(P(2),S("a\R"))") + config_line("LOGIN :", "S(\"x\")"),
       [](ModemSettingsBlock& b) {
         // A flag is set by a capital Y in first place, so "Yes" sets it for preset 3 and "y" does
         // not for preset 2. Login text is stored as written, with its quotes and backslash kept.
         b.dial.entry_number[2].assign("555-9876");
         b.dial.entry_ld[2] = 1;
         b.dial.entry_pbx[3] = 1;
         b.entry_login[1].assign(R"(P(2),S("a\R"))");
         b.entry_login[0].assign("S(\"x\")");
       }},
      {"login keeps 127 characters", config_line("MODEM3 LOGIN :", std::string(200, 'L')),
       [](ModemSettingsBlock& b) { b.entry_login[3].assign(std::string(127, 'L')); }},
      {"value ends at a zero byte", config_line("MODEM1 NAME :", std::string("ab\0cd", 5)),
       [](ModemSettingsBlock& b) { b.entry_name[1].assign("ab"); }},
      // Each beside one key, as a file of no key at all changes nothing.
      {"empty and one-word lines",
       std::string("\r\n\r\n   \r\nPBX\r\nTOUCH\r\n\tMODEM1 \r\nPBX:                   1\r\n") +
           config_line("PBX DELAY :", "3"),
       [](ModemSettingsBlock& b) { b.dial.pbx_delay = 3; }},
      {"lower-case keys",
       config_line("touch tone :", "N") + config_line("Modem1 :", "5") +
           config_line("PBX DELAY :", "3"),
       [](ModemSettingsBlock& b) { b.dial.pbx_delay = 3; }},
      {"PHONE and other lines ignored",
       config_line("PHONE1 :", "555") + config_line("PHONE2 LD :", "Y") +
           config_line("MODEM TYPE :", "X") + config_line("FOREGROUND :", "9") +
           config_line("MODEM4 :", "1") + config_line("MODEM1 FOO :", "1") +
           config_line("PBX DELAY :", "3"),
       [](ModemSettingsBlock& b) { b.dial.pbx_delay = 3; }},
      {"the rest of a line past 255 characters is skipped",
       std::string(255, 'x') + config_line("CYCLE :", "77") + config_line("PBX DELAY :", "4"),
       [](ModemSettingsBlock& b) { b.dial.pbx_delay = 4; }},
      {"line of 254 characters and its line end is one line",
       config_line("PBX :", std::string(254 - 23, '1')) + config_line("PBX DELAY :", "4"),
       [](ModemSettingsBlock& b) {
         // The 254 characters are 23 of key and 231 of value, and the value is then cut to 39. The
         // PBX DELAY line behind it must still be read as a line of its own.
         b.dial.pbx_prefix.assign(std::string(39, '1'));
         b.dial.pbx_delay = 4;
       }},
      {"bytes behind 1Ah ignored",
       config_line("CYCLE :", "5") + "\x1A" + config_line("CYCLE :", "6"),
       [](ModemSettingsBlock& b) { b.redial_interval = 5; }},
  };
  // 920 is the block's size in bytes; a change outside that range fails the case. The file cannot
  // grow either, because the image has a tail of 300 bytes behind the settings area.
  expect_blocks_written<ModemSettingsBlock>(Program::modemcfg, cases, modem_image(),
                                            "KTMODEM setup complete\r\n", 920,
                                            &settings::modemcfg_start_block);
}

TEST(Modemcfg, TerminalOfPreset3ReachesTheLastBytesOfTheBlock) {
  const Image image = modem_image();
  RunResult result =
      run_with(Program::modemcfg, config_line("MODEM3 TERMINAL :", "VT52"), image.bytes);
  const std::uint32_t base = image.block_offset;
  // Entries are two-byte words with the low byte first. Entry 3 is the last of four, and menus_off
  // follows directly, which puts its entry 3 another 8 bytes on, at 918.
  EXPECT_EQ(result.executable[base + 910], 1);  // terminal type of entry 3
  EXPECT_EQ(result.executable[base + 911], 0);
  EXPECT_EQ(result.executable[base + 918], 1);  // menus_off of entry 3
  EXPECT_EQ(result.executable[base + 919], 0);
  // First byte behind the block, so it must still be the image's own.
  EXPECT_EQ(result.executable[base + 920], image.bytes[base + 920]);
}

TEST(Modemcfg, FullSetupFileFillsEveryField) {
  setup::SetupAnswers a;
  a.comm_port = 2;
  a.touch_tone = "N";
  a.pbx_prefix = "9";
  a.access_code = "950-1234";
  a.user_code = "4711";
  a.pbx_delay = 3;
  a.ld_delay = 12;
  // Goes into the voice part of the file. Its number must not show up in the modem block, whose
  // entry 1 expects 555-9876 from the first modem preset.
  a.voice_presets[0] = {"555-0000", "Y", "Y"};
  a.redial_interval = 45;
  a.screen_mode = -1;
  a.terminal_type = 2;
  // Preset i of the answers lands in entry i + 1 of the block, as entry 0 belongs to the general
  // settings.
  a.modem_presets[0] = {"Library", "555-9876", "N", "Y", "1200", "E", "P(2)", "FULL", "VT52"};
  a.modem_presets[1] = {"Bulletin Board", "555-1111", "Y", "N", "AUTO", "N", "", "MINI", "VT100"};
  a.modem_presets[2] = {"", "", "N", "N", "300", "O", "", "MINI", "DUMB"};
  std::string file = setup::write_general_block(a);
  setup::append_voice_block(file, a);
  setup::append_modem_block(file, a);

  ModemSettingsBlock expected = settings::modemcfg_start_block();
  expected.dial.comm_port = 2;
  expected.dial.dial_command.assign("AT DP");
  expected.dial.pbx_prefix.assign("9");
  expected.dial.access_code.assign("950-1234");
  expected.dial.user_code.assign("4711");
  expected.dial.pbx_delay = 3;
  expected.dial.ld_delay = 12;
  expected.dial.entry_number[1].assign("555-9876");
  expected.dial.entry_number[2].assign("555-1111");
  expected.dial.entry_ld = {0, 0, 1, 0};
  expected.dial.entry_pbx = {0, 1, 0, 0};
  expected.redial_interval = 45;
  expected.entry_name[1].assign("Library");
  // Nine characters are kept, so the blank after "Bulletin" stays as the last one.
  expected.entry_name[2].assign("Bulletin ");
  expected.entry_login[1].assign("P(2)");
  expected.entry_parity = {0x03, 0x1A, 0x03, 0x0A};
  expected.entry_baud = {0x40, 0x80, 0xFF, 0x40};
  // "SCREEN :" is written as FULL, "TERMINAL :" as VT100 for entry 0.
  expected.entry_screen = {1, 1, 0, 0};
  expected.entry_terminal = {2, 1, 2, 0};
  expected.menus_off = {1, 1, 1, 0};

  const Image image = modem_image();
  RunResult result = run_with(Program::modemcfg, file, image.bytes);
  ASSERT_EQ(result.status, 0);
  EXPECT_EQ(settings::to_bytes(block_at<ModemSettingsBlock>(result.executable, image.block_offset)),
            settings::to_bytes(expected));
}

// DWVSETUP takes a cycle or long-distance delay only when both configurators
// read back its whole part (the fraction dropped); it refuses exactly those
// they would read as another number.
TEST(Modemcfg, ANumberDwvsetupTakesReachesTheBlocksAsItsWholePart) {
  // The fixed values sit around the edges: 65535.5 still has a whole part that fits 16 bits, 65536
  // no longer does, and the small fractions have a whole part of 0.
  std::vector<float> values = {-5,    -0.5f,      0,           0.5f,   1,          30,       59.5f,
                               65535, 65535.5f,   65536,       1e5f,   1234567.8f, 12345678, 1e-5f,
                               .01f,  4095.9999f, 0.00001234f, -7.25f, 99999.99f,  1e7f};
  // The fixed seed repeats the same 2000 values on each run with the same library. Their exponents
  // from -20 to 24 spread them from tiny fractions to about 16.7 million, with both signs.
  std::mt19937 random(27);
  for (int i = 0; i < 2000; ++i)
    values.push_back(std::ldexp(std::uniform_real_distribution<float>(-1, 1)(random),
                                std::uniform_int_distribution<int>(-20, 24)(random)));
  for (float v : values) {
    SCOPED_TRACE(v);
    setup::SetupAnswers a;
    a.redial_interval = v;
    a.ld_delay = v;
    std::string file = setup::write_general_block(a);
    setup::append_modem_block(file, a);
    const ModemSettingsBlock modem = modemcfg_block(file);
    // Every float fits a double exactly, so neither the conversion nor the comparison below adds
    // rounding of its own.
    const double whole = std::trunc(static_cast<double>(v));
    const bool cycle_taken =
        setup::configurators_read_whole_part(v, settings::modemcfg_start_block().redial_interval);
    // Holds in both directions: accepting a value that is read back as another number fails, and
    // so does refusing one that would have been read correctly.
    EXPECT_EQ(cycle_taken, modem.redial_interval == whole) << setup::format_cycle_number(v);
    // Checks accepted values only, and here both configurators must agree, as each puts the delay
    // into its own block.
    if (setup::configurators_read_whole_part(v, 0)) {
      EXPECT_EQ(modem.dial.ld_delay, whole);
      EXPECT_EQ(voicecfg_block(file).dial.ld_delay, whole);
    }
  }
}

}  // namespace
}  // namespace configure::testing
