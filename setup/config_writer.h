#pragma once
// Writes config.dwv in its three blocks. The functions work on the file's
// bytes; the caller reads and writes the file itself.
#include <string>
#include <vector>

#include "setup/config_lines.h"
#include "setup/setup_answers.h"

namespace setup {

// The lines of one block as written, without line ends.
std::vector<std::string> config_block_lines(ConfigBlock block, const SetupAnswers& answers);

// One block's lines, each with its line end, and the end byte after them:
// the bytes an append writes where the file's end byte stood.
std::string config_block_text(ConfigBlock block, const SetupAnswers& answers);

// The whole new file: lines 1 to 10 and the end byte.
std::string write_general_block(const SetupAnswers& answers);

// Append to the file's current bytes (empty when it does not exist yet): the
// new lines take the place of the first end byte, and a new end byte follows.
void append_voice_block(std::string& file, const SetupAnswers& answers);
void append_modem_block(std::string& file, const SetupAnswers& answers);

}  // namespace setup
