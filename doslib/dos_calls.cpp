// The common part and the handle functions (DOS 2 and later).
#include "doslib/dos_calls.h"

namespace doslib {

// Builds on a copy of the machine's current registers, so a call changes only what it sets. DS and
// ES both get the segment; a function with a second pointer overwrites ES afterwards, as exec,
// rename and parse_name do.
pc::Registers DosCalls::registers(std::uint16_t segment) const {
  pc::Registers r = m_.registers();
  r.ds = segment;
  r.es = segment;
  return r;
}

// Every function here goes through this one place. `r` carries the arguments in and DOS's results
// out, the carry flag included, so callers read their answers from the same object they filled.
void DosCalls::call(pc::Registers& r) {
  if (guard_) guard_->before();
  m_.interrupt(0x21, r);
  if (guard_) guard_->after();
}

Version DosCalls::version() {
  pc::Registers r = m_.registers();
  r.ax = 0x3000;  // -> AL major, AH minor
  call(r);
  return {r.al(), r.ah()};
}

void DosCalls::put_char(char c) {
  pc::Registers r = m_.registers();
  r.ax = 0x0200;
  // Going through an unsigned byte keeps a character above 7Fh from being sign-extended into DH:
  // E9h gives DX 00E9h, not FFE9h.
  r.dx = static_cast<std::uint8_t>(c);
  call(r);
}

void DosCalls::print_string(pc::FarPtr text) {
  pc::Registers r = registers(text.segment);
  r.ax = 0x0900;
  r.dx = text.offset;
  call(r);
}

void DosCalls::read_line(pc::FarPtr buffer) {
  pc::Registers r = registers(buffer.segment);
  r.ax = 0x0A00;
  r.dx = buffer.offset;
  call(r);
}

bool DosCalls::resize(std::uint16_t segment, std::uint16_t paragraphs) {
  pc::Registers r = m_.registers();
  r.ax = 0x4A00;  // the block at ES to BX paragraphs
  r.es = segment;
  r.bx = paragraphs;
  call(r);
  // Carry clear means success. On failure DOS leaves the largest possible size in BX, which is not
  // passed on.
  return !r.cf();
}

bool DosCalls::exec(pc::FarPtr name, pc::FarPtr parameters, std::uint16_t* error) {
  pc::Registers r = registers(name.segment);
  r.ax = 0x4B00;  // load and run DS:DX with the parameter block ES:BX
  r.dx = name.offset;
  // Must follow registers(), which pointed ES at the name; the parameter block may lie in another
  // segment.
  r.es = parameters.segment;
  r.bx = parameters.offset;
  call(r);
  // AX is an error code only when carry is set, so on success *error keeps what the caller had in
  // it.
  if (r.cf() && error) *error = r.ax;
  return !r.cf();
}

std::optional<std::uint16_t> DosCalls::open(pc::FarPtr name, std::uint8_t access,
                                            std::uint16_t* error) {
  pc::Registers r = registers(name.segment);
  // The access code goes into AL: kReadWrite (2) gives 3D02h.
  r.ax = static_cast<std::uint16_t>(0x3D00 | access);  // open DS:DX
  r.dx = name.offset;
  call(r);
  if (r.cf()) {
    if (error) *error = r.ax;
    return std::nullopt;
  }
  return r.ax;
}

// An existing file of that name is cut to zero length, not refused.
std::optional<std::uint16_t> DosCalls::create(pc::FarPtr name, std::uint16_t attributes) {
  pc::Registers r = registers(name.segment);
  r.ax = 0x3C00;  // create DS:DX with attributes CX
  r.cx = attributes;
  r.dx = name.offset;
  call(r);
  if (r.cf()) return std::nullopt;
  return r.ax;
}

bool DosCalls::close(std::uint16_t handle) {
  pc::Registers r = m_.registers();
  r.ax = 0x3E00;
  r.bx = handle;
  call(r);
  return !r.cf();
}

std::optional<std::uint16_t> DosCalls::read(std::uint16_t handle, pc::FarPtr buffer,
                                            std::uint16_t count) {
  return transfer(0x3F00, handle, buffer, count);  // read CX bytes to DS:DX -> AX
}

std::optional<std::uint16_t> DosCalls::write(std::uint16_t handle, pc::FarPtr buffer,
                                             std::uint16_t count) {
  return transfer(0x4000, handle, buffer, count);  // write CX bytes from DS:DX -> AX
}

std::optional<std::uint16_t> DosCalls::transfer(std::uint16_t ax, std::uint16_t handle,
                                                pc::FarPtr buffer, std::uint16_t count) {
  pc::Registers r = registers(buffer.segment);
  r.ax = ax;
  r.bx = handle;
  r.cx = count;
  r.dx = buffer.offset;
  call(r);
  // Fewer bytes than asked is still a success: a read of 512 with 100 left returns 100, and one at
  // the end of the file returns 0. Callers must compare the count themselves to notice a short
  // transfer.
  if (r.cf() || r.ax > count) return std::nullopt;
  return r.ax;
}

std::optional<std::uint32_t> DosCalls::seek(std::uint16_t handle, std::uint8_t origin,
                                            std::uint32_t offset) {
  pc::Registers r = m_.registers();
  r.ax = static_cast<std::uint16_t>(0x4200 | origin);  // to CX:DX from the origin -> DX:AX
  r.bx = handle;
  // The offset is split over two registers: 00012345h goes as CX 0001h and DX 2345h, and the new
  // position comes back the same way in DX:AX. Offset 0 from kFromEnd therefore returns the file's
  // size.
  r.cx = static_cast<std::uint16_t>(offset >> 16);
  r.dx = static_cast<std::uint16_t>(offset);
  call(r);
  if (r.cf()) return std::nullopt;
  return (static_cast<std::uint32_t>(r.dx) << 16) | r.ax;
}

bool DosCalls::remove(pc::FarPtr name) {
  pc::Registers r = registers(name.segment);
  r.ax = 0x4100;  // delete DS:DX
  r.dx = name.offset;
  call(r);
  return !r.cf();
}

bool DosCalls::rename(pc::FarPtr from, pc::FarPtr to) {
  pc::Registers r = registers(from.segment);
  r.ax = 0x5600;  // rename DS:DX to ES:DI
  r.dx = from.offset;
  // Replaces the segment set by registers(), so the two names need not share one.
  r.es = to.segment;
  r.di = to.offset;
  call(r);
  return !r.cf();
}

}  // namespace doslib
