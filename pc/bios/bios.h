#pragma once
// The ROM BIOS of the machine: interrupt services over the BIOS data area and the
// port bus, as the PC ROM provides them.
#include <cstdint>
#include <string>

namespace pc {
class Machine;
}

namespace pc::bios {

// Sets up the BIOS data area, the ROM date and tables, and every BIOS vector.
void install(Machine& m);

void install_timer(Machine& m);         // INT 08h, 1Ch, 1Ah
void install_keyboard(Machine& m);      // INT 09h, 16h
void install_video(Machine& m);         // INT 10h, 1Dh table
void install_serial(Machine& m);        // INT 14h
void install_print_screen(Machine& m);  // INT 05h

// Video helpers shared by the BIOS services.
void set_video_mode(Machine& m, std::uint8_t mode);
void beep(Machine& m);
// The text of the active page, one line per row without trailing blanks.
std::string screen_text(const Machine& m);

}  // namespace pc::bios
