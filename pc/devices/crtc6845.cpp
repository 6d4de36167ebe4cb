#include "pc/devices/crtc6845.h"

#include <algorithm>

namespace pc {

std::uint8_t Crtc6845::read(std::uint8_t offset, Nanos cycles) const {
  switch (offset) {
    case 1:
      // Only the cursor and start address registers read back on a 6845.
      return (index_ >= 12 && index_ <= 17) ? regs_[index_] : 0xFF;
    case 6: {
      std::uint8_t status = 0xF0;
      if (cycles % line_period >= line_period - hretrace_length) status |= 0x01;
      if (cycles % frame_period >= frame_period - vretrace_length) status |= 0x09;
      return status;
    }
    default:
      return 0xFF;
  }
}

Nanos Crtc6845::next_status_change(Nanos cycles) {
  // The next start or end of a retrace, of a line or of the frame.
  auto next_edge = [cycles](Nanos period, Nanos retrace) {
    const Nanos phase = cycles % period;
    return cycles + (phase < period - retrace ? period - retrace - phase : period - phase);
  };
  return std::min(next_edge(line_period, hretrace_length),
                  next_edge(frame_period, vretrace_length));
}

void Crtc6845::write(std::uint8_t offset, std::uint8_t value) {
  switch (offset) {
    case 0:
      index_ = value & 31;
      ++register_writes_;
      break;
    case 1:
      if (index_ < 18) regs_[index_] = value;
      ++register_writes_;
      break;
    case 4:
      mode_select_ = value;
      break;
    case 5:
      colour_select_ = value;
      break;
    default:
      break;
  }
}

}  // namespace pc
