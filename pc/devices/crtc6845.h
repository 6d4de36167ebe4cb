#pragma once
// Motorola 6845 CRT controller with the CGA/MDA mode-select and colour-select
// registers and the status port. Offsets from the base port (3D4h colour, 3B4h
// monochrome):
//
//  off  r/w  register
//  +0   w    index (0-17)
//  +1   rw   data of the indexed register (R10 cursor start, bit 5 = cursor off;
//            R11 cursor end; R12/R13 start address; R14/R15 cursor address)
//  +4   w    mode select: bit 0 80 columns, 1 graphics, 2 monochrome signal,
//            3 display enable, 4 640-dot graphics, 5 blink
//  +5   w    colour select (CGA): bits 0-3 background/border, 4 intensity, 5 palette
//  +6   r    status: bit 0 horizontal retrace (memory may be written without snow),
//            bit 3 vertical retrace
//
// The retrace bits follow emulated processor time, so a program polling them
// sees them toggle after a few instruction boundaries.
#include <array>
#include <cstdint>

#include "pc/clock.h"

namespace pc {

class Crtc6845 {
 public:
  explicit Crtc6845(std::uint16_t base) : base_(base) {}

  std::uint16_t base() const { return base_; }
  std::uint8_t read(std::uint8_t offset, Nanos cycles) const;
  void write(std::uint8_t offset, std::uint8_t value);

  std::uint8_t reg(int index) const { return regs_[index & 31]; }
  std::uint8_t index() const { return index_; }
  std::uint8_t mode_select() const { return mode_select_; }
  std::uint8_t colour_select() const { return colour_select_; }
  bool display_enabled() const { return (mode_select_ & 0x08) != 0; }
  std::uint16_t cursor_address() const {
    return static_cast<std::uint16_t>((regs_[14] << 8) | regs_[15]);
  }
  std::uint16_t start_address() const {
    return static_cast<std::uint16_t>((regs_[12] << 8) | regs_[13]);
  }
  std::uint8_t cursor_start() const { return regs_[10]; }
  std::uint8_t cursor_end() const { return regs_[11]; }
  // Number of writes to the index or data registers: lets tests see that a
  // register set was programmed.
  std::uint64_t register_writes() const { return register_writes_; }

  // The processor time after `cycles` at which the status register's retrace
  // bits may next read differently.
  static Nanos next_status_change(Nanos cycles);

  static constexpr Nanos line_period = 64 * kMicrosecond;
  static constexpr Nanos hretrace_length = 16 * kMicrosecond;
  static constexpr Nanos frame_period = 16667 * kMicrosecond;
  static constexpr Nanos vretrace_length = 1250 * kMicrosecond;

 private:
  std::uint16_t base_;
  std::array<std::uint8_t, 32> regs_{};
  std::uint8_t index_ = 0;
  std::uint8_t mode_select_ = 0;
  std::uint8_t colour_select_ = 0;
  std::uint64_t register_writes_ = 0;
};

}  // namespace pc
