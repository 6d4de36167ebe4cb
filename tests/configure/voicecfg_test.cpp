/*
 * Checks how a config text becomes the voice settings block inside an executable image, using the
 * fixture's in-memory run. The table test compares each result with the start block plus the
 * changes a case names, including which lines are passed over and how over-long lines are cut at
 * 79 characters. A second test feeds the output of one run into another.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "image_fixture.h"
#include "settings/initial_blocks.h"
#include "setup/config_writer.h"

namespace configure::testing {
namespace {

using settings::VoiceSettingsBlock;

using VoiceCase = BlockCase<VoiceSettingsBlock>;

TEST(Voicecfg, WritesTheBlockBuiltFromConfigBehindTheSignature) {
  const VoiceCase cases[] = {
      {"no COMM PORT line leaves COM1", config_line("PBX :", "8"),
       [](VoiceSettingsBlock& b) { b.dial.pbx_prefix.assign("8"); }},
      {"general block", setup::write_general_block(setup::SetupAnswers{}),
       [](VoiceSettingsBlock& b) {
         b.dial.comm_port = 1;
         b.dial.pbx_prefix.assign("");
         b.dial.pbx_delay = 1;
         b.dial.ld_delay = 15;
       }},
      {"phone presets",
       config_line("PHONE1 :", "555-1234") + config_line("PHONE1 LD :", "Y") +
           config_line("PHONE1 PBX :", "N") + config_line("PHONE2 PBX :", "Y") +
           config_line("PHONE3 LD :", "y") + config_line("PHONE3 :", std::string(45, '3')),
       [](VoiceSettingsBlock& b) {
         // Flags need a capital Y, so the "y" for PHONE3 LD sets nothing, and the 45 digits of its
         // number are cut to 39.
         b.dial.entry_number[1].assign("555-1234");
         b.dial.entry_ld[1] = 1;
         b.dial.entry_pbx[2] = 1;
         b.dial.entry_number[3].assign(std::string(39, '3'));
       }},
      {"TOUCH TONE N", config_line("TOUCH TONE :", "N"),
       [](VoiceSettingsBlock& b) { b.dial.dial_command.assign("AT DP"); }},
      {"MODEM and modem-only lines ignored",
       config_line("MODEM1 :", "555") + config_line("MODEM1 LD :", "Y") +
           config_line("CYCLE :", "5") + config_line("TERMINAL :", "VT52") +
           config_line("LOGIN :", "x") + config_line("PHONE4 :", "1") +
           config_line("PBX DELAY :", "3"),
       [](VoiceSettingsBlock& b) { b.dial.pbx_delay = 3; }},
      {"the rest of a line past 79 characters is skipped",
       std::string(79, 'x') + config_line("LD DELAY :", "9") + config_line("PBX DELAY :", "2"),
       [](VoiceSettingsBlock& b) { b.dial.pbx_delay = 2; }},
      {"a modem login whose text runs past 79 characters sets no voice preset",
       config_line("MODEM3 LOGIN :",
                   "S(\"" + std::string(53, 'x') + "PHONE3 :               777-7777\")") +
           config_line("PHONE1 :", "555-0101"),
       [](VoiceSettingsBlock& b) { b.dial.entry_number[1].assign("555-0101"); }},
      {"line of 78 characters and its line end is one line",
       config_line("PHONE2 :", std::string(78 - 23, '2')) + config_line("PBX DELAY :", "2"),
       [](VoiceSettingsBlock& b) {
         // The 78 characters are 23 of key and 55 of value. In the login case above, key, quote
         // and filler come to 23 + 3 + 53 = 79, so PHONE3 starts exactly where a reader that took
         // the rest as a new line would find a valid preset.
         b.dial.entry_number[2].assign(std::string(39, '2'));
         b.dial.pbx_delay = 2;
       }},
      {"value split by the 79-character part is cut there",
       config_line("ACCESS :", std::string(100, 'a')),
       [](VoiceSettingsBlock& b) { b.dial.access_code.assign(std::string(39, 'a')); }},
  };
  // 334 is the block's size in bytes, and the image must stay the same outside it.
  expect_blocks_written<VoiceSettingsBlock>(Program::voicecfg, cases, voice_image(),
                                            "KTVOICE setup complete\r\n", 334,
                                            &settings::voicecfg_start_block);
}

TEST(Voicecfg, RunningTwiceReplacesTheWholeBlock) {
  const Image image = voice_image();
  RunResult first = run_with(Program::voicecfg, config_line("PHONE1 :", "111"), image.bytes);
  // Takes the executable the first run wrote, not the untouched image. The block is built again
  // from the start values, so the number 111 must be gone although the second config does not
  // mention PHONE1.
  RunResult second = run_with(Program::voicecfg, config_line("PHONE2 :", "222"), first.executable);
  VoiceSettingsBlock block = block_at<VoiceSettingsBlock>(second.executable, image.block_offset);
  EXPECT_EQ(block.dial.entry_number[1].view(), "");
  EXPECT_EQ(block.dial.entry_number[2].view(), "222");
}

}  // namespace
}  // namespace configure::testing
