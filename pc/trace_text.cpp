/*
 * Formats UART register accesses and interrupt calls as single lines of text, without stamp or
 * line end. Each function depends on its arguments and constant name tables alone, so equal
 * accesses give equal texts.
 */
#include "pc/trace_text.h"

#include <cstdio>

namespace pc {

namespace {

// Register names by offset, without and with DLAB, read and written.
struct UartName {
  const char* read;
  const char* write;
};
constexpr UartName kNames[8] = {{"RBR", "THR"}, {"IER", "IER"}, {"IIR", "IIR"}, {"LCR", "LCR"},
                                {"MCR", "MCR"}, {"LSR", "LSR"}, {"MSR", "MSR"}, {"SCR", "SCR"}};
constexpr UartName kLatchNames[2] = {{"DLL", "DLL"}, {"DLM", "DLM"}};

}  // namespace

std::string uart_access_text(int com, std::uint8_t offset, bool dlab, bool write,
                             std::uint8_t value) {
  // DLAB renames offsets 0 and 1 only: a write to offset 0 is THR without it, DLL with it. The
  // mask keeps the index inside the eight names.
  const UartName& name = dlab && offset < 2 ? kLatchNames[offset] : kNames[offset & 7];
  char text[40];
  std::snprintf(text, sizeof text, "COM%d %s %s %02X", com, write ? name.write : name.read,
                write ? "<-" : "->", value);
  return text;
}

std::string interrupt_call_text(std::uint8_t n, const Registers& r) {
  char text[96];
  std::snprintf(text, sizeof text, "INT %02Xh AX=%04X BX=%04X CX=%04X DX=%04X DS=%04X ES=%04X", n,
                r.ax, r.bx, r.cx, r.dx, r.ds, r.es);
  return text;
}

// Shows CF and ZF because DOS calls report errors in carry and INT 16h reports an empty key buffer
// in zero.
std::string interrupt_result_text(std::uint8_t n, const Registers& r) {
  char text[96];
  std::snprintf(text, sizeof text, "INT %02Xh -> AX=%04X BX=%04X CX=%04X DX=%04X CF=%d ZF=%d", n,
                r.ax, r.bx, r.cx, r.dx, r.cf() ? 1 : 0, r.zf() ? 1 : 0);
  return text;
}

}  // namespace pc
