#pragma once
// The texts of the machine's trace lines: a UART register access and an
// interrupt call, in the names of the chip's data sheet and of the registers.
#include <cstdint>
#include <string>

#include "pc/registers.h"

namespace pc {

// "COM1 LSR -> 61", "COM2 DLL <- 0C".
std::string uart_access_text(int com, std::uint8_t offset, bool dlab, bool write,
                             std::uint8_t value);
// "INT 21h AX=3D02 BX=0000 CX=0000 DX=0082 DS=0BE0 ES=0BE0" before the call,
// "INT 21h -> AX=0005 BX=... CF=0 ZF=0" after it.
std::string interrupt_call_text(std::uint8_t n, const Registers& r);
std::string interrupt_result_text(std::uint8_t n, const Registers& r);

}  // namespace pc
