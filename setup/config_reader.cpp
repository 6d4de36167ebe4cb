#include "setup/config_reader.h"

#include "setup/config_file.h"
#include "setup/config_lines.h"

namespace setup {
namespace {

constexpr std::size_t kLongestLine = 255;

// A file edited on another system may end its lines with LF or CR alone.
bool is_line_end(char c) { return c == '\r' || c == '\n'; }

}  // namespace

std::vector<std::string_view> split_config_text(std::string_view file) {
  file = file.substr(0, file.find(kEndOfFile));
  std::vector<std::string_view> lines;
  std::size_t pos = 0;
  while (pos < file.size()) {
    std::size_t start = pos;
    while (pos < file.size() && !is_line_end(file[pos]) && pos - start < kLongestLine) ++pos;
    lines.push_back(file.substr(start, pos - start));
    if (file.substr(pos).starts_with("\r\n")) {
      pos += 2;
    } else if (pos < file.size() && is_line_end(file[pos])) {
      ++pos;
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
