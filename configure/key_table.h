#pragma once
// Key tables of the configurators: a line's two words select a row, whose
// function converts the value into the working copy.
#include <array>
#include <span>
#include <string_view>

#include "configure/config_text.h"

namespace configure {

template <typename Target>
struct KeyRow {
  std::string_view first;
  std::string_view second;
  void (*apply)(Target&, std::string_view value);
};

// Rows for the presets; the first word names the preset ("MODEM2" = entry 2).
template <typename Target>
struct PresetKeyRow {
  std::string_view second;
  void (*apply)(Target&, int entry, std::string_view value);
};

template <typename Target>
bool apply_key(std::span<const KeyRow<Target>> rows, Target& target,
               const ConfigLineFields& fields) {
  for (const KeyRow<Target>& row : rows) {
    if (fields.first == row.first && fields.second == row.second) {
      row.apply(target, fields.value);
      return true;
    }
  }
  return false;
}

template <typename Target>
bool apply_preset_key(std::span<const std::string_view> preset_words,
                      std::span<const PresetKeyRow<Target>> rows, Target& target,
                      const ConfigLineFields& fields) {
  for (std::size_t n = 0; n < preset_words.size(); ++n) {
    if (fields.first != preset_words[n]) continue;
    for (const PresetKeyRow<Target>& row : rows) {
      if (fields.second == row.second) {
        row.apply(target, static_cast<int>(n) + 1, fields.value);
        return true;
      }
    }
  }
  return false;
}

// Applies each line of `file` (lines of at most `longest_line` characters) to
// `target` with `apply_line`; the number of lines that held a key.
template <typename Target>
std::size_t apply_config_lines(Target& target, std::string_view file, std::size_t longest_line,
                               bool (*apply_line)(Target&, std::string_view)) {
  std::size_t keys = 0;
  for (std::string_view part : config_line_parts(file, longest_line)) {
    if (apply_line(target, part)) ++keys;
  }
  return keys;
}

}  // namespace configure
