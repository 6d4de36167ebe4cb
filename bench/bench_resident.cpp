// The resident frame: a pop-up's round trip, and what the two programs keep.
#include "bench/bench_timing.h"
#include "pc/devices/keyboard_port.h"
#include "resident/reslib.h"
#include "tests/support/desk.h"

namespace {

// Times a hot key from its press until the machine is idle again. ns_per_call gives nanoseconds,
// so 4500 would be returned as 4.5.
double popup_round_trip_us() {
  desk::Desk d({.boot_shell = false});
  // A resident whose pop-up returns at once; the application reads keys.
  std::vector<std::uint8_t> data(sizeof(resident::ResLibState) + 32, 0);
  d.add_program(
      "ROUNDTRP",
      [](pc::Machine& m, const pc::ProgramStart& s) -> int {
        resident::install_resident(m, s,
                                   {.scan_code = 50,
                                    .identity_offset = sizeof(resident::ResLibState) + 3,
                                    .identity_length = 4,
                                    .stack_size = 1024,
                                    .installation_start = sizeof(resident::ResLibState) + 16,
                                    .pop_up_entry = [](pc::Machine& mm, std::uint16_t ds) {
                                      resident::return_to_application(mm, ds);
                                    }});
      },
      data, (2048 + 1024) / 16 + 8);
  pc::Machine& m = d.machine();
  long reads = 0;
  m.start([&] {
    std::uint16_t error = 0;
    m.dos().exec("ROUNDTRP.EXE", "", &error);
    // INT 16h with AH = 0 waits for a key, so this loop is where the machine goes idle between
    // pop-ups.
    for (;;) {
      pc::Registers r = m.registers();
      r.ax = 0;
      m.interrupt(0x16, r);
      ++reads;
    }
  });
  // Loads the resident and brings the application to its first key wait, so that installation
  // stays out of the timing.
  m.run_until_idle();
  return bench::ns_per_call(20000,
                            [&] {
                              // The high byte 0x32 is 50, the scan code given to install_resident;
                              // another value there would not match the hot key.
                              m.keyboard().press(0x3200);
                              m.run_until_idle();
                            }) /
         1000.0;
}

// Paragraphs the program keeps resident, from its memory block.
int resident_paragraphs(const char* file) {
  desk::Desk d({.boot_shell = false});
  pc::Machine& m = d.machine();
  m.start([&] {
    std::uint16_t error = 0;
    m.dos().exec(file, "", &error);
    // Keeps the application waiting for keys after the program has gone resident, so the run ends
    // idle with the program's hook and memory block in place.
    for (;;) {
      pc::Registers r = m.registers();
      r.ax = 0;
      m.interrupt(0x16, r);
    }
  });
  d.run();
  // Relies on the program having hooked INT 16h last: the vector's segment is then its code
  // segment, whose first word holds its data segment.
  std::uint16_t cs = m.vector(0x16).segment;
  std::uint16_t ds = m.memory().read16(pc::FarPtr{cs, 0});
  std::uint16_t psp = resident::state(m, ds).psp_segment;
  return d.dos().arena().size_of(psp);
}

}  // namespace

int main() {
  bench::report("popup_round_trip_us", popup_round_trip_us(), "us");
  std::printf("ktmodem_resident_paragraphs: %d paragraphs\n", resident_paragraphs("KTMODEM.EXE"));
  std::printf("ktvoice_resident_paragraphs: %d paragraphs\n", resident_paragraphs("KTVOICE.EXE"));
}
