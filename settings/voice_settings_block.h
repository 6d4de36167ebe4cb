#pragma once
// KTVOICE's settings block: the dialing part and nothing else.
#include <cstddef>

#include "settings/dial_settings.h"

namespace settings {

struct VoiceSettingsBlock {
  DialSettings dial;
};

static_assert(offsetof(VoiceSettingsBlock, dial) == 0);
static_assert(sizeof(VoiceSettingsBlock) == 334);
static_assert(alignof(VoiceSettingsBlock) == 1);

}  // namespace settings
