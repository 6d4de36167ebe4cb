#pragma once
// KTMODEM's data segment, byte for byte. The program image holds its initial
// contents; the installation texts come last, so that their memory can become
// the graphics save buffer and the pop-up stack once the program is resident.
#include <array>
#include <cstddef>

#include "ktmodem/marking/marking_state.h"
#include "ktmodem/online/online_state.h"
#include "ktmodem/serial/serial_port_state.h"
#include "ktmodem/setups/setup_state.h"
#include "ktmodem/transfer/transfer_state.h"
#include "pc/le_types.h"
#include "resident/guarded_file.h"
#include "resident/reslib_state.h"
#include "settings/settings_area.h"

namespace modem {

using pc::le16;
using pc::le32;
using pc::u8;

constexpr std::size_t kTabImageSize = 12 * 2 * 2;
constexpr std::size_t kWindowImageSize = 80 * 10 * 2;
constexpr std::size_t kFullImageSize = 80 * 25 * 2;
constexpr std::size_t kContentImageSize = 71 * 6 * 2;
constexpr std::size_t kInstallTextSize = 48;
// The work area the text transfers, XMODEM and the marked text share.
constexpr std::size_t kTransferBufferSize = 2048;

// Texts needed only while installing, each ending in "$".
struct ModemInstallTexts {
  std::array<std::array<u8, kInstallTextSize>, 4> banner;
  std::array<u8, kInstallTextSize> already_installed;
  std::array<u8, kInstallTextSize> press_alt_m;
  std::array<u8, kInstallTextSize> user_defined;
  std::array<u8, kInstallTextSize> command_error;
};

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
  SerialPortState serial;
  // the pop-up's screens
  le16 full_screen;      // nonzero while the full-screen view is shown
  le16 menu_selection;   // main menu, 0-7, kept between pop-ups
  le16 cursor_position;  // last set_cursor: row high, column low
  le16 dial_number;      // offset of the number of the entry being dialed
  le32 call_start;       // clock seconds the call time counts from
  le32 shown_call_time;  // elapsed seconds last shown, -1 none
  le16 pending_key;      // key typed while dialing, for on-line mode; 0 none
  OnlineState online;
  SetupState setups;
  // file transfers and the critical-error box of their file access
  TransferState transfer;
  std::array<u8, resident::kErrorBoxSize> error_box;
  MarkingState marking;
  std::array<u8, kTransferBufferSize> transfer_buffer;
  ModemInstallTexts install;
};

static_assert(offsetof(KtModemData, reslib) == 0);
static_assert(offsetof(KtModemData, invocation_scan_code) == sizeof(resident::ResLibState));
static_assert(offsetof(KtModemData, tab_image) == offsetof(KtModemData, invocation_scan_code) + 18);
static_assert(offsetof(KtModemData, window_image) ==
              offsetof(KtModemData, tab_image) + kTabImageSize);
static_assert(offsetof(KtModemData, full_image) ==
              offsetof(KtModemData, window_image) + kWindowImageSize);
static_assert(offsetof(KtModemData, content_image) ==
              offsetof(KtModemData, full_image) + kFullImageSize);
static_assert(offsetof(KtModemData, settings) ==
              offsetof(KtModemData, content_image) + kContentImageSize);
static_assert(offsetof(KtModemData, serial) ==
              offsetof(KtModemData, settings) + sizeof(settings::ModemSettingsArea));
static_assert(offsetof(KtModemData, full_screen) ==
              offsetof(KtModemData, serial) + sizeof(SerialPortState));
static_assert(offsetof(KtModemData, menu_selection) == offsetof(KtModemData, full_screen) + 2);
static_assert(offsetof(KtModemData, cursor_position) == offsetof(KtModemData, menu_selection) + 2);
static_assert(offsetof(KtModemData, dial_number) == offsetof(KtModemData, cursor_position) + 2);
static_assert(offsetof(KtModemData, call_start) == offsetof(KtModemData, dial_number) + 2);
static_assert(offsetof(KtModemData, shown_call_time) == offsetof(KtModemData, call_start) + 4);
static_assert(offsetof(KtModemData, pending_key) == offsetof(KtModemData, shown_call_time) + 4);
static_assert(offsetof(KtModemData, online) == offsetof(KtModemData, pending_key) + 2);
static_assert(offsetof(KtModemData, setups) == offsetof(KtModemData, online) + sizeof(OnlineState));
static_assert(offsetof(KtModemData, transfer) ==
              offsetof(KtModemData, setups) + sizeof(SetupState));
static_assert(offsetof(KtModemData, error_box) ==
              offsetof(KtModemData, transfer) + sizeof(TransferState));
static_assert(offsetof(KtModemData, marking) ==
              offsetof(KtModemData, error_box) + resident::kErrorBoxSize);
static_assert(offsetof(KtModemData, transfer_buffer) ==
              offsetof(KtModemData, marking) + sizeof(MarkingState));
static_assert(offsetof(KtModemData, install) ==
              offsetof(KtModemData, transfer_buffer) + kTransferBufferSize);
static_assert(sizeof(KtModemData) < 0xF000);

constexpr std::uint16_t kIdentityOffset =
    static_cast<std::uint16_t>(offsetof(KtModemData, settings) + settings::kIdentityOffset);
constexpr std::uint16_t kBlockOffset =
    static_cast<std::uint16_t>(offsetof(KtModemData, settings) + settings::kBlockOffset);
constexpr std::uint16_t kInstallationStart =
    static_cast<std::uint16_t>(offsetof(KtModemData, install));
constexpr std::uint16_t kResidentStack = 1024;

}  // namespace modem
