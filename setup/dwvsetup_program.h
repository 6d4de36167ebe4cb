#pragma once
// DWVSETUP as a program of the virtual PC: its native entry and its program file.
#include "pc/machine.h"
#include "pc/program_image.h"
#include "pc/program_start.h"

namespace setup {

inline constexpr const char* kDwvsetupProgramName = "DWVSETUP";

// Ignores its command tail; ends with exit code 0.
int dwvsetup_main(pc::Machine& m, const pc::ProgramStart& start);

// No initial data: the image reserves the data segment's buffers and the stack.
pc::ProgramImage dwvsetup_image();

}  // namespace setup
