#include "settings/initial_blocks.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "settings/line_codes.h"

namespace settings {
namespace {

struct DialStart {
  std::uint16_t comm_port;
  std::string_view pbx_prefix;
  std::uint16_t ld_delay;
  std::uint16_t pbx_delay;
};

struct ModemStart {
  std::array<u8, kEntryCount> baud;
  std::array<std::uint16_t, kEntryCount> screen;
};

constexpr std::string_view kTouchToneDial = "AT DT";
constexpr std::uint16_t kRedialIntervalSeconds = 30;

constexpr DialStart kModemImageDial{1, "", 15, 1};
constexpr DialStart kVoiceImageDial{1, "", 15, 1};
// Both configurators start a file without general lines as DWVSETUP's first
// run: COM1, no PBX prefix.
constexpr DialStart kModemcfgDial{1, "", 0, 0};
constexpr DialStart kVoicecfgDial{1, "", 0, 0};

// Entry 0 starts at speed code 0x40, 300 baud in kSpeedCodes, and in full screen; the presets take
// their speed from the connect result.
constexpr ModemStart kModemImageTerminal{{0x40, kSpeedCodeAuto, kSpeedCodeAuto, kSpeedCodeAuto},
                                         {1, 0, 0, 0}};
constexpr ModemStart kModemcfgTerminal{{0x40, 0x40, 0x40, 0x40}, {0, 0, 0, 0}};

DialSettings make_dial(const DialStart& start) {
  // Fields not set below keep the value-initialised state from these braces.
  DialSettings dial{};
  dial.comm_port = start.comm_port;
  dial.pbx_prefix.assign(start.pbx_prefix);
  dial.dial_command.assign(kTouchToneDial);
  dial.ld_delay = start.ld_delay;
  dial.pbx_delay = start.pbx_delay;
  return dial;
}

ModemSettingsBlock make_modem(const DialStart& dial, const ModemStart& terminal) {
  ModemSettingsBlock block{};
  block.dial = make_dial(dial);
  block.entry_parity.fill(kLineCodeNoParity);
  block.entry_baud = terminal.baud;
  block.redial_interval = kRedialIntervalSeconds;
  for (int entry = 0; entry < kEntryCount; ++entry) {
    block.entry_screen[entry] = terminal.screen[entry];
  }
  return block;
}

}  // namespace

ModemSettingsBlock modem_image_block() { return make_modem(kModemImageDial, kModemImageTerminal); }

VoiceSettingsBlock voice_image_block() { return VoiceSettingsBlock{make_dial(kVoiceImageDial)}; }

ModemSettingsBlock modemcfg_start_block() { return make_modem(kModemcfgDial, kModemcfgTerminal); }

VoiceSettingsBlock voicecfg_start_block() { return VoiceSettingsBlock{make_dial(kVoicecfgDial)}; }

}  // namespace settings
