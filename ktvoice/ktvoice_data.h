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
using pc::le32;
using pc::u8;

constexpr std::size_t kTabImageSize = 16 * 2 * 2;
constexpr std::size_t kWindowImageSize = 40 * 10 * 2;
constexpr std::size_t kContentImageSize = 31 * 6 * 2;
constexpr std::size_t kInstallTextSize = 48;
// A dialed number (40 characters at most, each fed in up to three bytes), a
// blank, "HH:MM:SS" and the zero byte.
constexpr std::size_t kFeedTextSize = 3 * 40 + 1 + 8 + 1;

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
  // the pop-up's screens
  le16 cursor_position;      // last set_cursor: row high, column low
  le16 current_screen;       // VoiceScreen of the chain, for this pop-up
  le16 dialed_entry;         // entry the dialing screen dials, 0-3
  le16 dialed_number;        // offset of that entry's number
  le32 voice_call_start;     // clock seconds the call time counts from
  le32 shown_call_time;      // elapsed seconds last shown, -1 none
  le16 dial_menu_selection;  // 0-2, kept between pop-ups
  le16 talk_menu_selection;  // 0-1, kept between pop-ups
  le16 new_menu_selection;   // 0-1, kept between pop-ups
  le16 edit_field;           // new-number entry: 0-3
  le16 edit_position;        // typing position in the number, 0-17
  le16 data_call;            // 1: the pop-up found a carrier on the port and leaves the port alone
  // What feed_call hands the application; read after the pop-up has ended.
  std::array<u8, kFeedTextSize> feed_text;
  VoiceInstallTexts install;
};

static_assert(offsetof(KtVoiceData, reslib) == 0);
static_assert(offsetof(KtVoiceData, invocation_scan_code) == sizeof(resident::ResLibState));
static_assert(offsetof(KtVoiceData, tab_image) == offsetof(KtVoiceData, invocation_scan_code) + 16);
static_assert(offsetof(KtVoiceData, window_image) ==
              offsetof(KtVoiceData, tab_image) + kTabImageSize);
static_assert(offsetof(KtVoiceData, content_image) ==
              offsetof(KtVoiceData, window_image) + kWindowImageSize);
static_assert(offsetof(KtVoiceData, settings) ==
              offsetof(KtVoiceData, content_image) + kContentImageSize);
static_assert(offsetof(KtVoiceData, cursor_position) ==
              offsetof(KtVoiceData, settings) + sizeof(settings::VoiceSettingsArea));
static_assert(offsetof(KtVoiceData, current_screen) == offsetof(KtVoiceData, cursor_position) + 2);
static_assert(offsetof(KtVoiceData, dialed_entry) == offsetof(KtVoiceData, current_screen) + 2);
static_assert(offsetof(KtVoiceData, dialed_number) == offsetof(KtVoiceData, dialed_entry) + 2);
static_assert(offsetof(KtVoiceData, voice_call_start) == offsetof(KtVoiceData, dialed_number) + 2);
static_assert(offsetof(KtVoiceData, shown_call_time) ==
              offsetof(KtVoiceData, voice_call_start) + 4);
static_assert(offsetof(KtVoiceData, dial_menu_selection) ==
              offsetof(KtVoiceData, shown_call_time) + 4);
static_assert(offsetof(KtVoiceData, talk_menu_selection) ==
              offsetof(KtVoiceData, dial_menu_selection) + 2);
static_assert(offsetof(KtVoiceData, new_menu_selection) ==
              offsetof(KtVoiceData, talk_menu_selection) + 2);
static_assert(offsetof(KtVoiceData, edit_field) == offsetof(KtVoiceData, new_menu_selection) + 2);
static_assert(offsetof(KtVoiceData, edit_position) == offsetof(KtVoiceData, edit_field) + 2);
static_assert(offsetof(KtVoiceData, data_call) == offsetof(KtVoiceData, edit_position) + 2);
static_assert(offsetof(KtVoiceData, feed_text) == offsetof(KtVoiceData, data_call) + 2);
static_assert(offsetof(KtVoiceData, install) == offsetof(KtVoiceData, feed_text) + kFeedTextSize);
static_assert(sizeof(KtVoiceData) < 0xF000);

constexpr std::uint16_t kIdentityOffset =
    static_cast<std::uint16_t>(offsetof(KtVoiceData, settings) + settings::kIdentityOffset);
constexpr std::uint16_t kBlockOffset =
    static_cast<std::uint16_t>(offsetof(KtVoiceData, settings) + settings::kBlockOffset);
constexpr std::uint16_t kInstallationStart =
    static_cast<std::uint16_t>(offsetof(KtVoiceData, install));
constexpr std::uint16_t kResidentStack = 2048;

}  // namespace voice
