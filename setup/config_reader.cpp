/*
 * Splits the text of config.dwv into lines and lets the first key from config_lines() that begins
 * a line store its value in the answers. Lines without a known key are skipped.
 */
#include "setup/config_reader.h"

#include "setup/config_file.h"
#include "setup/config_lines.h"

namespace setup {
namespace {

constexpr std::size_t kLongestLine = 255;

}  // namespace

// The returned views point into the caller's text, which must outlive them. A line cut at 255
// characters continues as the next element.
std::vector<std::string_view> split_config_text(std::string_view file) {
  file = file.substr(0, file.find(kEndOfFile));
  std::vector<std::string_view> lines;
  std::size_t pos = 0;
  while (pos < file.size()) {
    std::size_t start = pos;
    while (pos < file.size() && file[pos] != '\r' && pos - start < kLongestLine) ++pos;
    lines.push_back(file.substr(start, pos - start));
    if (pos < file.size() && file[pos] == '\r') {
      ++pos;
      if (pos < file.size() && file[pos] == '\n') ++pos;
    }
  }
  return lines;
}

void read_config_file(SetupAnswers& answers, std::optional<std::string_view> file) {
  if (!file) return;
  const std::vector<ConfigLine> keys = config_lines();
  for (std::string_view line : split_config_text(*file)) {
    for (const ConfigLine& key : keys) {
      if (line.starts_with(key.key)) {
        // A line that ends before column 24 stores an empty value. When a key occurs twice, the
        // later line wins.
        std::string_view value = line.size() > kValueColumn ? line.substr(kValueColumn) : "";
        key.store(answers, key.preset, value);
        break;
      }
    }
  }
}

}  // namespace setup
