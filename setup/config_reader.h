#pragma once
// Reads config.dwv back into the setup answers.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "setup/setup_answers.h"

namespace setup {

// The file's lines: each ends at CR LF, a lone LF or a lone CR, or after 255
// characters; the text ends at the first end byte.
std::vector<std::string_view> split_config_text(std::string_view file);

// Fills the fields whose keys the file holds; nullopt stands for a file that
// could not be opened and leaves every field as it is.
void read_config_file(SetupAnswers& answers, std::optional<std::string_view> file);

}  // namespace setup
