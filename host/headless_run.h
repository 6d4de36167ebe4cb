#pragma once
// `dwpc run PROGRAM [TAIL...]`: one program on the machine without the shell.
// DOS standard output goes to the process's standard output, the program's
// exit code becomes the exit status, and a program that draws on the screen
// gets the terminal until it ends.
#include <optional>
#include <string>
#include <vector>

#include "host/options.h"
#include "pc/machine.h"

namespace host {

// Exit statuses of dwpc itself, beside a program's own.
inline constexpr int kExitUsage = 2;
inline constexpr int kExitCannotRun = 126;
inline constexpr int kExitNotFound = 127;
inline constexpr int kExitMachineStopped = 70;
inline constexpr int kExitInputEnded = 66;  // input ended while the program waits for a key
inline constexpr int kExitSignalBase = 128;

// The file names a program is looked for under: NAME, NAME.EXE, NAME.COM
// (just NAME when it has an extension), upper case as DOS keeps them.
std::vector<std::string> program_candidates(const std::string& name);

// DOS standard output as Linux text: code page 437 glyphs as UTF-8, CR LF as
// LF, the other control bytes as they are.
class DosOutputText {
 public:
  std::string convert(std::string_view bytes);

 private:
  bool pending_cr_ = false;
};

// Runs options.program; returns the exit status.
int headless_run(const DwpcOptions& options);

}  // namespace host
