/*
 * Maps each line of config.dwv to a field of SetupAnswers in both directions. Constant row tables
 * pair a key with one captureless lambda that formats the field and one that stores it, and
 * config_lines expands them per preset into a flat list. The writer formats that list through
 * format_config_line; the reader searches it for a key and calls the row's store. List order is
 * file order, so moving a row changes the file written.
 */
#include "setup/config_lines.h"

#include <array>

#include "setup/config_file.h"
#include "setup/number_format.h"
#include "setup/number_reader.h"

namespace setup {
namespace {

using Format = std::string (*)(const SetupAnswers&, int);
using Store = void (*)(SetupAnswers&, int, std::string_view);

// A row of the file; in a preset row's key "#" stands for the preset digit.
struct LineTemplate {
  // Each key ends with its only colon, so no key is the beginning of another: "PBX :" cannot match
  // a "PBX DELAY :" line. The reader's prefix search relies on this.
  std::string_view key;
  Format format;
  Store store;
};

// The leading blank fills column 23, the sign position, so the value begins at column 24, where
// the reader picks it up.
std::string text(std::string_view value) { return " " + std::string(value); }
std::string digit(float value) { return " " + format_digit_field(value); }
std::string first_character(std::string_view value) {
  // The test for empty comes first because front() on an empty view is undefined.
  return value.empty() ? std::string() : std::string(1, value.front());
}

// Presets count from 1 and the array from 0, so preset 3 is element 2. Rows with preset 0 must not
// call this, as the index would be -1.
VoicePresetAnswers& voice(SetupAnswers& a, int preset) { return a.voice_presets[preset - 1]; }
const VoicePresetAnswers& voice(const SetupAnswers& a, int preset) {
  return a.voice_presets[preset - 1];
}
ModemPresetAnswers& modem(SetupAnswers& a, int preset) { return a.modem_presets[preset - 1]; }
const ModemPresetAnswers& modem(const SetupAnswers& a, int preset) {
  return a.modem_presets[preset - 1];
}

// Any type other than 0 or 1 is written as VT100.
std::string_view terminal_name(float type) {
  if (type == 0) return "DUMB";
  if (type == 1) return "VT52";
  return "VT100";
}

struct TerminalWord {
  std::string_view word;
  float type;
};
constexpr std::array<TerminalWord, 3> kTerminalWords{{{"DUMB", 0}, {"VT52", 1}, {"VT100", 2}}};

// Matches by prefix, so text after the word is ignored: "VT100 " still gives 2. Case matters, and
// an unknown or empty value leaves terminal_type as it was.
void store_terminal(SetupAnswers& a, std::string_view value) {
  for (const TerminalWord& t : kTerminalWords) {
    if (value.starts_with(t.word)) {
      a.terminal_type = t.type;
      return;
    }
  }
}

// These rows ignore the preset argument, which is 0 for them. Text values are taken exactly as
// they stand from column 24 to the end of the line, except touch tone, which keeps one character.
constexpr std::array<LineTemplate, 10> kGeneralLines{{
    {"COMM PORT :", [](const SetupAnswers& a, int) { return digit(a.comm_port); },
     [](SetupAnswers& a, int, std::string_view v) { a.comm_port = read_number(v); }},
    {"MODEM TYPE :", [](const SetupAnswers& a, int) { return text(a.modem_type); },
     [](SetupAnswers& a, int, std::string_view v) { a.modem_type = v; }},
    {"TOUCH TONE :", [](const SetupAnswers& a, int) { return text(a.touch_tone); },
     [](SetupAnswers& a, int, std::string_view v) { a.touch_tone = first_character(v); }},
    {"PBX :", [](const SetupAnswers& a, int) { return text(a.pbx_prefix); },
     [](SetupAnswers& a, int, std::string_view v) { a.pbx_prefix = v; }},
    {"ACCESS :", [](const SetupAnswers& a, int) { return text(a.access_code); },
     [](SetupAnswers& a, int, std::string_view v) { a.access_code = v; }},
    {"USER :", [](const SetupAnswers& a, int) { return text(a.user_code); },
     [](SetupAnswers& a, int, std::string_view v) { a.user_code = v; }},
    {"PBX DELAY :", [](const SetupAnswers& a, int) { return digit(a.pbx_delay); },
     [](SetupAnswers& a, int, std::string_view v) { a.pbx_delay = read_number(v); }},
    {"LD DELAY :", [](const SetupAnswers& a, int) { return format_free_number(a.ld_delay); },
     [](SetupAnswers& a, int, std::string_view v) { a.ld_delay = read_number(v); }},
    {"FOREGROUND :", [](const SetupAnswers& a, int) { return format_free_number(a.foreground); },
     [](SetupAnswers& a, int, std::string_view v) { a.foreground = read_number(v); }},
    {"BACKGROUND :", [](const SetupAnswers& a, int) { return format_free_number(a.background); },
     [](SetupAnswers& a, int, std::string_view v) { a.background = read_number(v); }},
}};

constexpr std::array<LineTemplate, 3> kVoicePresetLines{{
    {"PHONE# :", [](const SetupAnswers& a, int p) { return text(voice(a, p).number); },
     [](SetupAnswers& a, int p, std::string_view v) { voice(a, p).number = v; }},
    {"PHONE# LD :", [](const SetupAnswers& a, int p) { return text(voice(a, p).use_ld); },
     [](SetupAnswers& a, int p, std::string_view v) { voice(a, p).use_ld = v; }},
    {"PHONE# PBX :", [](const SetupAnswers& a, int p) { return text(voice(a, p).use_pbx); },
     [](SetupAnswers& a, int p, std::string_view v) { voice(a, p).use_pbx = v; }},
}};

constexpr std::array<LineTemplate, 3> kModemHeadLines{{
    {"CYCLE :", [](const SetupAnswers& a, int) { return format_cycle_number(a.redial_interval); },
     [](SetupAnswers& a, int, std::string_view v) { a.redial_interval = read_number(v); }},
    {"SCREEN :",
     [](const SetupAnswers& a, int) { return text(a.screen_mode != 0 ? "FULL" : "MINI"); },
     [](SetupAnswers& a, int, std::string_view v) {
       // Only a capital F at the start selects full screen; any other value, an empty one
       // included, means MINI. The formatter tests for nonzero, so -1 is written back as "FULL".
       a.screen_mode = v.starts_with('F') ? -1.0f : 0.0f;
     }},
    {"TERMINAL :", [](const SetupAnswers& a, int) { return text(terminal_name(a.terminal_type)); },
     [](SetupAnswers& a, int, std::string_view v) { store_terminal(a, v); }},
}};

// Unlike the general SCREEN and TERMINAL rows, the preset rows take their values as plain text, so
// no word list restricts what is stored.
constexpr std::array<LineTemplate, 9> kModemPresetLines{{
    {"MODEM# NAME :", [](const SetupAnswers& a, int p) { return text(modem(a, p).service_name); },
     [](SetupAnswers& a, int p, std::string_view v) { modem(a, p).service_name = v; }},
    {"MODEM# :", [](const SetupAnswers& a, int p) { return text(modem(a, p).number); },
     [](SetupAnswers& a, int p, std::string_view v) { modem(a, p).number = v; }},
    {"MODEM# LD :", [](const SetupAnswers& a, int p) { return text(modem(a, p).use_ld); },
     [](SetupAnswers& a, int p, std::string_view v) { modem(a, p).use_ld = v; }},
    {"MODEM# PBX :", [](const SetupAnswers& a, int p) { return text(modem(a, p).use_pbx); },
     [](SetupAnswers& a, int p, std::string_view v) { modem(a, p).use_pbx = v; }},
    {"MODEM# BAUD :", [](const SetupAnswers& a, int p) { return text(modem(a, p).baud); },
     [](SetupAnswers& a, int p, std::string_view v) { modem(a, p).baud = v; }},
    {"MODEM# PARITY :", [](const SetupAnswers& a, int p) { return text(modem(a, p).parity); },
     [](SetupAnswers& a, int p, std::string_view v) { modem(a, p).parity = v; }},
    {"MODEM# LOGIN :", [](const SetupAnswers& a, int p) { return text(modem(a, p).login); },
     [](SetupAnswers& a, int p, std::string_view v) { modem(a, p).login = v; }},
    {"MODEM# SCREEN :", [](const SetupAnswers& a, int p) { return text(modem(a, p).screen); },
     [](SetupAnswers& a, int p, std::string_view v) { modem(a, p).screen = v; }},
    {"MODEM# TERMINAL :", [](const SetupAnswers& a, int p) { return text(modem(a, p).terminal); },
     [](SetupAnswers& a, int p, std::string_view v) { modem(a, p).terminal = v; }},
}};

// Replaces the first "#", if there is one: "PHONE# LD :" with preset 2 becomes "PHONE2 LD :". Only
// one character is written, so the preset must lie within 0 to 9.
std::string expand_key(std::string_view key, int preset) {
  std::string result(key);
  if (std::size_t hash = result.find('#'); hash != std::string::npos) {
    result[hash] = static_cast<char>('0' + preset);
  }
  return result;
}

template <std::size_t N>
void add(std::vector<ConfigLine>& lines, const std::array<LineTemplate, N>& rows, ConfigBlock block,
         int preset) {
  for (const LineTemplate& row : rows) {
    lines.push_back({expand_key(row.key, preset), block, preset, row.format, row.store});
  }
}

// Keys are padded to the column before the sign position.
constexpr std::size_t kKeyWidth = kValueColumn - 1;

}  // namespace

// With three presets the list has 10 general rows, 3 x 3 voice rows, 3 modem head rows and 3 x 9
// modem preset rows: 10 + 9 + 3 + 27 = 49.
std::vector<ConfigLine> config_lines() {
  std::vector<ConfigLine> lines;
  add(lines, kGeneralLines, ConfigBlock::general, 0);
  for (int preset = 1; preset <= kPresetCount; ++preset) {
    add(lines, kVoicePresetLines, ConfigBlock::voice, preset);
  }
  add(lines, kModemHeadLines, ConfigBlock::modem, 0);
  for (int preset = 1; preset <= kPresetCount; ++preset) {
    add(lines, kModemPresetLines, ConfigBlock::modem, preset);
  }
  return lines;
}

std::string format_config_line(const ConfigLine& line, const SetupAnswers& answers) {
  std::string result = line.key;
  // resize pads a short key but would cut one longer than 22 characters; the longest, "MODEM1
  // TERMINAL :", has 17. For PBX prefix 9, "PBX :" gets 17 blanks, and " 9" then puts the digit in
  // column 24.
  result.resize(kKeyWidth, ' ');
  return result + line.format(answers, line.preset);
}

}  // namespace setup
