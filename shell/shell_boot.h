#pragma once
// The shell as the machine's DOS knows it: registered under its name with the
// kernel's DOS 1 services, and booted as the first program.
#include <functional>

namespace pc {
class Dos;
class Machine;
}  // namespace pc

namespace shell {

// Registers the shell with the machine's DOS.
void register_shell(pc::Dos& dos);

// Starts the shell as the machine's first program. With an application, the
// shell runs it after AUTOEXEC.BAT (on the DOS side, as the shell's child) in
// place of its prompt, and ends when it returns.
void boot_shell(pc::Machine& m, std::function<void()> application = {});

}  // namespace shell
