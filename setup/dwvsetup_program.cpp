/*
 * Connects the setup dialogue to the virtual PC: the entry builds the screen and file objects on
 * the machine and returns run_dwvsetup's result.
 */
#include "setup/dwvsetup_program.h"

#include "setup/dialogue.h"

namespace setup {

int dwvsetup_main(pc::Machine& m, const pc::ProgramStart& start) {
  SetupScreen screen(m);
  SetupFiles files(m, start.data_segment);
  return run_dwvsetup(screen, files);
}

pc::ProgramImage dwvsetup_image() {
  pc::ProgramImage image;
  image.program_name = kDwvsetupProgramName;
  image.code_paragraphs = 1;
  image.extra_paragraphs = kSetupDataParagraphs;
  return image;
}

}  // namespace setup
