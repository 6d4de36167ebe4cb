#pragma once
#include <cstdint>

#include "pc/machine.h"
#include "pc/program_start.h"

namespace modem {

// KTMODEM's main routine: banner, resident-copy scan, options, residency.
int ktmodem_main(pc::Machine& m, const pc::ProgramStart& start);

// What runs at every press of the invocation key.
void pop_up_entry(pc::Machine& m, std::uint16_t data_segment);

}  // namespace modem
