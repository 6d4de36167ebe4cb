#pragma once
// Which entry's display settings are in effect: the screen mode, the terminal
// type and the menu line of the entry being called.
#include <cstdint>

#include "pc/machine.h"

namespace modem {

// Makes entry n's stored screen mode, terminal type and menu flag current
// when n is not the entry selected last; selecting the same entry again keeps
// what the display setup changed since.
void select_entry_display(pc::Machine& m, std::uint16_t data_segment, int n);

}  // namespace modem
