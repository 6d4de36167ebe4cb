// The file-control-block functions, which every DOS has.
#include "doslib/dos_calls.h"

namespace doslib {

Parsed DosCalls::parse_name(pc::FarPtr text, pc::FarPtr fcb, std::uint8_t options) {
  pc::Registers r = registers(text.segment);
  r.ax = static_cast<std::uint16_t>(0x2900 | options);  // parse DS:SI into the FCB at ES:DI
  r.si = text.offset;
  r.es = fcb.segment;
  r.di = fcb.offset;
  call(r);
  // DOS moves SI past what it parsed, so DS:SI is where the caller goes on, for instance with a
  // second name.
  return {r.al(), pc::FarPtr{r.ds, r.si}};
}

void DosCalls::set_transfer(pc::FarPtr area) {
  pc::Registers r = registers(area.segment);
  r.ax = 0x1A00;
  r.dx = area.offset;
  call(r);
}

std::uint8_t DosCalls::fcb_call(std::uint8_t function, pc::FarPtr fcb) {
  pc::Registers r = registers(fcb.segment);
  // The shift leaves AL 0: function 0Fh becomes 0F00h. These functions report in AL, not in the
  // carry flag.
  r.ax = static_cast<std::uint16_t>(function << 8);  // the FCB at DS:DX
  r.dx = fcb.offset;
  call(r);
  return r.al();
}

std::uint32_t DosCalls::record(const pc::Fcb& fcb) {
  // Block 2, record 5 is 2 * 128 + 5 = 261.
  return static_cast<std::uint32_t>(fcb.current_block) * kRecordsPerBlock + fcb.current_record;
}

void DosCalls::set_record(pc::Fcb& fcb, std::uint32_t record) {
  // The inverse of record(): 261 gives block 2, record 5. The block has 16 bits, so record numbers
  // must stay below 65536 * 128.
  fcb.current_block = static_cast<std::uint16_t>(record / kRecordsPerBlock);
  fcb.current_record = static_cast<std::uint8_t>(record % kRecordsPerBlock);
}

}  // namespace doslib
