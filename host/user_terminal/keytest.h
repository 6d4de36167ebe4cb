#pragma once
// KEYTEST, a diagnostic program of the desk: shows the key word (scan code and
// character) of each key as the BIOS keyboard service gives it, so one can see
// what a terminal's keys and the fallback prefix arrive as. ESC ends it.
// With key names in its command tail ("KEYTEST ALT-M F1") it reads no keys and
// shows the words of those names; its exit code is the number of unknown names.
#include "pc/dos/dos.h"
#include "pc/program_image.h"

namespace host {

inline constexpr const char* kKeytestFileName = "KEYTEST.EXE";
inline constexpr const char* kKeytestProgramName = "KEYTEST";
// The title's colours: yellow on blue.
inline constexpr std::uint8_t kKeytestTitleAttribute = 0x1E;

pc::ProgramImage keytest_image();
int keytest_main(pc::Machine& m, const pc::ProgramStart& start);

}  // namespace host
