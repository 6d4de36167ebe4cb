#pragma once
// Conversions of config.dwv values into settings-block fields.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "pc/le_types.h"

namespace configure {

// Leading blanks, an optional sign and decimal digits. `bits` wraps to 16 bits
// as the field stores it; `value` is exact up to a limit far past any speed.
struct ConfigInteger {
  std::uint16_t bits;
  std::int64_t value;
};
std::optional<ConfigInteger> read_config_integer(std::string_view value);

// Leaves the field as it is when the value does not begin with a number.
void convert_number(pc::le16& field, std::string_view value);

// "AT DT" when the value starts with "Y", else "AT DP".
std::string_view convert_touch_tone(std::string_view value);

pc::u8 convert_flag(std::string_view value);         // "Y..." = 1, else 0
pc::u8 convert_speed(std::string_view value);        // speed code, FFh unless a known speed
pc::u8 convert_line_letter(std::string_view value);  // E, N, O; anything else as N

// "FULL" = 1, "MINI" = 0; other words leave the screen mode as it is.
std::optional<std::uint16_t> convert_screen_word(std::string_view value);

struct TerminalSetting {
  std::uint16_t terminal_type;
  std::uint16_t menus_off;
};
// "DUMB", "VT52", "VT100", "ANSI"; other words leave terminal type and menu line as they are.
std::optional<TerminalSetting> convert_terminal_word(std::string_view value);

// The value up to any zero byte, cut to `limit` characters and to what the field holds.
template <std::size_t N>
void convert_text(pc::TextField<N>& field, std::string_view value, std::size_t limit = N - 1) {
  value = value.substr(0, value.find('\0'));
  field.assign(value.substr(0, limit));
}

}  // namespace configure
