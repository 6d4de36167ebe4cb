#pragma once
// Building a configurator's working copy from config.dwv.
#include <string_view>

#include "settings/modem_settings_block.h"
#include "settings/voice_settings_block.h"

namespace configure {

// One line part; a part whose two words match no key changes nothing.
void apply_voicecfg_line(settings::VoiceSettingsBlock& block, std::string_view line);
void apply_modemcfg_line(settings::ModemSettingsBlock& block, std::string_view line);

// Every line part of the file, first to last, in each program's part length.
void apply_voicecfg_config(settings::VoiceSettingsBlock& block, std::string_view file);
void apply_modemcfg_config(settings::ModemSettingsBlock& block, std::string_view file);

// The start values with the file applied: the block each program writes.
settings::VoiceSettingsBlock voicecfg_block(std::string_view file);
settings::ModemSettingsBlock modemcfg_block(std::string_view file);

}  // namespace configure
