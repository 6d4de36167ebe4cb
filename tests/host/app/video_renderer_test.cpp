// The terminal and its renderer against libvterm's own screen layer: streams
// fed in pieces and drawn into video memory after each piece must leave every
// cell equal to libvterm's screen fed the whole stream at once, after the
// mapping to code page 437 and PC attributes; likewise the cursor in the BIOS
// data area.
#include "host/app/video_renderer.h"

#include <gtest/gtest.h>

#include <random>

#include "pc/bios/bios_data.h"
#include "pc/boot.h"
#include "pc/devices/speaker.h"
#include "tests/pcterm/reference_screen.h"
#include "tests/pcterm/terminal_streams.h"

namespace host {
namespace {

// Returns a machine that has already booted, since the tests read the BIOS data area and call
// interrupt 10h. In virtual time the bell test can move the clock on by exact amounts.
std::unique_ptr<pc::Machine> make_machine(pc::VideoAdapter video) {
  pc::MachineConfig config;
  config.clock = pc::Clock::Kind::virtual_time;
  config.video = video;
  auto machine = std::make_unique<pc::Machine>(config);
  pc::boot(*machine);
  return machine;
}

// Starts from the current registers and changes only AX: AH is 0, the set-mode function, and AL
// the mode.
void set_mode(pc::Machine& m, std::uint8_t mode) {
  pc::Registers r = m.registers();
  r.ax = mode;
  m.interrupt(0x10, r);
}

// Every cell of video memory against the reference's mapped cells; the first
// few differences as text.
std::string screen_differences(pc::Machine& m, const pcterm::testing::ReferenceScreen& reference,
                               pcterm::PcDisplay display) {
  const pc::Memory& mem = m.memory();
  // The width comes from the BIOS data area, so the addresses follow the mode the machine is
  // really in.
  const int columns = mem.read16(pc::bda::base + pc::bda::video_columns);
  const std::uint32_t base = static_cast<std::uint32_t>(m.video_segment()) << 4;
  std::string out;
  int shown = 0;
  for (int row = 0; row < reference.rows(); ++row)
    for (int column = 0; column < reference.columns(); ++column) {
      pcterm::PcCell want = reference.pc(row, column, display);
      // A cell is two bytes, character first and attribute second. With 80 columns, row 10 starts
      // 10 * 80 * 2 = 1600 bytes into video memory.
      std::uint32_t at = base + static_cast<std::uint32_t>(row * columns + column) * 2u;
      pcterm::PcCell got{mem.read8(at), mem.read8(at + 1)};
      // The count goes up only for cells that differ, because an equal cell ends the test first.
      // Five are written out and the rest skipped.
      if (got == want || ++shown > 5) continue;
      char text[96];
      std::snprintf(text, sizeof text, "(%d,%d) has %02X/%02X, the model %02X/%02X\n", row, column,
                    got.character, got.attribute, want.character, want.attribute);
      out += text;
    }
  const std::uint16_t cursor = mem.read16(pc::bda::base + pc::bda::cursor_positions);
  const VTermPos want = reference.cursor();
  // The row is in the high byte and the column in the low one: 0x0406 is row 4, column 6, both
  // from zero.
  if (cursor >> 8 != want.row || (cursor & 0xFF) != want.col)
    out += "cursor at " + std::to_string(cursor >> 8) + "," + std::to_string(cursor & 0xFF) +
           ", the model at " + std::to_string(want.row) + "," + std::to_string(want.col) + "\n";
  // Bit 0x20 of the cursor's start line hides it: 0x2607 gives 0x26, with the bit set, and 0x0607
  // gives 0x06, without it.
  const bool hidden = (mem.read16(pc::bda::base + pc::bda::cursor_shape) >> 8) & 0x20;
  // One flag means hidden and the other visible, so equal values are the mismatch.
  if (hidden == reference.cursor_visible()) out += "cursor visibility differs\n";
  return out;
}

struct StreamCase {
  const char* name;
  std::string bytes;
};

std::vector<StreamCase> streams() {
  std::vector<StreamCase> cases;
  for (const char* f : {"ls_color.bin", "vim_open.bin", "top_batch.bin", "colour_test.bin"})
    cases.push_back({f, pcterm::testing::fixture(f)});
  // Fixed seeds make a failing random stream come back the same on the next run.
  for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u})
    cases.push_back({"random", pcterm::testing::random_terminal_stream(seed, 20000)});
  return cases;
}

// The adapter and mode are what the test sets up; the columns and display are what the renderer
// must then find out for itself.
struct Display {
  pc::VideoAdapter adapter;
  std::uint8_t mode;
  int columns;
  pcterm::PcDisplay display;
};

