/*
 * Lays out one data segment as a single struct, so that near offsets into it can be computed at
 * compile time. The assertions pin each block to the end of the one before, and the constants at
 * the end turn member positions into 16-bit segment offsets.
 */
#pragma once
// KTMODEM's data segment, byte for byte. The program image holds its initial
// contents; the installation texts come last, so that their memory can become
// the graphics save buffer and the pop-up stack once the program is resident.
#include <array>
#include <cstddef>

#include "pc/le_types.h"
#include "resident/reslib_state.h"
#include "settings/settings_area.h"

namespace modem {

using pc::le16;
using pc::u8;

// Image sizes are columns times rows times two, for a character and its attribute: a full screen
// takes 80 * 25 * 2 = 4000 bytes.
constexpr std::size_t kTabImageSize = 12 * 2 * 2;
constexpr std::size_t kWindowImageSize = 80 * 10 * 2;
constexpr std::size_t kFullImageSize = 80 * 25 * 2;
constexpr std::size_t kContentImageSize = 71 * 6 * 2;
// Room for one text, its closing "$" included.
constexpr std::size_t kInstallTextSize = 48;

// Texts needed only while installing, each ending in "$".
struct ModemInstallTexts {
  std::array<std::array<u8, kInstallTextSize>, 4> banner;
  std::array<u8, kInstallTextSize> already_installed;
  std::array<u8, kInstallTextSize> press_alt_m;
  std::array<u8, kInstallTextSize> user_defined;
  std::array<u8, kInstallTextSize> command_error;
};

// Member order is the memory layout; keep the installation texts last, as their space is given up.
struct KtModemData {
  resident::ResLibState reslib;
  le16 invocation_scan_code;
  le16 window_position;
  le16 text_attribute;
  le16 highlight_attribute;
  le16 colour_scheme;
  le16 colour_text;
  le16 colour_highlight;
  le16 current_terminal;
  le16 current_screen_mode;
  std::array<u8, kTabImageSize> tab_image;
  std::array<u8, kWindowImageSize> window_image;
  std::array<u8, kFullImageSize> full_image;
  std::array<u8, kContentImageSize> content_image;
  settings::ModemSettingsArea settings;
  ModemInstallTexts install;
};

static_assert(offsetof(KtModemData, reslib) == 0);
static_assert(offsetof(KtModemData, invocation_scan_code) == sizeof(resident::ResLibState));
// The nine words from the scan code to the screen mode take 18 bytes; a word added or removed
// there must change this number.
static_assert(offsetof(KtModemData, tab_image) == offsetof(KtModemData, invocation_scan_code) + 18);
static_assert(offsetof(KtModemData, window_image) == offsetof(KtModemData, tab_image) + kTabImageSize);
static_assert(offsetof(KtModemData, full_image) == offsetof(KtModemData, window_image) + kWindowImageSize);
static_assert(offsetof(KtModemData, content_image) == offsetof(KtModemData, full_image) + kFullImageSize);
static_assert(offsetof(KtModemData, settings) == offsetof(KtModemData, content_image) + kContentImageSize);
static_assert(offsetof(KtModemData, install) == offsetof(KtModemData, settings) + sizeof(settings::ModemSettingsArea));
// Keeps every offset within 16 bits, with at least 4 KB of the 64 KB segment left beyond the
// struct.
static_assert(sizeof(KtModemData) < 0xF000);

// The settings constants count from the start of their own area, so the area's position is added
// to make them segment offsets.
constexpr std::uint16_t kIdentityOffset =
    static_cast<std::uint16_t>(offsetof(KtModemData, settings) + settings::kIdentityOffset);
constexpr std::uint16_t kBlockOffset = static_cast<std::uint16_t>(offsetof(KtModemData, settings) + settings::kBlockOffset);
constexpr std::uint16_t kInstallationStart = static_cast<std::uint16_t>(offsetof(KtModemData, install));
constexpr std::uint16_t kResidentStack = 1024;

}  // namespace modem
