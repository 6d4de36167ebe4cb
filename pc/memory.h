#pragma once
// The 1 MiB real-mode address space: one byte array. Addresses wrap at 20 bits
// as on an 8086.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "pc/far_ptr.h"

namespace pc {

constexpr std::uint32_t kMemorySize = 0x100000;

class Memory {
 public:
  Memory() { bytes_.fill(0); }

  std::uint8_t read8(std::uint32_t linear) const { return bytes_[linear & 0xFFFFF]; }
  void write8(std::uint32_t linear, std::uint8_t v) { bytes_[linear & 0xFFFFF] = v; }
  std::uint16_t read16(std::uint32_t linear) const {
    return static_cast<std::uint16_t>(read8(linear) | (read8(linear + 1) << 8));
  }
  void write16(std::uint32_t linear, std::uint16_t v) {
    write8(linear, static_cast<std::uint8_t>(v));
    write8(linear + 1, static_cast<std::uint8_t>(v >> 8));
  }
  std::uint32_t read32(std::uint32_t linear) const {
    return read16(linear) | (static_cast<std::uint32_t>(read16(linear + 2)) << 16);
  }
  void write32(std::uint32_t linear, std::uint32_t v) {
    write16(linear, static_cast<std::uint16_t>(v));
    write16(linear + 2, static_cast<std::uint16_t>(v >> 16));
  }

  std::uint8_t read8(FarPtr p) const { return read8(p.linear()); }
  void write8(FarPtr p, std::uint8_t v) { write8(p.linear(), v); }
  // Words inside one segment wrap at the segment's end, as the 8086 does.
  std::uint16_t read16(FarPtr p) const {
    return static_cast<std::uint16_t>(read8(p) | (read8(p + 1) << 8));
  }
  void write16(FarPtr p, std::uint16_t v) {
    write8(p, static_cast<std::uint8_t>(v));
    write8(p + 1, static_cast<std::uint8_t>(v >> 8));
  }
  FarPtr read_far(FarPtr p) const { return {read16(p + 2), read16(p)}; }
  void write_far(FarPtr p, FarPtr v) {
    write16(p, v.offset);
    write16(p + 2, v.segment);
  }

  void read_block(std::uint32_t linear, void* out, std::size_t n) const;
  void write_block(std::uint32_t linear, const void* in, std::size_t n);
  void fill(std::uint32_t linear, std::uint8_t v, std::size_t n);

  // A zero-terminated string starting at p (at most max bytes).
  std::string read_asciiz(FarPtr p, std::size_t max = 65535) const;
  // A string ending in terminator (not included); empty optional semantics kept
  // simple: stops after max bytes.
  std::string read_until(FarPtr p, char terminator, std::size_t max = 65535) const;

  // Direct view, for layout-exact structures that live in emulated memory. The
  // caller guarantees the object does not cross the 1 MiB end.
  std::uint8_t* at(std::uint32_t linear) { return &bytes_[linear & 0xFFFFF]; }
  const std::uint8_t* at(std::uint32_t linear) const { return &bytes_[linear & 0xFFFFF]; }
  template <typename T>
  T& object_at(FarPtr p) {
    static_assert(alignof(T) == 1, "emulated-memory structures use alignment-1 fields");
    return *reinterpret_cast<T*>(at(p.linear()));
  }

 private:
  std::array<std::uint8_t, kMemorySize + 16> bytes_;  // slack for objects near the end
};

}  // namespace pc
