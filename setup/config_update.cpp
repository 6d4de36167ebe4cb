#include "setup/config_update.h"

#include "setup/config_file.h"
#include "setup/config_writer.h"

namespace setup {

bool write_new_block(SetupFiles& files, ConfigBlock block, const SetupAnswers& answers) {
  if (block == ConfigBlock::general)
    return files.create(kNewConfigFileName, write_general_block(answers));
  return files.append(kNewConfigFileName, config_block_text(block, answers));
}

bool replace_config_file(SetupFiles& files) {
  // A missing old file is no failure (and DOS 1 does not tell it from a refusal):
  // the rename decides.
  files.remove(kConfigFileName);
  return files.rename(kNewConfigFileName, kConfigFileName);
}

void discard_new_file(SetupFiles& files) { files.remove(kNewConfigFileName); }

}  // namespace setup
