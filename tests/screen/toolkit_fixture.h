#pragma once
// A resident program that runs toolkit operations in a real pop-up: its data
// segment holds the frame's state, the window fields and images large enough
// for either geometry, with the shipped programs' frames as initial images.
// The application under it reads keys until the test ends.
#include <array>
#include <cstring>
#include <functional>
#include <random>

#include "ktmodem/ktmodem_image.h"
#include "ktvoice/ktvoice_image.h"
#include "pc/bios/bios_data.h"
#include "pc/le_types.h"
#include "resident/reslib.h"
#include "screen/window.h"
#include "tests/support/desk.h"

namespace toolkit {

using pc::le16;
using pc::u8;

struct ToolkitData {
  resident::ResLibState reslib;
  std::array<u8, 3> answer_area;
  std::array<u8, 8> identity;
  le16 window_position;
  le16 text_attribute;
  le16 highlight_attribute;
  le16 colour_scheme;
  le16 colour_text;
  le16 colour_highlight;
  le16 full_screen;
  le16 cursor_position;
  std::array<u8, 64> tab_image;
  std::array<u8, 1600> window_image;
  std::array<u8, screen::kFullImageSize> full_image;
  std::array<u8, 852> content_image;
  std::array<u8, 40> number;
  std::array<u8, 16> installation;  // then the graphics save buffer and the stack
};
static_assert(alignof(ToolkitData) == 1);
static_assert(offsetof(ToolkitData, answer_area) == sizeof(resident::ResLibState));

inline constexpr screen::WindowFields kFields = {
    .window_position = offsetof(ToolkitData, window_position),
    .text_attribute = offsetof(ToolkitData, text_attribute),
    .highlight_attribute = offsetof(ToolkitData, highlight_attribute),
    .colour_scheme = offsetof(ToolkitData, colour_scheme),
    .colour_text = offsetof(ToolkitData, colour_text),
    .colour_highlight = offsetof(ToolkitData, colour_highlight),
    .full_screen = offsetof(ToolkitData, full_screen),
    .cursor_position = offsetof(ToolkitData, cursor_position),
    .tab_image = offsetof(ToolkitData, tab_image),
    .window_image = offsetof(ToolkitData, window_image),
    .full_image = offsetof(ToolkitData, full_image),
    .content_image = offsetof(ToolkitData, content_image),
};
inline constexpr std::uint16_t kNumberOffset = offsetof(ToolkitData, number);
inline constexpr std::uint16_t kAltM = 0x3200;

using Body = std::function<void(const screen::Window&)>;

// The initial data: monochrome, scheme 2 (pair 3 next), the program's frame.
inline std::vector<std::uint8_t> initial_bytes(const screen::WindowGeometry& g) {
  ToolkitData d{};
  const char identity[] = "\0\0TOOLKT";
  std::memcpy(d.identity.data(), identity, d.identity.size());
  d.text_attribute = 0x07;
  d.highlight_attribute = 0x70;
  d.colour_scheme = 2;
  d.colour_text = 0x0B;
  d.colour_highlight = 0x30;
  if (&g == &screen::voice_geometry) {
    voice::KtVoiceData v = voice::initial_data();
    std::memcpy(d.tab_image.data(), v.tab_image.data(), v.tab_image.size());
    std::memcpy(d.window_image.data(), v.window_image.data(), v.window_image.size());
  } else {
    modem::KtModemData m = modem::initial_data();
    std::memcpy(d.tab_image.data(), m.tab_image.data(), m.tab_image.size());
    std::memcpy(d.window_image.data(), m.window_image.data(), m.window_image.size());
    std::fill(d.full_image.begin() + screen::kFullImageSize / 2, d.full_image.end(), u8{0x07});
  }
  std::vector<std::uint8_t> bytes(sizeof d);
  std::memcpy(bytes.data(), &d, sizeof d);
  return bytes;
}

class Toolkit {
 public:
  explicit Toolkit(const screen::WindowGeometry& g = screen::modem_geometry,
                   desk::DeskOptions options = {.boot_shell = false})
      : desk(options), geometry(g) {
    desk.add_program(
        "TOOLKIT",
        [this](pc::Machine& m, const pc::ProgramStart& s) -> int {
          resident::install_resident(
              m, s,
              {.scan_code = 50,
               .identity_offset = offsetof(ToolkitData, identity),
               .identity_length = 8,
               .stack_size = 1024,
               .installation_start = offsetof(ToolkitData, installation),
               .pop_up_entry = [this](pc::Machine& mm, std::uint16_t segment) {
                 screen::Window w{mm, segment, geometry, kFields};
                 if (body) body(w);
                 resident::return_to_application(mm, segment);
               }});
        },
        initial_bytes(g), (2048 + 1024) / 16 + 16);
  }

