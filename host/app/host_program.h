#pragma once
// HOST, the suite's way to have a Linux program as the PC's application:
// `HOST COMMAND [ARGUMENTS...]` runs COMMAND through /bin/sh on a terminal the
// size of the PC's text screen, in drive C:'s folder, and is that program's
// screen and keyboard. Its output goes through libvterm into video memory;
// its keys are read one at a time through INT 16h, as any DOS application
// reads them, so a resident program's hook sees each first, pops up over the
// Linux program, captures from its screen and feeds it keys. While no key
// waits and nothing comes, HOST waits in the keyboard status call, which lets
// the machine sleep. When the program ends HOST ends with its exit status;
// CTRL-BREAK ends it early, hanging the program up.
#include <memory>

#include "host/app/app_link.h"
#include "pc/dos/dos.h"
#include "pc/program_image.h"

namespace host {

inline constexpr const char* kHostFileName = "HOST.EXE";
inline constexpr const char* kHostProgramName = "HOST";
// Exit code when the command cannot be given or started.
inline constexpr int kHostCannotRun = 1;

pc::ProgramImage host_image();
// The program's entry; its Linux programs are kept in `link`.
pc::ProgramEntry host_entry(std::shared_ptr<AppLink> link);

// HOST as `dwpc --app` runs it, from the DOS side: `command` is taken whole
// (a DOS command tail holds 126 characters) by a copy of HOST started as a
// program of its own. Returns its exit code.
int run_host_app(pc::Machine& m, std::shared_ptr<AppLink> link, const std::string& command);

}  // namespace host
