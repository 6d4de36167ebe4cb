/*
 * Runs the two configurators as programs of the virtual PC. Each entry sets up a DosConfiguratorIo
 * on the program's data segment and passes it to its configurator, whose exit status it returns;
 * the two program images differ only in their name.
 */
#include "configure/configurator_programs.h"

#include "configure/configurator.h"
#include "configure/dos_configurator_io.h"

namespace configure {

namespace {

pc::ProgramImage image_of(const char* program_name) {
  pc::ProgramImage image;
  image.program_name = program_name;
  image.code_paragraphs = 1;
  image.extra_paragraphs = kConfiguratorDataParagraphs;
  return image;
}

}  // namespace

int modemcfg_main(pc::Machine& m, const pc::ProgramStart& start) {
  DosConfiguratorIo io(m, start.data_segment);
  return run_modemcfg(io);
}

int voicecfg_main(pc::Machine& m, const pc::ProgramStart& start) {
  DosConfiguratorIo io(m, start.data_segment);
  return run_voicecfg(io);
}

pc::ProgramImage modemcfg_image() { return image_of(kModemcfgProgramName); }
pc::ProgramImage voicecfg_image() { return image_of(kVoicecfgProgramName); }

}  // namespace configure
