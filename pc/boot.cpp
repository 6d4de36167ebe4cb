/*
 * Finishes bios::install before constructing the Dos, which the machine then holds.
 */
#include "pc/boot.h"

#include <memory>

#include "pc/bios/bios.h"
#include "pc/dos/dos.h"
#include "pc/machine.h"

namespace pc {

void boot(Machine& m) {
  bios::install(m);
  m.set_dos(std::make_shared<Dos>(m));
}

}  // namespace pc
