// INT 05h: print screen. The printer is a host file: each press appends the
// active page's text, one line per row.
#include <fstream>

#include "pc/bios/bios.h"
#include "pc/bios/bios_data.h"
#include "pc/machine.h"

namespace pc::bios {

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
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << screen_text(m);
    out.flush();
    mem.write8(bda::print_screen_status, out ? 0x00 : 0xFF);
  }));
}

}  // namespace pc::bios
