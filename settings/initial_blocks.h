#pragma once
// Initial settings blocks: as built into the resident program images, and the
// configurators' working copies before config.dwv is applied.
#include "settings/modem_settings_block.h"
#include "settings/voice_settings_block.h"

namespace settings {

ModemSettingsBlock modem_image_block();
VoiceSettingsBlock voice_image_block();

ModemSettingsBlock modemcfg_start_block();
VoiceSettingsBlock voicecfg_start_block();

}  // namespace settings
