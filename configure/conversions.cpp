#include "configure/conversions.h"

#include <array>

#include "settings/line_codes.h"

namespace configure {
namespace {

// The exact value takes another digit only while it is below this limit, so it stays under ten
// times the limit and cannot overflow 64 bits, however many digits follow.
constexpr std::int64_t kExactLimit = 1'000'000'000;

struct LineLetter {
  char letter;
  pc::u8 code;
};
constexpr std::array<LineLetter, 3> kLineLetters{{
    {'E', settings::kLineCodeEvenParity},
    {'N', settings::kLineCodeNoParity},
    {'O', settings::kLineCodeOddParity},
}};

struct ScreenWord {
  std::string_view word;
  std::uint16_t mode;
};
constexpr std::array<ScreenWord, 2> kScreenWords{{{"FULL", 1}, {"MINI", 0}}};

struct TerminalWord {
  std::string_view word;
  TerminalSetting setting;
};
constexpr std::array<TerminalWord, 4> kTerminalWords{{
    {"DUMB", {settings::kTerminalDumb, 0}},
    {"VT52", {settings::kTerminalVt52, 1}},
    {"VT100", {settings::kTerminalVt100, 1}},
    {"ANSI", {settings::kTerminalAnsi, 1}},
}};

bool starts_with_yes(std::string_view value) { return value.starts_with('Y'); }

}  // namespace

std::optional<ConfigInteger> read_config_integer(std::string_view value) {
  std::size_t pos = 0;
  while (pos < value.size() && (value[pos] == ' ' || value[pos] == '\t')) ++pos;
  bool negative = false;
  if (pos < value.size() && (value[pos] == '+' || value[pos] == '-')) {
    negative = value[pos] == '-';
    ++pos;
  }
  if (pos >= value.size() || value[pos] < '0' || value[pos] > '9') return std::nullopt;
  std::uint16_t bits = 0;
  std::int64_t exact = 0;
  for (; pos < value.size() && value[pos] >= '0' && value[pos] <= '9'; ++pos) {
    int digit = value[pos] - '0';
    // Both results are built side by side: "65537" leaves 1 in bits but 65537 in exact.
    bits = static_cast<std::uint16_t>(bits * 10 + digit);
    if (exact < kExactLimit) exact = exact * 10 + digit;
  }
  if (negative) {
    // Negation wraps as two's complement: "-1" gives FFFFh in bits and -1 in exact.
    bits = static_cast<std::uint16_t>(0u - bits);
    exact = -exact;
  }
  return ConfigInteger{bits, exact};
}

void convert_number(pc::le16& field, std::string_view value) {
  if (auto number = read_config_integer(value)) field = number->bits;
}

std::string_view convert_touch_tone(std::string_view value) {
  return starts_with_yes(value) ? "AT DT" : "AT DP";
}

pc::u8 convert_flag(std::string_view value) { return starts_with_yes(value) ? 1 : 0; }

pc::u8 convert_speed(std::string_view value) {
  if (auto number = read_config_integer(value)) {
    for (const settings::SpeedCode& speed : settings::kSpeedCodes) {
      // The exact value is compared, not the 16-bit one: 67936 would wrap to 2400 and pass for
      // that speed.
      if (number->value == speed.baud) return speed.code;
    }
  }
  return settings::kSpeedCodeAuto;
}

// Any other letter is stored as N: line code 00h (5 data bits) would garble
// every byte while the screens show "None".
pc::u8 convert_line_letter(std::string_view value) {
  for (const LineLetter& row : kLineLetters) {
    if (value.starts_with(row.letter)) return row.code;
  }
  return settings::kLineCodeNoParity;
}

std::optional<std::uint16_t> convert_screen_word(std::string_view value) {
  for (const ScreenWord& row : kScreenWords) {
    // The whole value must match, so "FULL" followed by a blank is not recognised.
    if (value == row.word) return row.mode;
  }
  return std::nullopt;
}

std::optional<TerminalSetting> convert_terminal_word(std::string_view value) {
  for (const TerminalWord& row : kTerminalWords) {
    if (value == row.word) return row.setting;
  }
  return std::nullopt;
}

}  // namespace configure
