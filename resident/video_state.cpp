// Saving and restoring the application's display around a pop-up: the cursor
// shape in text modes; mode, controller registers, palette and the video memory
// text output destroys in graphics and 40-column modes without an EGA.
#include <array>

#include "pc/bios/bios_data.h"
#include "resident/reslib.h"

namespace resident {

namespace {

constexpr std::array<std::uint8_t, 8> kModeSelect = {0x2C, 0x28, 0x2D, 0x29,
                                                     0x2A, 0x2E, 0x1E, 0x29};
constexpr std::uint16_t kDefaultShape = 0x0607;
constexpr std::uint16_t kMonochromeShape = 0x0B0C;
constexpr std::uint16_t kGraphicsBytes = 4096;

std::uint8_t bda8(pc::Machine& m, std::uint16_t off) {
  return m.memory().read8(pc::bda::base + off);
}
void set_bda8(pc::Machine& m, std::uint16_t off, std::uint8_t v) {
  m.memory().write8(pc::bda::base + off, v);
}
std::uint16_t crtc_port(pc::Machine& m) {
  return m.memory().read16(pc::bda::base + pc::bda::crtc_port);
}

// Builds the port value from the BIOS copy and leaves that copy alone, so a later call with on
// brings the same mode back.
void display(pc::Machine& m, bool on) {
  std::uint8_t value = bda8(m, pc::bda::mode_select);
  m.out(static_cast<std::uint16_t>(crtc_port(m) + 4), on ? (value | 0x08) : (value & 0x37));
}

// Mode 3 gives set 1, so program_mode reads bytes 16 to 31 of the parameter table.
int crtc_set_for(std::uint8_t mode) {
  if (mode <= 1) return 0;
  if (mode <= 3) return 1;
  if (mode <= 6) return 2;
  return 3;
}

}  // namespace

// Works in two directions, chosen by in_pop_up: when set, the application's shape is saved and a
// default installed; when clear, the saved shape comes back. The flag must be clear before
// leave_video runs, or the pop-up's shape would overwrite the saved one.
void set_cursor_shape(pc::Machine& m, std::uint16_t ds) {
  ResLibState& s = state(m, ds);
  std::uint8_t mode = bda8(m, pc::bda::video_mode);
  std::uint16_t shape = mode == 7 ? kMonochromeShape : kDefaultShape;
  if (s.in_pop_up) {
    s.saved_cursor_shape = m.memory().read16(pc::bda::base + pc::bda::cursor_shape);
  } else {
    std::uint16_t saved = s.saved_cursor_shape;
    bool unusable = saved == 0x0067 || (mode == 7 && saved == kDefaultShape);
    if (!unusable) shape = saved;
  }
  m.memory().write16(pc::bda::base + pc::bda::cursor_shape, shape);
  pc::Registers r = m.registers();
  r.ax = 0x0100;
  r.cx = shape;
  m.interrupt(0x10, r);
}

void program_mode(pc::Machine& m, std::uint16_t ds, std::uint8_t mode) {
  ResLibState& s = state(m, ds);
  const std::uint16_t port = crtc_port(m);
  // 1. Mode, and the display off.
  set_bda8(m, pc::bda::video_mode, mode);
  m.out(static_cast<std::uint16_t>(port + 4), mode == 7 ? 1 : 0);
  // 2. Controller registers from the BIOS video parameter table.
  pc::FarPtr table = m.vector(0x1D);
  int set = crtc_set_for(mode);
  for (std::uint8_t reg = 0; reg < 16; ++reg) {
    m.out(port, reg);
    m.out(static_cast<std::uint16_t>(port + 1),
          m.memory().read8(table + static_cast<std::uint16_t>(set * 16 + reg)));
  }
  // 3. Cursor shape.
  set_cursor_shape(m, ds);
  // 4. Mode select, written with the display still off.
  std::uint8_t select = s.in_pop_up ? kModeSelect[mode & 7] : bda8(m, pc::bda::mode_select);
  set_bda8(m, pc::bda::mode_select, select);
  m.out(static_cast<std::uint16_t>(port + 4), select ^ 0x08);
  // 5. Colour select.
  std::uint8_t palette;
  if (s.in_pop_up) {
    s.saved_palette = bda8(m, pc::bda::colour_select);
    palette = 0x30;
  } else {
    palette = s.saved_palette;
  }
  m.out(static_cast<std::uint16_t>(port + 5), palette);
  set_bda8(m, pc::bda::colour_select, palette);
}

void enter_video(pc::Machine& m, std::uint16_t ds) {
  ResLibState& s = state(m, ds);
  s.screen_touched = 1;
  s.application_mode = 0xFF;
  std::uint8_t mode = bda8(m, pc::bda::video_mode);
  if (mode == 2 || mode == 3 || mode == 7) {
    set_cursor_shape(m, ds);
    return;
  }
  if (!s.ega_present) display(m, false);
  s.application_mode = mode;
  pc::Memory& mem = m.memory();
  pc::FarPtr buffer = pc::FarPtr::from_dword(s.graphics_save_buffer);
  std::uint32_t video = static_cast<std::uint32_t>(s.video_segment) << 4;
  for (std::uint16_t i = 0; i < kGraphicsBytes / 2; ++i) {
    mem.write8(buffer + i, mem.read8(video + 2u * i + 1));
    mem.write8(video + 2u * i + 1, 0);
  }
  for (std::size_t i = 0; i < kSavedVideoAreaSize; ++i)
    s.saved_video_area[i] =
        mem.read8(pc::bda::base + pc::bda::video_mode + static_cast<std::uint32_t>(i));
  mem.write16(pc::bda::base + pc::bda::video_columns, 80);
  std::uint8_t text = mode == 7   ? 7
                      : mode == 6 ? 2
                                  : static_cast<std::uint8_t>(((((mode - 4) ^ 1) | 2) & 3));
  program_mode(m, ds, text);
  if (!s.ega_present) display(m, true);
}

void leave_video(pc::Machine& m, std::uint16_t ds) {
  ResLibState& s = state(m, ds);
  if (s.application_mode == 0xFF) {
    set_cursor_shape(m, ds);
    return;
  }
  if (!s.ega_present) display(m, false);
  pc::Memory& mem = m.memory();
  for (std::size_t i = 0; i < kSavedVideoAreaSize; ++i)
    mem.write8(pc::bda::base + pc::bda::video_mode + static_cast<std::uint32_t>(i),
               s.saved_video_area[i]);
  program_mode(m, ds, s.application_mode);
  pc::FarPtr buffer = pc::FarPtr::from_dword(s.graphics_save_buffer);
  std::uint32_t video = static_cast<std::uint32_t>(s.video_segment) << 4;
  for (std::uint16_t i = 0; i < kGraphicsBytes / 2; ++i)
    mem.write8(video + 2u * i + 1, mem.read8(buffer + i));
  if (!s.ega_present) display(m, true);
}

}  // namespace resident
