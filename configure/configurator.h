#pragma once
// The main procedures of modemcfg and voicecfg: read config.dwv, build the
// program's settings block, find its signature in the executable and write the
// block behind it, then print one message line.
//
// A failed write puts the block's old bytes back and reports the failure
// instead of "setup complete". A config.dwv in which not one of the
// program's keys stands is reported and changes nothing.
#include <string_view>

#include "configure/configurator_io.h"

namespace configure {

struct ConfiguratorMessages {
  std::string_view config_missing;
  std::string_view executable_missing;
  std::string_view signature_missing;
  std::string_view no_settings;
  std::string_view write_failed;
  std::string_view complete;
};

inline constexpr ConfiguratorMessages kModemcfgMessages{
    .config_missing = "config.dwv not found",
    .executable_missing = "ktmodem.exe not found",
    .signature_missing = "error in ktmodem.exe file",
    .no_settings = "config.dwv holds no settings: ktmodem.exe not changed",
    .write_failed = "error writing ktmodem.exe file",
    .complete = "KTMODEM setup complete",
};

inline constexpr ConfiguratorMessages kVoicecfgMessages{
    .config_missing = "SETUP ABORTED: config.dwv not found",
    .executable_missing = "SETUP ABORTED: ktvoice.exe not found",
    .signature_missing = "SETUP ABORTED: signature not found.",
    .no_settings = "config.dwv holds no settings: ktvoice.exe not changed",
    .write_failed = "SETUP ABORTED: ktvoice.exe not written.",
    .complete = "KTVOICE setup complete",
};

inline constexpr std::string_view kModemExecutable = "ktmodem.exe";
inline constexpr std::string_view kVoiceExecutable = "ktvoice.exe";

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1;

// Both return the exit status: 0 after "setup complete", 1 after a failure message.
int run_modemcfg(ConfiguratorIo& io);
int run_voicecfg(ConfiguratorIo& io);

}  // namespace configure
