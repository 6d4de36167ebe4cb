#pragma once
// modemcfg and voicecfg as programs of the virtual PC: their native entries and
// their program files.
#include "pc/machine.h"
#include "pc/program_image.h"
#include "pc/program_start.h"

namespace configure {

inline constexpr const char* kModemcfgProgramName = "MODEMCFG";
inline constexpr const char* kVoicecfgProgramName = "VOICECFG";

// Both ignore their command tail; the exit status is run_modemcfg's or run_voicecfg's.
int modemcfg_main(pc::Machine& m, const pc::ProgramStart& start);
int voicecfg_main(pc::Machine& m, const pc::ProgramStart& start);

// No initial data: the image reserves the data segment's buffers and the stack.
pc::ProgramImage modemcfg_image();
pc::ProgramImage voicecfg_image();

}  // namespace configure
