/*
 * Copies runs of bytes and strings in and out of emulated memory one byte at a time through read8
 * and write8, so a run that passes the 1 MiB end carries on at address 0.
 */
#include "pc/memory.h"

namespace pc {

void Memory::read_block(std::uint32_t linear, void* out, std::size_t n) const {
  auto* dst = static_cast<std::uint8_t*>(out);
  for (std::size_t i = 0; i < n; ++i) dst[i] = read8(linear + static_cast<std::uint32_t>(i));
}

void Memory::write_block(std::uint32_t linear, const void* in, std::size_t n) {
  const auto* src = static_cast<const std::uint8_t*>(in);
  for (std::size_t i = 0; i < n; ++i) write8(linear + static_cast<std::uint32_t>(i), src[i]);
}

void Memory::fill(std::uint32_t linear, std::uint8_t v, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) write8(linear + static_cast<std::uint32_t>(i), v);
}

std::string Memory::read_asciiz(FarPtr p, std::size_t max) const {
  return read_until(p, '\0', max);
}

std::string Memory::read_until(FarPtr p, char terminator, std::size_t max) const {
  std::string s;
  // A result shorter than max means the terminator was found; exactly max bytes means it was not
  // seen.
  for (std::size_t i = 0; i < max; ++i) {
    char c = static_cast<char>(read8(p + static_cast<std::uint16_t>(i)));
    if (c == terminator) break;
    s.push_back(c);
  }
  return s;
}

}  // namespace pc
