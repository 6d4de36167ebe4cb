#pragma once
// KTVOICE's data segment, byte for byte; the installation texts come last so
// that their memory becomes the graphics save buffer and the pop-up stack.
#include <array>
#include <cstddef>

#include "pc/le_types.h"
#include "resident/reslib_state.h"
#include "settings/settings_area.h"

namespace voice {

using pc::le16;
using pc::u8;

constexpr std::size_t kTabImageSize = 16 * 2 * 2;
constexpr std::size_t kWindowImageSize = 40 * 10 * 2;
constexpr std::size_t kContentImageSize = 31 * 6 * 2;
constexpr std::size_t kInstallTextSize = 48;

struct VoiceInstallTexts {
  std::array<std::array<u8, kInstallTextSize>, 4> banner;
  std::array<u8, kInstallTextSize> press_alt_v;
  std::array<u8, kInstallTextSize> user_defined;
  std::array<u8, kInstallTextSize> command_error;
};

struct KtVoiceData {
  resident::ResLibState reslib;
  le16 invocation_scan_code;
  le16 window_position;
  le16 text_attribute;
  le16 highlight_attribute;
  le16 colour_scheme;
  le16 colour_text;
  le16 colour_highlight;
  le16 menu_selection;
  std::array<u8, kTabImageSize> tab_image;
  std::array<u8, kWindowImageSize> window_image;
  std::array<u8, kContentImageSize> content_image;
  settings::VoiceSettingsArea settings;
  VoiceInstallTexts install;
};

static_assert(offsetof(KtVoiceData, reslib) == 0);
static_assert(offsetof(KtVoiceData, invocation_scan_code) == sizeof(resident::ResLibState));
static_assert(offsetof(KtVoiceData, tab_image) == offsetof(KtVoiceData, invocation_scan_code) + 16);
static_assert(offsetof(KtVoiceData, window_image) == offsetof(KtVoiceData, tab_image) + kTabImageSize);
static_assert(offsetof(KtVoiceData, content_image) == offsetof(KtVoiceData, window_image) + kWindowImageSize);
static_assert(offsetof(KtVoiceData, settings) == offsetof(KtVoiceData, content_image) + kContentImageSize);
static_assert(offsetof(KtVoiceData, install) == offsetof(KtVoiceData, settings) + sizeof(settings::VoiceSettingsArea));

constexpr std::uint16_t kIdentityOffset =
    static_cast<std::uint16_t>(offsetof(KtVoiceData, settings) + settings::kIdentityOffset);
constexpr std::uint16_t kBlockOffset = static_cast<std::uint16_t>(offsetof(KtVoiceData, settings) + settings::kBlockOffset);
constexpr std::uint16_t kInstallationStart = static_cast<std::uint16_t>(offsetof(KtVoiceData, install));
constexpr std::uint16_t kResidentStack = 2048;

}  // namespace voice
