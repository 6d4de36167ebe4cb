/*
 * Turns the answers into the bytes of config.dwv one block at a time. A block is the matching rows
 * of config_lines() and an end byte, which the next append overwrites. Writing general, voice and
 * modem in that order gives the table's file order.
 */
#include "setup/config_writer.h"

#include "setup/config_file.h"

namespace setup {
namespace {

void append_block(std::string& file, ConfigBlock block, const SetupAnswers& answers) {
  // Whatever follows the first end byte is dropped with it; if the byte stayed, the reader would
  // stop there and miss the new lines.
  if (std::size_t end = file.find(kEndOfFile); end != std::string::npos) file.resize(end);
  file += config_block_text(block, answers);
}

}  // namespace

std::vector<std::string> config_block_lines(ConfigBlock block, const SetupAnswers& answers) {
  std::vector<std::string> lines;
  for (const ConfigLine& line : config_lines()) {
    if (line.block == block) lines.push_back(format_config_line(line, answers));
  }
  return lines;
}

std::string config_block_text(ConfigBlock block, const SetupAnswers& answers) {
  std::string text;
  for (const std::string& line : config_block_lines(block, answers)) {
    text += line;
    text += kLineEnd;
  }
  text += kEndOfFile;
  return text;
}

std::string write_general_block(const SetupAnswers& answers) {
  std::string file;
  append_block(file, ConfigBlock::general, answers);
  return file;
}

void append_voice_block(std::string& file, const SetupAnswers& answers) {
  append_block(file, ConfigBlock::voice, answers);
}

void append_modem_block(std::string& file, const SetupAnswers& answers) {
  append_block(file, ConfigBlock::modem, answers);
}

}  // namespace setup
