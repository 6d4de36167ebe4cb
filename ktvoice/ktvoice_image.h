#pragma once
#include "ktvoice/ktvoice_data.h"
#include "pc/program_image.h"

namespace voice {

inline constexpr const char* kProgramName = "KTVOICE";

KtVoiceData initial_data();
pc::ProgramImage program_image();

}  // namespace voice
