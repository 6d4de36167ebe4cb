#pragma once
// The 334-byte dialing part shared by both settings blocks.
//
// Per-entry settings are arrays indexed by entry number: element 0 is the free
// entry (`new_number`, `new_number_ld`, `new_number_pbx`), elements 1 to 3 are
// the presets (`preset_number`, `preset_ld`, `preset_pbx`).
#include <array>
#include <cstddef>

#include "pc/le_types.h"

namespace settings {

using pc::le16;
using pc::TextField;
using pc::u8;

inline constexpr int kEntryCount = 4;
inline constexpr int kNewNumberEntry = 0;
inline constexpr std::size_t kDialTextSize = 40;

using DialText = TextField<kDialTextSize>;

struct DialSettings {
  DialText access_code;  // empty = no long-distance service
  le16 comm_port;        // 1 = COM1, anything else COM2
  DialText user_code;
  DialText pbx_prefix;                             // empty = no PBX
  DialText dial_command;                           // "AT DT" or "AT DP"
  std::array<u8, kEntryCount> entry_ld;            // `new_number_ld`, `preset_ld`
  std::array<u8, kEntryCount> entry_pbx;           // `new_number_pbx`, `preset_pbx`
  le16 ld_delay;                                   // seconds
  le16 pbx_delay;                                  // "," pauses after the PBX prefix
  std::array<DialText, kEntryCount> entry_number;  // `new_number`, `preset_number`
};

static_assert(offsetof(DialSettings, access_code) == 0);
static_assert(offsetof(DialSettings, comm_port) == 40);
static_assert(offsetof(DialSettings, user_code) == 42);
static_assert(offsetof(DialSettings, pbx_prefix) == 82);
static_assert(offsetof(DialSettings, dial_command) == 122);
static_assert(offsetof(DialSettings, entry_ld) == 162);
static_assert(offsetof(DialSettings, entry_ld) + 1 == 163);  // `preset_ld`
static_assert(offsetof(DialSettings, entry_pbx) == 166);
static_assert(offsetof(DialSettings, entry_pbx) + 1 == 167);  // `preset_pbx`
static_assert(offsetof(DialSettings, ld_delay) == 170);
static_assert(offsetof(DialSettings, pbx_delay) == 172);
static_assert(offsetof(DialSettings, entry_number) == 174);
static_assert(offsetof(DialSettings, entry_number) + sizeof(DialText) == 214);  // `preset_number`
static_assert(sizeof(DialSettings) == 334);
static_assert(alignof(DialSettings) == 1);

}  // namespace settings
