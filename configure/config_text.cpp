#include "configure/config_text.h"

#include "setup/config_file.h"

namespace configure {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::string_view next_word(std::string_view line, std::size_t& pos) {
  while (pos < line.size() && is_blank(line[pos])) ++pos;
  std::size_t start = pos;
  while (pos < line.size() && !is_blank(line[pos])) ++pos;
  return line.substr(start, pos - start);
}

}  // namespace

std::vector<std::string_view> config_line_parts(std::string_view file, std::size_t longest_line) {
  file = file.substr(0, file.find(setup::kEndOfFile));
  std::vector<std::string_view> parts;
  std::size_t pos = 0;
  while (pos < file.size()) {
    std::size_t start = pos;
    std::size_t count = 0;  // characters of the part, a CR LF counting as one
    std::size_t end = std::string_view::npos;
    while (pos < file.size() && count < longest_line) {
      if (file[pos] == '\n') {
        end = pos;
        pos += 1;
        break;
      }
      if (file[pos] == '\r' && pos + 1 < file.size() && file[pos + 1] == '\n') {
        end = pos;
        pos += 2;
        break;
      }
      ++pos;
      ++count;
    }
    parts.push_back(file.substr(start, (end == std::string_view::npos ? pos : end) - start));
    // The rest of a longer line is skipped: read as a line of its own, its tail
    // could hold a key (a login text of "...PHONE3 :   777" set a preset).
    if (end == std::string_view::npos) {
      const std::size_t next = file.find('\n', pos);
      pos = next == std::string_view::npos ? file.size() : next + 1;
    }
  }
  return parts;
}

ConfigLineFields split_config_line(std::string_view line) {
  ConfigLineFields fields;
  std::size_t pos = 0;
  fields.first = next_word(line, pos);
  fields.second = next_word(line, pos);
  fields.has_key = !fields.second.empty();
  // Without this test, substr would throw on a line shorter than the value column.
  if (line.size() > setup::kValueColumn) {
    fields.value = line.substr(setup::kValueColumn, kValueLimit);
  }
  return fields;
}

}  // namespace configure
