#pragma once
// The speed codes in the order the communications setup cycles through them,
// with the names it shows.
#include <array>
#include <string_view>

#include "pc/le_types.h"

namespace modem {

struct SpeedTableEntry {
  pc::u8 code;  // bits 7-5 of the BIOS serial parameter byte, or FFh
  std::string_view name;
};

// AUTO is not a speed: the dialer opens the port at 300 baud and takes the
// speed from the modem's connect result.
inline constexpr pc::u8 kSpeedAuto = 0xFF;
inline constexpr pc::u8 kSpeed300 = 0x40;

inline constexpr std::array<SpeedTableEntry, 9> speed_table{{
    {0x00, " 110"},
    {0x20, " 150"},
    {0x40, " 300"},
    {0x60, " 600"},
    {0x80, "1200"},
    {0xA0, "2400"},
    {0xC0, "4800"},
    {0xE0, "9600"},
    {kSpeedAuto, "AUTO"},
}};

}  // namespace modem
