// INT 2Fh AX=1680h, the idle call of DOS multitaskers: a program with nothing
// to do gives its time away until something can change what it sees. Every
// other INT 2Fh call goes on to whatever the vector pointed at before.
#include "pc/bios/bios.h"
#include "pc/bios/bios_data.h"
#include "pc/machine.h"

namespace pc::bios {

namespace {
constexpr std::uint16_t kReleaseTimeSlice = 0x1680;
}  // namespace

void install_idle_call(Machine& m, std::shared_ptr<ClockPolling> polling) {
  const FarPtr previous = m.vector(0x2F);
  m.set_vector(0x2F, m.add_handler(layout::bios_segment, [&m, polling, previous](Registers& r) {
    if (r.ax != kReleaseTimeSlice) {
      m.call_handler(previous, r);
      return;
    }
    const Memory& mem = m.memory();
    const bool key_waiting =
        mem.read16(bda::base + bda::kbd_head) != mem.read16(bda::base + bda::kbd_tail);
    if (!key_waiting) {
      // Until a key, a byte or a hooked tick; a program that shows the clock
      // in seconds still sees each one, so the wait ends with the second too.
      m.sti();
      m.idle(WaitReason::key, next_clock_second(m));
    }
    // The caller's key poll after this is its look after the wait, not a wait
    // of its own.
    polling->slice_released = true;
    r.set_al(0x00);
  }));
}

}  // namespace pc::bios
