#pragma once
#include "ktmodem/ktmodem_data.h"
#include "pc/program_image.h"

namespace modem {

inline constexpr const char* kProgramName = "KTMODEM";

// The initial contents of KTMODEM's data segment, as built into ktmodem.exe.
KtModemData initial_data();
pc::ProgramImage program_image();

}  // namespace modem
