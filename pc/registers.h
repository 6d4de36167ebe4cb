/*
 * Holds the registers as 16-bit words; the byte halves and flags are masked out of those words on
 * each access, so there is no second copy to keep in step. Handlers take the struct by reference
 * and leave their results in it.
 */
#pragma once
// The 8086 register file as passed to and from interrupt services.
#include <cstdint>

namespace pc {

namespace flag {
constexpr std::uint16_t cf = 0x0001;
constexpr std::uint16_t zf = 0x0040;
constexpr std::uint16_t sf = 0x0080;
// The underscore is needed because if is a C++ keyword.
constexpr std::uint16_t if_ = 0x0200;
constexpr std::uint16_t df = 0x0400;
}  // namespace flag

struct Registers {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
  std::uint16_t si = 0, di = 0, bp = 0, sp = 0;
  std::uint16_t ds = 0, es = 0, ss = 0;
  // The other bit set here is if_, so a fresh register set shows interrupts enabled, with cf and
  // zf clear.
  std::uint16_t flags = 0x0202;  // bit 1 is always set on an 8086

  static std::uint8_t lo(std::uint16_t w) { return static_cast<std::uint8_t>(w); }
  static std::uint8_t hi(std::uint16_t w) { return static_cast<std::uint8_t>(w >> 8); }
  // The other half survives: 1234h with v = 56h becomes 1256h here and 5634h in set_hi.
  static void set_lo(std::uint16_t& w, std::uint8_t v) { w = (w & 0xFF00) | v; }
  static void set_hi(std::uint16_t& w, std::uint8_t v) { w = (w & 0x00FF) | (v << 8); }

  std::uint8_t al() const { return lo(ax); }
  std::uint8_t ah() const { return hi(ax); }
  std::uint8_t bl() const { return lo(bx); }
  std::uint8_t bh() const { return hi(bx); }
  std::uint8_t cl() const { return lo(cx); }
  std::uint8_t ch() const { return hi(cx); }
  std::uint8_t dl() const { return lo(dx); }
  std::uint8_t dh() const { return hi(dx); }
  void set_al(std::uint8_t v) { set_lo(ax, v); }
  void set_ah(std::uint8_t v) { set_hi(ax, v); }
  void set_bl(std::uint8_t v) { set_lo(bx, v); }
  void set_bh(std::uint8_t v) { set_hi(bx, v); }
  void set_cl(std::uint8_t v) { set_lo(cx, v); }
  void set_ch(std::uint8_t v) { set_hi(cx, v); }
  void set_dl(std::uint8_t v) { set_lo(dx, v); }
  void set_dh(std::uint8_t v) { set_hi(dx, v); }

  bool flag_set(std::uint16_t f) const { return (flags & f) != 0; }
  // Changes only the bits in f: setting cf in 0202h gives 0203h, and clearing it gives 0202h
  // again.
  void set_flag(std::uint16_t f, bool on) { flags = on ? (flags | f) : (flags & ~f); }
  bool cf() const { return flag_set(flag::cf); }
  bool zf() const { return flag_set(flag::zf); }
  void set_cf(bool on) { set_flag(flag::cf, on); }
  void set_zf(bool on) { set_flag(flag::zf, on); }
};

}  // namespace pc
