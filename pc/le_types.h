#pragma once
// Alignment-1 little-endian field types for structures laid out byte for byte in
// emulated memory or in files. Use static_assert(offsetof(...)) on every field.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace pc {

using u8 = std::uint8_t;

class le16 {
 public:
  constexpr le16() = default;
  constexpr le16(std::uint16_t v) : b_{static_cast<u8>(v), static_cast<u8>(v >> 8)} {}
  constexpr operator std::uint16_t() const {
    return static_cast<std::uint16_t>(b_[0] | (b_[1] << 8));
  }
  constexpr le16& operator=(std::uint16_t v) {
    b_[0] = static_cast<u8>(v);
    b_[1] = static_cast<u8>(v >> 8);
    return *this;
  }
  constexpr std::int16_t as_signed() const {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(*this));
  }

 private:
  u8 b_[2] = {0, 0};
};

class le32 {
 public:
  constexpr le32() = default;
  constexpr le32(std::uint32_t v)
      : b_{static_cast<u8>(v), static_cast<u8>(v >> 8), static_cast<u8>(v >> 16),
           static_cast<u8>(v >> 24)} {}
  constexpr operator std::uint32_t() const {
    return b_[0] | (b_[1] << 8) | (static_cast<std::uint32_t>(b_[2]) << 16) |
           (static_cast<std::uint32_t>(b_[3]) << 24);
  }
  constexpr le32& operator=(std::uint32_t v) {
    *this = le32(v);
    return *this;
  }

 private:
  u8 b_[4] = {0, 0, 0, 0};
};

// A fixed-size text field holding a zero-terminated string (at most N - 1 bytes).
template <std::size_t N>
struct TextField {
  std::array<u8, N> bytes{};

  std::string_view view() const {
    std::size_t n = 0;
    while (n < N && bytes[n] != 0) ++n;
    return {reinterpret_cast<const char*>(bytes.data()), n};
  }
  // Stores at most N - 1 bytes and the terminator; the rest of the field is zeroed.
  void assign(std::string_view s) {
    bytes.fill(0);
    std::size_t n = s.size() < N - 1 ? s.size() : N - 1;
    if (n != 0) std::memcpy(bytes.data(), s.data(), n);  // an empty view may hold no pointer
  }
};

static_assert(sizeof(le16) == 2 && alignof(le16) == 1);
static_assert(sizeof(le32) == 4 && alignof(le32) == 1);
static_assert(sizeof(TextField<40>) == 40 && alignof(TextField<40>) == 1);

}  // namespace pc
