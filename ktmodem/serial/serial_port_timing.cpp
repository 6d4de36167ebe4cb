// The driver's waiting primitives: whole seconds by the BIOS clock, and short
// busy-wait units.
#include "ktmodem/serial/serial_port.h"
#include "resident/bios_clock.h"

namespace modem {

void wait_seconds(pc::Machine& m, std::int16_t n) { resident::wait_seconds(m, n); }

void delay_units(pc::Machine& m, std::uint16_t n) { m.delay(n * kDelayUnit); }

}  // namespace modem
