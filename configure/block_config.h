#pragma once
// Building a configurator's working copy from config.dwv.
#include <cstddef>
#include <string_view>

#include "settings/modem_settings_block.h"
#include "settings/voice_settings_block.h"

namespace configure {

// One line part; a part whose two words match no key changes nothing.
// True when they match one of the program's keys.
bool apply_voicecfg_line(settings::VoiceSettingsBlock& block, std::string_view line);
bool apply_modemcfg_line(settings::ModemSettingsBlock& block, std::string_view line);

// Every line part of the file, first to last, in each program's part length.
// Returns how many of them held one of the program's keys.
std::size_t apply_voicecfg_config(settings::VoiceSettingsBlock& block, std::string_view file);
std::size_t apply_modemcfg_config(settings::ModemSettingsBlock& block, std::string_view file);

// The start values with the file applied: the block each program writes;
// *keys_found, when given, gets apply_*_config's count.
settings::VoiceSettingsBlock voicecfg_block(std::string_view file,
                                            std::size_t* keys_found = nullptr);
settings::ModemSettingsBlock modemcfg_block(std::string_view file,
                                            std::size_t* keys_found = nullptr);

}  // namespace configure
