#include "resident/startup.h"

#include "doslib/dos_calls.h"
#include "resident/command_tail.h"

namespace resident {

void print_data_text(pc::Machine& m, std::uint16_t data_segment, std::uint16_t offset) {
  doslib::DosCalls(m).print_string(pc::FarPtr{data_segment, offset});
}

std::string command_tail(pc::Machine& m, std::uint16_t psp_segment) {
  pc::Memory& mem = m.memory();
  return mem.read_until(pc::FarPtr{psp_segment, 0x81}, '\r',
                        mem.read8(pc::FarPtr{psp_segment, 0x80}));
}

bool read_scan_code_option(std::string_view tail, std::size_t& pos, std::uint16_t& scan_code) {
  std::int16_t v = read_decimal(tail, pos);
  if (v < kFirstScanCode || v > kLastScanCode) return false;
  scan_code = static_cast<std::uint16_t>(v);
  return true;
}

bool read_position_option(std::string_view tail, std::size_t& pos, std::uint16_t& position) {
  char c = pos < tail.size() ? tail[pos++] : '\0';
  if (c == 't' || c == 'T')
    position = 0;
  else if (c == 'b' || c == 'B')
    position = 3;
  else
    return false;
  return true;
}

}  // namespace resident
