#pragma once
// The DOS command interpreter: an ordinary application of the machine that reads
// its command lines through DOS (so pop-ups open over it) and writes through DOS.
#include <functional>

#include "pc/dos/dos.h"

namespace shell {

// Program name under which the shell is registered with the DOS loader.
inline constexpr const char* kProgramName = "COMMAND";

// The shell's main routine: runs AUTOEXEC.BAT when the tail is empty, then
// prompts until `exit`. Returns the exit code.
int run_shell(pc::Machine& m, const pc::ProgramStart& start);

// Registers the shell with the machine's DOS.
void register_shell(pc::Dos& dos);

// Starts the shell as the machine's first program. With an application, the
// shell runs it after AUTOEXEC.BAT (on the DOS side, as the shell's child) in
// place of its prompt, and ends when it returns.
void boot_shell(pc::Machine& m, std::function<void()> application = {});

}  // namespace shell
