#pragma once
// The 49 lines of config.dwv in file order: key text, how the value is written
// and how a read value is stored. The same table serves the writer and the
// reader, so the two can never disagree about a key.
#include <string>
#include <string_view>
#include <vector>

#include "setup/setup_answers.h"

namespace setup {

enum class ConfigBlock { general, voice, modem };

struct ConfigLine {
  std::string key;  // e.g. "PHONE2 LD :"
  ConfigBlock block;
  int preset;  // 1..3 on preset lines, 0 elsewhere
  // Text from column 23 on: the sign position or a blank, then the value.
  std::string (*format)(const SetupAnswers&, int preset);
  void (*store)(SetupAnswers&, int preset, std::string_view value);
};

std::vector<ConfigLine> config_lines();

// One line as written, without its line end.
std::string format_config_line(const ConfigLine& line, const SetupAnswers& answers);

}  // namespace setup
