#include "configure/block_config.h"
#include "configure/conversions.h"
#include "configure/dial_keys.h"
#include "configure/key_table.h"
#include "settings/initial_blocks.h"

namespace configure {
namespace {

using settings::VoiceSettingsBlock;

// Index 0 is entry 1, so PHONE3 writes to entry 3 of the arrays.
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

bool apply_voicecfg_line(VoiceSettingsBlock& block, std::string_view line) {
  ConfigLineFields fields = split_config_line(line);
  // Parts without a key are neither applied nor counted.
  if (!fields.has_key) return false;
  if (apply_dial_key(block.dial, fields)) return true;
  return apply_preset_key<VoiceSettingsBlock>(kPhoneWords, kPhoneKeys, block, fields);
}

std::size_t apply_voicecfg_config(VoiceSettingsBlock& block, std::string_view file) {
  return apply_config_lines(block, file, kVoicecfgLongestLine, &apply_voicecfg_line);
}

VoiceSettingsBlock voicecfg_block(std::string_view file, std::size_t* keys_found) {
  VoiceSettingsBlock block = settings::voicecfg_start_block();
  const std::size_t keys = apply_voicecfg_config(block, file);
  // The count is optional; a caller that passes null gets just the block.
  if (keys_found) *keys_found = keys;
  return block;
}

}  // namespace configure
