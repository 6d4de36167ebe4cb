#pragma once
#include <cstdint>

#include "pc/machine.h"
#include "pc/program_start.h"

namespace voice {

// KTVOICE's main routine: banner, silent update of a resident copy, options,
// residency.
int ktvoice_main(pc::Machine& m, const pc::ProgramStart& start);

void pop_up_entry(pc::Machine& m, std::uint16_t data_segment);

}  // namespace voice
