#pragma once
// The keys both configurators share: dialing codes, port and delays.
#include "configure/config_text.h"
#include "settings/dial_settings.h"

namespace configure {

bool apply_dial_key(settings::DialSettings& dial, const ConfigLineFields& fields);

}  // namespace configure
