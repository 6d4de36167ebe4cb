/*
 * Copies a terminal's damaged cells into text video memory and drives the BIOS cursor and the
 * speaker. The constructor reads columns, page, adapter kind and cursor shape once, and drawing
 * relies on them from then on without asking again. draw() may start a bell, which sounds until a
 * later tick() finds its time up.
 */
#include "host/app/video_renderer.h"

#include "pc/bios/bios_data.h"

namespace host {

namespace {

constexpr std::uint8_t kMonochromeMode = 7;
constexpr std::uint8_t kCursorOff = 0x20;  // start-line bit that hides the cursor
constexpr pc::Nanos kBellLength = pc::kSecond / 8;

}  // namespace

VideoRenderer::VideoRenderer(pc::Machine& m) : m_(m) {
  pc::Registers r = regs();
  r.ax = 0x0F00;
  m_.interrupt(0x10, r);
  columns_ = r.ah() <= 40 ? 40 : 80;
  page_ = r.bh();
  display_ = r.al() == kMonochromeMode ? pcterm::PcDisplay::monochrome : pcterm::PcDisplay::colour;
  r = regs();
  r.ax = 0x0300;
  r.set_bh(page_);
  m_.interrupt(0x10, r);
  found_shape_ = r.cx;
  const std::uint16_t standard = display_ == pcterm::PcDisplay::monochrome ? 0x0B0C : 0x0607;
  // A cursor found hidden has no shape fit to show, so the adapter's standard lines stand in;
  // found_shape_ keeps the hidden one for the end.
  shape_ = (r.ch() & kCursorOff) ? standard : r.cx;
}

pc::Registers VideoRenderer::regs() const { return m_.registers(); }

std::uint32_t VideoRenderer::cell_address(int row, int column) const {
  const pc::Memory& mem = m_.memory();
  // Segment B800h gives B8000h; at 80 columns, row 2, column 5 lies (2 * 80 + 5) * 2 = 330 bytes
  // past the page's start.
  std::uint32_t base = (static_cast<std::uint32_t>(m_.video_segment()) << 4) +
                       mem.read16(pc::bda::base + pc::bda::video_page_start);
  return base + static_cast<std::uint32_t>(row * columns_ + column) * 2u;
}

void VideoRenderer::draw(pcterm::CellTerminal& terminal) {
  pcterm::CellRect d = terminal.take_damage();
  pc::Memory& mem = m_.memory();
  for (int row = d.top; row < d.bottom; ++row) {
    for (int column = d.left; column < d.right; ++column) {
      pcterm::PcCell c = terminal.cell(row, column);
      const std::uint16_t word = static_cast<std::uint16_t>(c.attribute << 8 | c.character);
      const std::uint32_t at = cell_address(row, column);
      if (mem.read16(at) != word) mem.write16(at, word);
    }
  }
  place_cursor(terminal.cursor(), terminal.cursor_visible());
  if (terminal.take_bells() > 0) ring();
}

void VideoRenderer::place_cursor(VTermPos pos, bool visible) {
  pc::Registers r = regs();
  r.ax = 0x0300;
  r.set_bh(page_);
  m_.interrupt(0x10, r);
  if (r.dh() != pos.row || r.dl() != pos.col) {
    pc::Registers s = regs();
    s.ax = 0x0200;
    s.set_bh(page_);
    s.set_dh(static_cast<std::uint8_t>(pos.row));
    s.set_dl(static_cast<std::uint8_t>(pos.col));
    m_.interrupt(0x10, s);
  }
  // Hiding sets bit 5 of the start line, so 0607h becomes 2607h.
  const std::uint16_t wanted =
      visible ? shape_ : static_cast<std::uint16_t>(shape_ | kCursorOff << 8);
  if (r.cx != wanted) {
    pc::Registers s = regs();
    s.ax = 0x0100;
    s.cx = wanted;
    m_.interrupt(0x10, s);
  }
}

void VideoRenderer::restore_cursor_shape() {
  pc::Registers s = regs();
  s.ax = 0x0100;
  s.cx = found_shape_;
  m_.interrupt(0x10, s);
}

// 896 Hz from timer channel 2, as the BIOS beeps.
void VideoRenderer::ring() {
  // Moved on before the early return, so a bell during a bell extends the tone without
  // reprogramming the timer.
  bell_ends_ = m_.now() + kBellLength;
  if (bell_sounding_) return;
  m_.out(0x43, 0xB6);
  // Low byte first, as mode B6h expects: 0533h is 1331, and 1193182 / 1331 is about 896 Hz.
  m_.out(0x42, 0x33);
  m_.out(0x42, 0x05);
  m_.out(0x61, m_.in(0x61) | 0x03);
  bell_sounding_ = true;
}

void VideoRenderer::tick() {
  if (!bell_sounding_ || m_.now() < bell_ends_) return;
  // Clears just the timer gate and speaker bits; the port's other bits stay.
  m_.out(0x61, m_.in(0x61) & 0xFC);
  bell_sounding_ = false;
}

}  // namespace host
