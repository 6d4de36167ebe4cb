#pragma once
// What a native program of the machine gets when DOS starts it, and the shape
// of its code. The programs include this; the DOS kernel's loader fills it.
#include <cstdint>
#include <functional>
#include <string>

namespace pc {

class Machine;

struct ProgramStart {
  std::string name;  // program name from the image header
  std::string tail;  // command tail as in the PSP, without the leading count byte or CR
  std::uint16_t psp_segment = 0;
  std::uint16_t code_segment = 0;
  std::uint16_t data_segment = 0;
  std::uint16_t memory_end = 0;  // first segment after the program's memory block
};

// The native code of a program; its return value is the exit code.
using ProgramEntry = std::function<int(Machine&, const ProgramStart&)>;

}  // namespace pc
