#pragma once
#include <cstdint>

namespace pc {

// A real-mode address, segment:offset.
struct FarPtr {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;

  constexpr std::uint32_t linear() const {
    return ((static_cast<std::uint32_t>(segment) << 4) + offset) & 0xFFFFF;
  }
  constexpr FarPtr operator+(std::uint16_t d) const {
    return {segment, static_cast<std::uint16_t>(offset + d)};
  }
  constexpr bool operator==(const FarPtr&) const = default;
  // As stored in the interrupt vector table: offset in the low word.
  constexpr std::uint32_t as_dword() const {
    return (static_cast<std::uint32_t>(segment) << 16) | offset;
  }
  static constexpr FarPtr from_dword(std::uint32_t v) {
    return {static_cast<std::uint16_t>(v >> 16), static_cast<std::uint16_t>(v)};
  }
};

}  // namespace pc