TEST(VideoRenderer, DrawsWhatTheModelShowsInEveryMode) {
  const Display displays[] = {{pc::VideoAdapter::cga, 3, 80, pcterm::PcDisplay::colour},
                              {pc::VideoAdapter::mda, 7, 80, pcterm::PcDisplay::monochrome},
                              {pc::VideoAdapter::cga, 1, 40, pcterm::PcDisplay::colour}};
  for (const Display& d : displays) {
    for (const StreamCase& s : streams()) {
      SCOPED_TRACE(std::string(s.name) + " in mode " + std::to_string(d.mode));
      ASSERT_FALSE(s.bytes.empty());
      // A new machine for each stream, so cells left by the one before cannot hide something that
      // was not drawn.
      auto m = make_machine(d.adapter);
      set_mode(*m, d.mode);
      VideoRenderer renderer(*m);
      ASSERT_EQ(renderer.columns(), d.columns);
      ASSERT_EQ(renderer.display(), d.display);
      pcterm::CellTerminal drawn(renderer.rows(), renderer.columns(), d.display);
      pcterm::testing::ReferenceScreen reference(renderer.rows(), renderer.columns());
      reference.feed(s.bytes);
      // Pieces of every size, down to single bytes that split sequences.
      std::mt19937 rng(7);
      for (std::size_t at = 0; at < s.bytes.size();) {
        // Pieces are 1 to 700 bytes long, cut to what is left at the end of the stream.
        std::size_t n = std::min<std::size_t>(s.bytes.size() - at, 1 + rng() % 700);
        drawn.feed(std::string_view(s.bytes).substr(at, n));
        at += n;
        // Drawing after roughly one piece in three lets the changes of several pieces pile up
        // before a draw.
        if (rng() % 3 == 0) renderer.draw(drawn);
      }
      // The last piece may not have been drawn in the loop, and the comparison needs the final
      // state.
      renderer.draw(drawn);
      EXPECT_EQ(screen_differences(*m, reference, d.display), "");
    }
  }
}

TEST(VideoRenderer, LeavesCellsTheProgramDidNotChange) {
  auto m = make_machine(pc::VideoAdapter::cga);
  VideoRenderer renderer(*m);
  pcterm::CellTerminal t(25, 80);
  // Puts the blank terminal on the screen first, so that the draw under test has only the
  // program's later change to make.
  renderer.draw(t);
  // Something else draws at row 10 (as a pop-up does); the program then
  // writes elsewhere only.
  const std::uint32_t row10 = 0xB8000 + 10 * 160;
  // The low byte 0x41 is the character A and the high byte 0x4E its attribute; neither is what a
  // blank terminal would leave there.
  m->memory().write16(row10, 0x4E41);
  // Terminal positions count from one, so 3;1 is row 2 here, at offset 2 * 160.
  t.feed("\x1b[3;1Hhello");
  renderer.draw(t);
  EXPECT_EQ(m->memory().read16(row10), 0x4E41);
  EXPECT_EQ(m->memory().read8(0xB8000 + 2 * 160), 'h');
}

TEST(VideoRenderer, BellSoundsTheSpeakerForAnEighthOfASecond) {
  auto m = make_machine(pc::VideoAdapter::cga);
  VideoRenderer renderer(*m);
  pcterm::CellTerminal t(25, 80);
  const auto tones = m->speaker().tones_started();
  t.feed("\a\a\a");
  renderer.draw(t);
  EXPECT_TRUE(m->speaker().sounding());
  // Three bells fed before one draw start a single tone.
  EXPECT_EQ(m->speaker().tones_started(), tones + 1);
  m->clock().advance_by(pc::kSecond / 16);
  renderer.tick();
  EXPECT_TRUE(m->speaker().sounding());
  // With the sixteenth of a second already gone this makes 3/16, past the eighth that the tone
  // lasts.
  m->clock().advance_by(pc::kSecond / 8);
  renderer.tick();
  EXPECT_FALSE(m->speaker().sounding());
}

TEST(VideoRenderer, CursorHiddenAndShownThroughTheBios) {
  auto m = make_machine(pc::VideoAdapter::cga);
  VideoRenderer renderer(*m);
  pcterm::CellTerminal t(25, 80);
  // Hides the cursor and then moves it, so the position must be kept up to date while it is
  // hidden. 5;7 counts from one and becomes row 4, column 6.
  t.feed("\x1b[?25l\x1b[5;7H");
  renderer.draw(t);
  const pc::Memory& mem = m->memory();
  EXPECT_EQ(mem.read16(pc::bda::base + pc::bda::cursor_positions), 0x0406);
  EXPECT_EQ(mem.read16(pc::bda::base + pc::bda::cursor_shape), 0x2607);
  t.feed("\x1b[?25h");
  renderer.draw(t);
  EXPECT_EQ(mem.read16(pc::bda::base + pc::bda::cursor_shape), 0x0607);
}

}  // namespace
}  // namespace host
