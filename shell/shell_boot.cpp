// The one file of the shell that knows the DOS kernel: what DOS 1's command
// interpreter does as part of the system, and the loader that starts it.
#include "shell/shell_boot.h"

#include <utility>

#include "pc/dos/dos.h"
#include "pc/program_image.h"
#include "shell/shell.h"
#include "shell/shell_impl.h"

namespace shell {

namespace {

Dos1Kernel kernel_of(pc::Dos& dos) {
  return {
      .exec = [&dos](const std::string& name, const std::string& tail,
                     std::uint16_t* error) { return dos.exec(name, tail, error).has_value(); },
      .version = [&dos] { return dos.version(); },
      .resize = [&dos](std::uint16_t segment,
                       std::uint16_t paragraphs) { dos.arena().resize(segment, paragraphs); },
  };
}

}  // namespace

void register_shell(pc::Dos& dos) {
  dos.register_program(kProgramName,
                       [kernel = kernel_of(dos)](pc::Machine& m, const pc::ProgramStart& start) {
                         return run_shell(m, start, kernel);
                       });
}

void boot_shell(pc::Machine& m, std::function<void()> application) {
  register_shell(m.dos());
  m.start([&m, application = std::move(application)] {
    pc::ProgramImage image;
    image.program_name = kProgramName;
    image.code_paragraphs = 1;
    image.extra_paragraphs = kDataParagraphs;
    if (application) {
      // This first shell runs the application where its prompt would be; a
      // shell started from it later is a plain one again.
      m.dos().register_program(
          kProgramName, [&application](pc::Machine& machine, const pc::ProgramStart& start) {
            register_shell(machine.dos());
            return run_shell(machine, start, kernel_of(machine.dos()), &application);
          });
    }
    std::uint16_t error = 0;
    m.dos().run_image(image, "", &error);
  });
}

}  // namespace shell
