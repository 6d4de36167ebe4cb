#pragma once
// The ROM BIOS of the machine: interrupt services over the BIOS data area and the
// port bus, as the PC ROM provides them.
#include <cstdint>
#include <memory>
#include <string>

#include "pc/clock.h"

namespace pc {
class Machine;
}

namespace pc::bios {

// Sets up the BIOS data area, the ROM date and tables, and every BIOS vector.
void install(Machine& m);

// What INT 1Ah and INT 16h know of how a program polls the clock: a program
// that reads it again and again waits for time, in a loop of its own or
// between key polls.
struct ClockPolling {
  std::uint32_t last_read = 0xFFFFFFFF;  // the count INT 1Ah last returned
  int same_reads = 0;                    // reads since then that found it unchanged
  bool key_polled_since_read = false;    // a key-status wait came after that read
  bool read_since_key_poll = false;      // the clock was read since the last key-status wait
  bool slice_released = false;           // the idle call waited since the last key-status call
};

void install_timer(Machine& m, std::shared_ptr<ClockPolling> polling);      // INT 08h, 1Ch, 1Ah
void install_keyboard(Machine& m, std::shared_ptr<ClockPolling> polling);   // INT 09h, 16h
void install_video(Machine& m);                                             // INT 10h, 1Dh table
void install_serial(Machine& m);                                            // INT 14h
void install_print_screen(Machine& m);                                      // INT 05h
void install_idle_call(Machine& m, std::shared_ptr<ClockPolling> polling);  // INT 2Fh AX=1680h

// When the clock's seconds (the count times 10 / 182) next change: the tick
// that makes the next whole second, or midnight.
Nanos next_clock_second(Machine& m);

// Video helpers shared by the BIOS services.
void set_video_mode(Machine& m, std::uint8_t mode);
void beep(Machine& m);
// The text of the active page, one line per row without trailing blanks.
std::string screen_text(const Machine& m);

}  // namespace pc::bios
