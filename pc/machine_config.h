#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "pc/clock.h"

namespace pc {

enum class VideoAdapter { mda, cga, ega };

struct DosVersion {
  int major = 3;
  int minor = 30;
  bool operator==(const DosVersion&) const = default;
};

// A date and time of day, as a clock card holds them.
struct CalendarTime {
  std::uint16_t year = 1980;
  std::uint8_t month = 1, day = 1;
  std::uint8_t hour = 0, minute = 0, second = 0;
};

struct MachineConfig {
  Clock::Kind clock = Clock::Kind::virtual_time;
  VideoAdapter video = VideoAdapter::cga;
  DosVersion dos = {3, 30};
  // ROM BIOS date as stored at F000:FFF5, "MM/DD/YY".
  std::string rom_date = "01/10/86";
  // When the PC starts, as one with a clock card reads it at boot into DOS's
  // date and the BIOS tick count; none: 1 January 1980 at midnight, as a PC
  // without one.
  std::optional<CalendarTime> start_time;
  // Host folder of drive C: (and of A:/B: when set).
  std::filesystem::path drive_c;
  std::filesystem::path drive_a;
  std::filesystem::path drive_b;
  // Where INT 05h (print screen) appends the screen text.
  std::filesystem::path print_file;
  // The print file is not made larger than this.
  std::uint64_t print_limit_bytes = 1024 * 1024;
  // Emulated time one instruction boundary stands for.
  Nanos boundary_quantum = 2 * kMicrosecond;
};

}  // namespace pc
