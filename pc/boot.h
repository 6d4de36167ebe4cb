#pragma once
// Boots a machine: installs the ROM BIOS and the DOS on a machine just built.
// It stands above the machine, the BIOS and the DOS, so that the machine
// builds neither and knows of the DOS only the name it holds it by.
namespace pc {

class Machine;

// Sets up the BIOS data area and vectors, then the DOS kernel, as the PC's
// ROM and its boot would; every driver calls it once, right after building
// the machine.
void boot(Machine& m);

}  // namespace pc
