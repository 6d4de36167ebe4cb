/*
 * Wraps each image's initial block in its SettingsArea, with make_area doing the work for both
 * kinds.
 */
#include "settings/settings_area.h"

#include <algorithm>

#include "settings/initial_blocks.h"

namespace settings {
namespace {

template <typename Block>
SettingsArea<Block> make_area(std::string_view signature, const Block& block) {
  SettingsArea<Block> area{};
  // signature_end gets its zero from area{}; a signature of more than 16 characters would overrun
  // the array.
  std::copy(signature.begin(), signature.end(), area.signature.begin());
  area.block = block;
  return area;
}

}  // namespace

ModemSettingsArea modem_image_area() { return make_area(kModemSignature, modem_image_block()); }

VoiceSettingsArea voice_image_area() { return make_area(kVoiceSignature, voice_image_block()); }

}  // namespace settings
