#pragma once
// What the machine tells of itself as it runs, by area, for a user who wants
// to see the bytes and calls behind a session (DWPC_TRACE=serial,dos,...).
// Off, every hook costs one test of a bit.
//
//   serial  the UARTs' registers as the programs read and write them, and the
//           bytes and lamps on the line
//   bios    INT 14h and INT 16h calls with their registers in and out
//   dos     INT 21h calls with their registers in and out
//   modem   the Hayes modem's command lines, results and calls
//
// A line repeated at once (a program polling) is written once, with a count
// of its repeats before the next different line.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "pc/clock.h"

namespace pc {

enum class TraceArea : std::uint8_t { serial = 1, bios = 2, dos = 4, modem = 8 };

class Trace {
 public:
  // "serial,dos" or "all" as a set of areas; nullopt and *error for a name
  // that is none of them.
  static std::optional<std::uint8_t> parse(std::string_view names, std::string* error);
  static std::string area_names();

  // Every line goes to `sink`, ended by '\n'.
  void enable(std::uint8_t areas, std::function<void(const std::string&)> sink);
  bool on(TraceArea area) const { return (areas_ & static_cast<std::uint8_t>(area)) != 0; }
  void write(TraceArea area, Nanos now, std::string_view text);
  // Writes out the count of a repeat still open.
  void flush();

 private:
  std::uint8_t areas_ = 0;
  std::function<void(const std::string&)> sink_;
  std::string last_;
  std::uint64_t repeats_ = 0;
};

}  // namespace pc
