#include "configure/block_config.h"
#include "configure/conversions.h"
#include "configure/dial_keys.h"
#include "configure/key_table.h"
#include "settings/initial_blocks.h"

namespace configure {
namespace {

using settings::VoiceSettingsBlock;

constexpr std::array<std::string_view, 3> kPhoneWords{"PHONE1", "PHONE2", "PHONE3"};

constexpr std::array<PresetKeyRow<VoiceSettingsBlock>, 3> kPhoneKeys{{
    {":", [](VoiceSettingsBlock& b, int n,
             std::string_view v) { convert_text(b.dial.entry_number[n], v); }},
    {"PBX", [](VoiceSettingsBlock& b, int n,
               std::string_view v) { b.dial.entry_pbx[n] = convert_flag(v); }},
    {"LD", [](VoiceSettingsBlock& b, int n,
              std::string_view v) { b.dial.entry_ld[n] = convert_flag(v); }},
}};

}  // namespace

void apply_voicecfg_line(VoiceSettingsBlock& block, std::string_view line) {
  ConfigLineFields fields = split_config_line(line);
  if (!fields.has_key) return;
  if (apply_dial_key(block.dial, fields)) return;
  apply_preset_key<VoiceSettingsBlock>(kPhoneWords, kPhoneKeys, block, fields);
}

void apply_voicecfg_config(VoiceSettingsBlock& block, std::string_view file) {
  for (std::string_view part : config_line_parts(file, kVoicecfgLongestLine)) {
    apply_voicecfg_line(block, part);
  }
}

VoiceSettingsBlock voicecfg_block(std::string_view file) {
  VoiceSettingsBlock block = settings::voicecfg_start_block();
  apply_voicecfg_config(block, file);
  return block;
}

}  // namespace configure
