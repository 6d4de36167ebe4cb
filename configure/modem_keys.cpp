#include "configure/block_config.h"
#include "configure/conversions.h"
#include "configure/dial_keys.h"
#include "configure/key_table.h"
#include "settings/initial_blocks.h"

namespace configure {
namespace {

using settings::ModemSettingsBlock;

// Limits handed to convert_text; the number row passes none and so takes that function's default.
constexpr std::size_t kNameLimit = 9;
constexpr std::size_t kLoginLimit = 127;

// A word that does not convert leaves the entry as the start block or an earlier line set it, yet
// the line still counts as a key found.
void set_screen(ModemSettingsBlock& b, int entry, std::string_view v) {
  if (auto mode = convert_screen_word(v)) b.entry_screen[entry] = *mode;
}

void set_terminal(ModemSettingsBlock& b, int entry, std::string_view v) {
  // One word sets two fields, the terminal type and whether the menus are off, so they change
  // together or not at all.
  if (auto terminal = convert_terminal_word(v)) {
    b.entry_terminal[entry] = terminal->terminal_type;
    b.menus_off[entry] = terminal->menus_off;
  }
}

// The general keys write to this entry of the arrays, the preset keys to entries 1 to 3.
constexpr int kFree = settings::kNewNumberEntry;

constexpr std::array<KeyRow<ModemSettingsBlock>, 6> kGeneralKeys{{
    {"CYCLE", ":",
     [](ModemSettingsBlock& b, std::string_view v) { convert_number(b.redial_interval, v); }},
    {"SCREEN", ":", [](ModemSettingsBlock& b, std::string_view v) { set_screen(b, kFree, v); }},
    {"TERMINAL", ":", [](ModemSettingsBlock& b, std::string_view v) { set_terminal(b, kFree, v); }},
    {"BAUD", ":",
     [](ModemSettingsBlock& b, std::string_view v) { b.entry_baud[kFree] = convert_speed(v); }},
    {"PARITY", ":",
     [](ModemSettingsBlock& b, std::string_view v) {
       b.entry_parity[kFree] = convert_line_letter(v);
     }},
    {"LOGIN", ":",
     [](ModemSettingsBlock& b, std::string_view v) {
       convert_text(b.entry_login[kFree], v, kLoginLimit);
     }},
}};

// The position gives the entry: MODEM2 is at index 1, and apply_preset_key passes 1 + 1 = 2 to the
// row.
constexpr std::array<std::string_view, 3> kModemWords{"MODEM1", "MODEM2", "MODEM3"};

constexpr std::array<PresetKeyRow<ModemSettingsBlock>, 9> kPresetKeys{{
    {":", [](ModemSettingsBlock& b, int n,
             std::string_view v) { convert_text(b.dial.entry_number[n], v); }},
    {"NAME", [](ModemSettingsBlock& b, int n,
                std::string_view v) { convert_text(b.entry_name[n], v, kNameLimit); }},
    {"PBX", [](ModemSettingsBlock& b, int n,
               std::string_view v) { b.dial.entry_pbx[n] = convert_flag(v); }},
    {"LD", [](ModemSettingsBlock& b, int n,
              std::string_view v) { b.dial.entry_ld[n] = convert_flag(v); }},
    {"BAUD",
     [](ModemSettingsBlock& b, int n, std::string_view v) { b.entry_baud[n] = convert_speed(v); }},
    {"PARITY", [](ModemSettingsBlock& b, int n,
                  std::string_view v) { b.entry_parity[n] = convert_line_letter(v); }},
    {"LOGIN", [](ModemSettingsBlock& b, int n,
                 std::string_view v) { convert_text(b.entry_login[n], v, kLoginLimit); }},
    {"SCREEN", [](ModemSettingsBlock& b, int n, std::string_view v) { set_screen(b, n, v); }},
    {"TERMINAL", [](ModemSettingsBlock& b, int n, std::string_view v) { set_terminal(b, n, v); }},
}};

}  // namespace

bool apply_modemcfg_line(ModemSettingsBlock& block, std::string_view line) {
  ConfigLineFields fields = split_config_line(line);
  if (!fields.has_key) return false;
  // A key that the dial table takes never reaches the tables here. A line with MODEM2 and BAUD
  // matches no general row, as none starts with MODEM2, and ends in the preset lookup.
  if (apply_dial_key(block.dial, fields)) return true;
  if (apply_key<ModemSettingsBlock>(kGeneralKeys, block, fields)) return true;
  return apply_preset_key<ModemSettingsBlock>(kModemWords, kPresetKeys, block, fields);
}

std::size_t apply_modemcfg_config(ModemSettingsBlock& block, std::string_view file) {
  return apply_config_lines(block, file, kModemcfgLongestLine, &apply_modemcfg_line);
}

ModemSettingsBlock modemcfg_block(std::string_view file, std::size_t* keys_found) {
  ModemSettingsBlock block = settings::modemcfg_start_block();
  const std::size_t keys = apply_modemcfg_config(block, file);
  if (keys_found) *keys_found = keys;
  return block;
}

}  // namespace configure