  // Installs the resident program, then runs `application` (by default only
  // key reads) as the program the pop-ups open over, on a stack of its own.
  void start() {
    desk.add_program("TOOLAPP", [this](pc::Machine& m, const pc::ProgramStart&) -> int {
      if (application) application(m);
      for (;;) {
        pc::Registers r = m.registers();
        r.ax = 0;
        m.interrupt(0x16, r);
        keys_read.push_back(r.ax);
      }
    });
    pc::Machine& m = desk.machine();
    m.start([&m] {
      std::uint16_t error = 0;
      m.dos().exec("TOOLKIT.EXE", "", &error);
      m.dos().exec("TOOLAPP.EXE", "", &error);
    });
    desk.run();
    std::uint16_t cs = m.vector(0x16).segment;
    ds = m.memory().read16(pc::FarPtr{cs, 0});
  }

  // Opens a pop-up that runs `b` and returns to the application when `b`
  // returns; runs until the machine waits (perhaps inside `b` for a key).
  void pop_up(Body b) {
    body = std::move(b);
    desk.press_word(kAltM);
  }

  ToolkitData& data() { return desk.machine().memory().object_at<ToolkitData>(pc::FarPtr{ds, 0}); }

  // The 4000 bytes of the text page the pop-ups draw on.
  std::vector<std::uint8_t> video(std::uint32_t size = 4000) {
    std::vector<std::uint8_t> v(size);
    desk.machine().memory().read_block(
        static_cast<std::uint32_t>(desk.machine().video_segment()) << 4, v.data(), size);
    return v;
  }
  // Random characters and attributes on the application's screen.
  void fill_random(std::uint32_t seed, std::uint32_t size = 4000) {
    std::mt19937 rng(seed);
    pc::Memory& mem = desk.machine().memory();
    std::uint32_t base = static_cast<std::uint32_t>(desk.machine().video_segment()) << 4;
    for (std::uint32_t i = 0; i < size; ++i) mem.write8(base + i, static_cast<std::uint8_t>(rng()));
  }
  // A row of text on the application's screen, the rest of the row blank.
  void put_row(int row, std::string_view text) {
    pc::Memory& mem = desk.machine().memory();
    std::uint32_t at =
        (static_cast<std::uint32_t>(desk.machine().video_segment()) << 4) + row * 160u;
    for (int c = 0; c < 80; ++c) {
      mem.write8(at + 2u * c,
                 c < static_cast<int>(text.size()) ? static_cast<std::uint8_t>(text[c]) : ' ');
      mem.write8(at + 2u * c + 1, 0x07);
    }
  }
  // n characters of a row from column, as bytes.
  std::string chars(int row, int column, int n) {
    std::string out;
    for (int c = column; c < column + n; ++c)
      out.push_back(static_cast<char>(desk.cell(row, c).character));
    return out;
  }
  // The application's cursor on page 0, as the BIOS keeps it.
  void put_cursor(int row, int column) {
    desk.machine().memory().write16(pc::bda::base + pc::bda::cursor_positions,
                                    static_cast<std::uint16_t>((row << 8) | column));
  }

  desk::Desk desk;
  const screen::WindowGeometry& geometry;
  std::function<void(pc::Machine&)> application;
  Body body;
  std::uint16_t ds = 0;
  std::vector<std::uint16_t> keys_read;
};

}  // namespace toolkit
