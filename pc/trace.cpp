/*
 * Turns a list of area names into a bit set and writes time-stamped lines for the areas switched
 * on. Successive equal lines collapse into a count, held in state that write and flush share. A
 * repeat still open at the end shows only if the caller calls flush.
 */
#include "pc/trace.h"

#include <cstdio>

namespace pc {

namespace {

struct AreaName {
  TraceArea area;
  std::string_view name;
};
constexpr AreaName kAreas[] = {{TraceArea::serial, "serial"},
                               {TraceArea::bios, "bios"},
                               {TraceArea::dos, "dos"},
                               {TraceArea::modem, "modem"}};

std::string_view name_of(TraceArea area) {
  for (const AreaName& a : kAreas)
    if (a.area == area) return a.name;
  return "?";
}

}  // namespace

std::string Trace::area_names() {
  std::string out;
  for (const AreaName& a : kAreas) out += (out.empty() ? "" : ",") + std::string(a.name);
  return out;
}

std::optional<std::uint8_t> Trace::parse(std::string_view names, std::string* error) {
  std::uint8_t areas = 0;
  // Empty names are skipped, so "serial,,dos" gives 1 | 4 = 5 and an empty list gives 0.
  while (!names.empty()) {
    const std::size_t comma = names.find(',');
    const std::string_view name = names.substr(0, comma);
    names = comma == std::string_view::npos ? std::string_view() : names.substr(comma + 1);
    if (name.empty()) continue;
    if (name == "all") {
      for (const AreaName& a : kAreas) areas |= static_cast<std::uint8_t>(a.area);
      continue;
    }
    bool known = false;
    for (const AreaName& a : kAreas)
      if (a.name == name) {
        areas |= static_cast<std::uint8_t>(a.area);
        known = true;
      }
    if (!known) {
      *error =
          "no trace area '" + std::string(name) + "' (the areas: " + area_names() + ", or all)";
      return std::nullopt;
    }
  }
  return areas;
}

void Trace::enable(std::uint8_t areas, std::function<void(const std::string&)> sink) {
  // With an empty sink no area is on, so write returns before it could call it. The test must
  // precede the move.
  areas_ = sink ? areas : 0;
  sink_ = std::move(sink);
}

void Trace::write(TraceArea area, Nanos now, std::string_view text) {
  if (!on(area)) return;
  std::string line = std::string(name_of(area)) + " " + std::string(text);
  // Compared without the time stamp, or polls at different times would never match. A line sent
  // three times is written once and leaves repeats_ at 2.
  if (line == last_) {
    ++repeats_;
    return;
  }
  // The count must come out before the new line, since it refers to the line above.
  flush();
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%12.6f ", static_cast<double>(now) / kSecond);
  sink_(stamp + line + "\n");
  last_ = std::move(line);
}

void Trace::flush() {
  if (repeats_ == 0) return;
  sink_("             (" + std::to_string(repeats_) + " more of the line above)\n");
  repeats_ = 0;
}

}  // namespace pc
