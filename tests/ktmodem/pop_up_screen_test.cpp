// The application's display around a KTMODEM pop-up: text modes keep their
// mode and get their cursor shape back; graphics modes without an EGA are
// shown as text and then restored byte for byte, registers included.
#include <gtest/gtest.h>

#include <random>

#include "pc/bios/bios_data.h"
#include "pc/devices/crtc6845.h"
#include "tests/ktmodem/main_screen_fixture.h"

namespace {

using modemtest::Application;
using modemtest::chars;

// Checks that the pop-up hands the display back as it found it. The app.application callback puts
// the screen in some state, app.start() runs it, ALT-M asks for the pop-up and ESC closes it.
// Video memory, the BIOS video data and the adapter registers are copied before and after, and the
// copies are compared; random picture bytes make a cell that was not put back show up. On an EGA
// in a graphics mode the key reaches the application instead.
struct Display {
  std::vector<std::uint8_t> video;  // 16 KiB at B800h (B000h in mode 7)
  std::vector<std::uint8_t> bios;   // 0040:0049-0066
  std::vector<std::uint8_t> crtc;   // R0-R17
  std::uint8_t mode_select, colour_select;
};

Display snapshot(pc::Machine& m) {
  Display d;
  d.video.resize(0x4000);
  m.memory().read_block(static_cast<std::uint32_t>(m.video_segment()) << 4, d.video.data(),
                        d.video.size());
  // Both ends count, so this is 30 bytes. They include the mode at 49h, the cursor positions, the
  // cursor shape at 60h and the palette byte at 66h.
  d.bios.resize(0x66 - 0x49 + 1);
  m.memory().read_block(pc::bda::base + 0x49, d.bios.data(), d.bios.size());
  for (int i = 0; i < 18; ++i) d.crtc.push_back(m.crtc().reg(i));
  d.mode_select = m.crtc().mode_select();
  d.colour_select = m.crtc().colour_select();
  return d;
}

// AX takes the mode with AH zero, which is the set-mode call. It clears video memory, so a test
// picture has to be drawn afterwards.
void set_mode(pc::Machine& m, std::uint8_t mode) {
  pc::Registers r = m.registers();
  r.ax = mode;
  m.interrupt(0x10, r);
}

void set_shape(pc::Machine& m, std::uint16_t shape) {
  pc::Registers r = m.registers();
  r.ax = 0x0100;
  r.cx = shape;
  m.interrupt(0x10, r);
}

void fill_random(pc::Machine& m, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::uint32_t base = static_cast<std::uint32_t>(m.video_segment()) << 4;
  for (std::uint32_t i = 0; i < 0x4000; ++i)
    m.memory().write8(base + i, static_cast<std::uint8_t>(rng()));
}

TEST(PopUpScreen, OverModeThreeOnlyTheWindowChangesAndTheShapeComesBack) {
  Application app;
  app.application = [](pc::Machine& m) { set_shape(m, 0x0307); };
  app.start();
  pc::Machine& m = app.desk.machine();
  fill_random(m, 1);
  const Display before = snapshot(m);
  app.desk.press("ALT-M");
  const Display during = snapshot(m);
  EXPECT_EQ(m.memory().read8(0x449), 3);
  EXPECT_EQ(m.memory().read16(0x460), 0x0607) << "the pop-up's default shape";
  // A row is 160 bytes, so byte 1920 starts row 12. From there down nothing may change while the
  // pop-up is up.
  for (std::size_t i = 12 * 160; i < 0x4000; ++i) ASSERT_EQ(during.video[i], before.video[i]) << i;
  app.desk.press("CTRL-RIGHT");
  app.desk.press("ESC");
  const Display after = snapshot(m);
  EXPECT_EQ(after.video, before.video);
  EXPECT_EQ(after.bios, before.bios);
  EXPECT_EQ(after.crtc, before.crtc);
  EXPECT_EQ(m.memory().read16(0x460), 0x0307);
}

TEST(PopUpScreen, UnusableShapesGiveTheDefault) {
  struct Case {
    pc::VideoAdapter adapter;
    std::uint16_t shape, after;
  };
  // What counts as usable depends on the adapter: 0607h is the colour default but gives way to
  // 0B0Ch on the monochrome card, while 0D0Eh comes back unchanged on the CGA.
  const Case cases[] = {{pc::VideoAdapter::cga, 0x0067, 0x0607},
                        {pc::VideoAdapter::cga, 0x0D0E, 0x0D0E},
                        {pc::VideoAdapter::mda, 0x0607, 0x0B0C},
                        {pc::VideoAdapter::mda, 0x0C0D, 0x0C0D}};
  for (const Case& c : cases) {
    Application app({.video = c.adapter, .boot_shell = false});
    app.application = [&c](pc::Machine& m) {
      // Setting a mode resets the cursor shape, so the mode comes first.
      if (c.adapter == pc::VideoAdapter::mda) set_mode(m, 7);
      set_shape(m, c.shape);
    };
    app.start();
    pc::Machine& m = app.desk.machine();
    app.desk.press("ALT-M");
    EXPECT_EQ(chars(app.desk, 3, 5, 4), "NAME");
    app.desk.press("ESC");
    EXPECT_EQ(m.memory().read16(0x460), c.after) << std::hex << c.shape;
    EXPECT_EQ(m.crtc().cursor_start(), c.after >> 8) << std::hex << c.shape;
    EXPECT_EQ(m.crtc().cursor_end(), c.after & 0xFF) << std::hex << c.shape;
  }
}

struct GraphicsCase {
  std::uint8_t mode;
  std::uint8_t text_mode;
  std::uint8_t text_mode_select;
};

TEST(PopUpScreen, OverGraphicsWithoutAnEgaTextThenEverythingBack) {
  // Mode select 29h is 80-column text with video and blinking on; 2Dh adds the black-and-white
  // bit. Mode 1 is 40-column text, yet it is replaced by an 80-column mode as the graphics modes
  // are.
  const GraphicsCase cases[] = {{4, 3, 0x29}, {5, 2, 0x2D}, {6, 2, 0x2D}, {1, 2, 0x2D}};
  for (const GraphicsCase& c : cases) {
    Application app;
    app.application = [&c](pc::Machine& m) {
      set_mode(m, c.mode);
      fill_random(m, c.mode);
      // A palette of the application's own, and a cursor away from the corner.
      m.out(0x3D9, 0x25);
      // The palette port cannot be read back on a CGA, so the BIOS copy is set too and the two
      // agree.
      m.memory().write8(pc::bda::base + pc::bda::colour_select, 0x25);
      pc::Registers r = m.registers();
      r.ax = 0x0200;
      r.dx = 0x0305;
      m.interrupt(0x10, r);
    };
    app.start();
    pc::Machine& m = app.desk.machine();
    const Display before = snapshot(m);

    app.desk.press("ALT-M");
    EXPECT_EQ(m.memory().read8(0x449), c.text_mode) << int(c.mode);
    EXPECT_EQ(m.memory().read16(0x44A), 80);
    EXPECT_EQ(m.crtc().mode_select(), c.text_mode_select) << int(c.mode);
    EXPECT_EQ(m.crtc().colour_select(), 0x30) << "black background";
    // The 80-column text set of the parameter table.
    const std::uint8_t text_set[] = {0x71, 0x50, 0x5A, 0x0A, 0x1F, 0x06, 0x19, 0x1C, 0x02, 0x07};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(m.crtc().reg(i), text_set[i]) << i;
    EXPECT_EQ(chars(app.desk, 3, 5, 4), "NAME");
    EXPECT_EQ(app.desk.cell(3, 5).attribute, 0x07);
    // Row 20 starts at byte 3200, so this attribute is byte 3211. Zero is black on black, which
    // hides the picture's even bytes.
    EXPECT_EQ(app.desk.cell(20, 5).attribute, 0x00)
        << "text output over the picture's odd bytes, cleared";
    app.desk.press("F1");
    app.desk.press("ESC");
    app.desk.press("CTRL-C");
    app.desk.press("ESC");

    const Display after = snapshot(m);
    EXPECT_EQ(after.video, before.video) << int(c.mode);
    EXPECT_EQ(after.bios, before.bios) << int(c.mode);
    EXPECT_EQ(after.crtc, before.crtc) << int(c.mode);
    EXPECT_EQ(after.mode_select, before.mode_select) << int(c.mode);
    EXPECT_EQ(after.colour_select, 0x25) << int(c.mode);
  }
}

TEST(PopUpScreen, WithAnEgaAGraphicsScreenGetsNoPopUp) {
  Application app({.video = pc::VideoAdapter::ega, .boot_shell = false});
  app.application = [](pc::Machine& m) { set_mode(m, 4); };
  app.start();
  const Display before = snapshot(app.desk.machine());
  app.desk.press("ALT-M");
  EXPECT_EQ(snapshot(app.desk.machine()).video, before.video);
  // Alt-M as INT 16h returns it: scan code 32h with a zero character.
  EXPECT_EQ(app.keys_read, std::vector<std::uint16_t>{0x3200});
}

}  // namespace
