#pragma once
// Every answer of the setup dialogue, as DWVSETUP holds it for one run.
// Texts are byte strings; numbers are single precision as the dialogue reads them.
#include <array>
#include <string>

namespace setup {

inline constexpr int kPresetCount = 3;

struct VoicePresetAnswers {
  std::string number;
  std::string use_ld;   // "Y" / "N"
  std::string use_pbx;  // "Y" / "N"
};

struct ModemPresetAnswers {
  std::string service_name;
  std::string number;
  std::string use_ld;    // "Y" / "N"
  std::string use_pbx;   // "Y" / "N"
  std::string baud;      // "300", "1200", "2400" or "AUTO"
  std::string parity;    // "E", "O" or "N"
  std::string login;     // auto-login script
  std::string screen;    // "FULL" or "MINI"
  std::string terminal;  // "DUMB", "VT52" or "VT100"
};

struct SetupAnswers {
  float comm_port = 1;  // 1 = COM1, 2 = COM2
  std::string modem_type = "HAYES";
  std::string touch_tone = "Y";  // "Y" touch tone, "N" pulse
  std::string pbx_prefix;        // empty = no PBX
  std::string access_code;       // empty = no long-distance service
  std::string user_code;
  float pbx_delay = 1;
  float ld_delay = 15;
  float foreground = 7;
  float background = 0;
  std::array<VoicePresetAnswers, kPresetCount> voice_presets{};  // presets 1, 2, 3
  float redial_interval = 30;
  float screen_mode = 0;    // 0 = mini window, anything else full screen
  float terminal_type = 0;  // 0 DUMB, 1 VT52, 2 VT100
  std::array<ModemPresetAnswers, kPresetCount> modem_presets{};  // presets 1, 2, 3
};

}  // namespace setup
