#pragma once
// KTMODEM's settings block: the dialing part followed by the terminal settings.
//
// As in DialSettings, per-entry arrays hold entry 0 first: `new_number_name` /
// `preset_name`, `login_script` / `preset_login`, `parity_setting` /
// `preset_parity`, `baud_setting` / `preset_baud`, `screen_mode` /
// `preset_screen`, `terminal_type` / `preset_terminal`, and `menus_off`.
#include <array>
#include <cstddef>

#include "settings/dial_settings.h"

namespace settings {

inline constexpr std::size_t kNameTextSize = 10;
inline constexpr std::size_t kLoginTextSize = 128;

using NameText = TextField<kNameTextSize>;
using LoginText = TextField<kLoginTextSize>;

struct ModemSettingsBlock {
  DialSettings dial;
  std::array<NameText, kEntryCount> entry_name;
  std::array<LoginText, kEntryCount> entry_login;
  std::array<u8, kEntryCount> entry_parity;      // line codes, see line_codes.h
  std::array<u8, kEntryCount> entry_baud;        // speed codes, see line_codes.h
  le16 redial_interval;                          // seconds between dialing attempts
  std::array<le16, kEntryCount> entry_screen;    // 0 = MINI, nonzero = FULL
  std::array<le16, kEntryCount> entry_terminal;  // 0 DUMB, 1 VT52, 2 VT100, 3 ANSI
  std::array<le16, kEntryCount> menus_off;       // 1 = no menu line in full screen
};

static_assert(offsetof(ModemSettingsBlock, dial) == 0);
static_assert(offsetof(ModemSettingsBlock, entry_name) == 334);
static_assert(offsetof(ModemSettingsBlock, entry_name) + sizeof(NameText) == 344);
static_assert(offsetof(ModemSettingsBlock, entry_login) == 374);
static_assert(offsetof(ModemSettingsBlock, entry_login) + sizeof(LoginText) == 502);
static_assert(offsetof(ModemSettingsBlock, entry_parity) == 886);
static_assert(offsetof(ModemSettingsBlock, entry_parity) + 1 == 887);
static_assert(offsetof(ModemSettingsBlock, entry_baud) == 890);
static_assert(offsetof(ModemSettingsBlock, entry_baud) + 1 == 891);
static_assert(offsetof(ModemSettingsBlock, redial_interval) == 894);
static_assert(offsetof(ModemSettingsBlock, entry_screen) == 896);
static_assert(offsetof(ModemSettingsBlock, entry_screen) + 2 == 898);
static_assert(offsetof(ModemSettingsBlock, entry_terminal) == 904);
static_assert(offsetof(ModemSettingsBlock, entry_terminal) + 2 == 906);
static_assert(offsetof(ModemSettingsBlock, menus_off) == 912);
static_assert(offsetof(ModemSettingsBlock, menus_off) + 3 * 2 == 918);
static_assert(sizeof(ModemSettingsBlock) == 920);
static_assert(alignof(ModemSettingsBlock) == 1);

}  // namespace settings
