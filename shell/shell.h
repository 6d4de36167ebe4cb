#pragma once
// The DOS command interpreter: an ordinary application of the machine that reads
// its command lines through DOS (so pop-ups open over it) and writes through DOS.
// It reaches DOS through INT 21h (doslib/); what DOS 1 has no function for comes
// in as a `Dos1Kernel` from the code that registers it (shell_boot.h).
#include <cstdint>
#include <functional>
#include <string>

#include "pc/machine_config.h"
#include "pc/program_start.h"

namespace shell {

// Program name under which the shell is registered with the DOS loader.
inline constexpr const char* kProgramName = "COMMAND";

// On DOS 1 the command interpreter is part of the system and does itself what
// later versions ask INT 21h for: it loads programs (no 4Bh), knows the
// system's version (no 30h) and sizes its own memory block (no 4Ah).
struct Dos1Kernel {
  // Runs the program file; false with DOS's error code in *error.
  std::function<bool(const std::string& name, const std::string& tail, std::uint16_t* error)> exec;
  std::function<pc::DosVersion()> version;
  std::function<void(std::uint16_t segment, std::uint16_t paragraphs)> resize;
};

// The shell's main routine: runs AUTOEXEC.BAT when the tail is empty, then
// prompts until `exit`, or with an application runs it in place of the prompt
// and ends when it returns. Returns the exit code.
int run_shell(pc::Machine& m, const pc::ProgramStart& start, const Dos1Kernel& kernel,
              const std::function<void()>* application = nullptr);

}  // namespace shell
