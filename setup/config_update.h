#pragma once
// DWVSETUP's writing of config.dwv. The new file is built under a name of its
// own beside the old one, block by block as the dialogue goes, and takes the
// old file's place only when the run ends: a run stopped part way, or one
// whose writing fails, leaves the old config.dwv as it was.
#include <string_view>

#include "setup/config_lines.h"
#include "setup/setup_answers.h"
#include "setup/setup_files.h"

namespace setup {

inline constexpr std::string_view kNewConfigFileName = "config.$$$";

// The general block creates the new file anew; the preset blocks are appended
// to it. False when it cannot be written.
bool write_new_block(SetupFiles& files, ConfigBlock block, const SetupAnswers& answers);

// The new file becomes config.dwv. DOS renames onto no existing name, so the
// old file is deleted first; one that cannot be deleted (read-only, or no file
// at all but a folder or a link) makes the rename fail and stays as it was.
bool replace_config_file(SetupFiles& files);

// Deletes the new file of a run that gives up.
void discard_new_file(SetupFiles& files);

}  // namespace setup
