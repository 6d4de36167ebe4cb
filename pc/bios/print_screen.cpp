// INT 05h: print screen. The printer is a host file: each press appends the
// active page's text, one line per row.
//
// A far end can start print screen from the terminal, so the file is opened as
// the virtual DOS opens files: never through a link, never blocking (a FIFO or
// device is refused), a regular file only; and it grows to a limit and no
// further.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "pc/bios/bios.h"
#include "pc/bios/bios_data.h"
#include "pc/machine.h"

namespace pc::bios {

namespace {

enum class Printed { ok, failed, full };

Printed append_to_print_file(const std::filesystem::path& path, std::uint64_t limit_bytes,
                             const std::string& text) {
  int fd =
      ::open(path.c_str(),
             O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return Printed::failed;
  struct stat st {};
  Printed result = Printed::ok;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    result = Printed::failed;
  } else if (static_cast<std::uint64_t>(st.st_size) + text.size() > limit_bytes) {
    result = Printed::full;
  } else {
    std::size_t done = 0;
    while (done < text.size()) {
      ssize_t n = ::write(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        result = Printed::failed;
        break;
      }
      done += static_cast<std::size_t>(n);
    }
  }
  ::close(fd);
  return result;
}

}  // namespace

void install_print_screen(Machine& m) {
  m.set_vector(0x05, m.add_handler(layout::bios_segment, [&m](Registers&) {
    Memory& mem = m.memory();
    if (mem.read8(bda::print_screen_status) == 1) return;  // already printing
    const auto& path = m.config().print_file;
    if (path.empty()) {
      mem.write8(bda::print_screen_status, 0xFF);
      return;
    }
    mem.write8(bda::print_screen_status, 1);
    Printed printed = append_to_print_file(path, m.config().print_limit_bytes, screen_text(m));
    if (printed == Printed::full)
      m.report_notice("print screen stopped: " + path.string() + " reached its limit of " +
                      std::to_string(m.config().print_limit_bytes) + " bytes");
    if (printed == Printed::failed)
      m.report_notice("print screen could not write " + path.string() +
                      " (not a regular file, or a link)");
    mem.write8(bda::print_screen_status, printed == Printed::ok ? 0x00 : 0xFF);
  }));
}

}  // namespace pc::bios
