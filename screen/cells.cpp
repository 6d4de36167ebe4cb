/*
 * Reads and writes text cells directly in video memory, leaving scrolling and the hardware cursor
 * to INT 10h. cell_address finds each place from the segment and page offset in the resident
 * state. Single bytes then go through store_snow_free, rectangles are exchanged in bulk by
 * swap_rectangle, and store_cells writes without waiting. set_cursor records the position in the
 * program's data, and write_char_at_cursor depends on that record.
 */
#include "screen/cells.h"

#include <algorithm>

#include "pc/bios/bios_data.h"
#include "resident/reslib.h"

namespace screen {

namespace {

constexpr std::uint8_t kRetrace = 0x01;     // status port: horizontal retrace
constexpr std::uint8_t kDisplayOff = 0x37;  // mode select without enable, bits 6-7
constexpr std::uint8_t kDisplayOn = 0x08;

// Linear address of the cell's character; its attribute is the byte after it. Row 1, column 2 lies
// (80 + 2) * 2 = 164 bytes into the page. Nothing is clipped here, so callers must pass a position
// on the screen.
std::uint32_t cell_address(const Window& w, int row, int column) {
  const resident::ResLibState& s = resident::state(w.m, w.data_segment);
  return (static_cast<std::uint32_t>(s.video_segment) << 4) + s.page_offset +
         static_cast<std::uint32_t>(row * kScreenColumns + column) * 2u;
}

std::uint16_t crtc_port(pc::Machine& m) {
  return m.memory().read16(pc::bda::base + pc::bda::crtc_port);
}

// Waits for the retrace bit to go clear and then set, so that the store falls
// into a retrace the wait saw begin.
void store_snow_free(pc::Machine& m, std::uint32_t linear, std::uint8_t value) {
  // The status port lies 6 above the CRTC index port: 3DAh for 3D4h, 3BAh for 3B4h.
  const std::uint16_t status = static_cast<std::uint16_t>(crtc_port(m) + 6);
  while (m.in(status)&kRetrace) {
  }
  // Interrupts stay on during the first wait. From here a handler could run between seeing the
  // retrace and the store, and the byte would land after the retrace had ended.
  m.cli();
  while (!(m.in(status)&kRetrace)) {
  }
  m.memory().write8(linear, value);
  m.sti();
}

// Starts from the BIOS's copy of the mode byte, as the port itself cannot be read back. That copy
// is not changed, so switching on again finds the same value: 2Dh goes out as 25h for off and 2Dh
// for on.
void set_display(pc::Machine& m, bool on) {
  std::uint8_t value = m.memory().read8(pc::bda::base + pc::bda::mode_select);
  m.out(static_cast<std::uint16_t>(crtc_port(m) + 4),
        on ? static_cast<std::uint8_t>(value | kDisplayOn)
           : static_cast<std::uint8_t>(value & kDisplayOff));
}

void scroll(const Window& w, std::uint8_t function, Rectangle r, std::uint8_t lines) {
  pc::Registers regs = w.m.registers();
  regs.set_ah(function);
  regs.set_al(lines);
  regs.set_bh(w.text_attribute());
  regs.set_ch(static_cast<std::uint8_t>(r.top));
  regs.set_cl(static_cast<std::uint8_t>(r.left));
  regs.set_dh(static_cast<std::uint8_t>(r.bottom));
  regs.set_dl(static_cast<std::uint8_t>(r.right));
  w.m.interrupt(0x10, regs);
}

}  // namespace

// The image must hold two bytes for each cell. For 3 by 2 cells, bytes 0-5 are the characters and
// 6-11 the attributes.
void swap_rectangle(const Window& w, std::span<std::uint8_t> image, Rectangle r) {
  pc::Machine& m = w.m;
  resident::ResLibState& s = resident::state(m, w.data_segment);
  if (!s.screen_touched) resident::enter_video(m, w.data_segment);
  const bool blank = !s.ega_present;
  if (blank) set_display(m, false);
  const std::size_t cells =
      static_cast<std::size_t>(r.width()) * static_cast<std::size_t>(r.height());
  std::uint8_t* characters = image.data();
  std::uint8_t* attributes = image.data() + cells;
  for (int row = r.top; row <= r.bottom; ++row) {
    // The address is taken afresh for each row because the image runs on without gaps, while rows
    // in video memory start 160 bytes apart.
    std::uint8_t* video = m.memory().at(cell_address(w, row, r.left));
    for (int i = 0; i < r.width(); ++i) {
      std::swap(*characters++, video[2 * i]);
      std::swap(*attributes++, video[2 * i + 1]);
    }
  }
  if (blank) set_display(m, true);
}

void write_text(const Window& w, std::string_view text, int row, int column,
                std::uint8_t attribute) {
  for (char c : text) {
    if (c == '\0' || column >= kScreenColumns) break;
    std::uint32_t at = cell_address(w, row, column);
    store_snow_free(w.m, at, static_cast<std::uint8_t>(c));
    if (attribute != 0) store_snow_free(w.m, at + 1, attribute);
    ++column;
  }
}

void store_cells(const Window& w, int row, int column, std::span<const std::uint16_t> cells) {
  if (row < 0 || row >= kScreenRows || column < 0) return;
  pc::Memory& memory = w.m.memory();
  std::uint32_t at = cell_address(w, row, column);
  // Comparing first spares the write to video memory for cells that already show the right
  // contents.
  for (std::size_t i = 0; i < cells.size() && column + static_cast<int>(i) < kScreenColumns;
       ++i, at += 2)
    if (memory.read16(at) != cells[i]) memory.write16(at, cells[i]);
}

void set_cursor(const Window& w, int row, int column) {
  if (row < 0 || row >= kScreenRows || column < 0 || column >= kScreenColumns) return;
  pc::Registers r = w.m.registers();
  r.ax = 0x0200;
  r.set_bh(resident::state(w.m, w.data_segment).video_page);
  r.set_dh(static_cast<std::uint8_t>(row));
  r.set_dl(static_cast<std::uint8_t>(column));
  w.m.interrupt(0x10, r);
  // Row in the high byte, column in the low one: row 5, column 10 is kept as 050Ah. A position
  // refused above leaves the old record standing.
  w.word(w.fields.cursor_position) = static_cast<std::uint16_t>((row << 8) | column);
}

void write_char_at_cursor(const Window& w, std::uint8_t character) {
  std::uint16_t at = w.word(w.fields.cursor_position);
  int row = at >> 8;
  int column = at & 0xFF;
  store_snow_free(w.m, cell_address(w, row, column), character);
  set_cursor(w, row, std::min(column + 1, kScreenColumns - 1));
}

// The first swap brings the cell into the two-byte image and leaves zeros on the screen; the
// second puts it back. The character has to be copied out in between, since afterwards the image
// holds the zeros again.
std::uint8_t read_char(const Window& w, int row, int column) {
  std::uint8_t cell[2] = {0, 0};
  swap_rectangle(w, cell, {row, column, row, column});
  std::uint8_t character = cell[0];
  swap_rectangle(w, cell, {row, column, row, column});
  return character;
}

// Bits 0-2 and 4-6 change places while bits 3 and 7 stay: 1Eh becomes 69h. Applying it twice gives
// the first value back, so inverting the same cells again undoes it.
std::uint8_t inverted_attribute(std::uint8_t a) {
  return static_cast<std::uint8_t>((a & 0x88) | ((a & 0x07) << 4) | ((a >> 4) & 0x07));
}

std::uint8_t read_attribute(const Window& w, int row, int column) {
  return w.m.memory().read8(cell_address(w, row, column) + 1);
}

void write_attribute(const Window& w, int row, int column, std::uint8_t attribute) {
  store_snow_free(w.m, cell_address(w, row, column) + 1, attribute);
}

// Counts cells across row ends and stops at the end of the screen. Four cells from row 2, column
// 78 are the last two of row 2 and the first two of row 3.
void invert_cells(const Window& w, int row, int column, int count) {
  int first = row * kScreenColumns + column;
  int last = std::min(first + count, kScreenRows * kScreenColumns);
  for (int i = first; i < last; ++i) {
    int r = i / kScreenColumns;
    int c = i % kScreenColumns;
    write_attribute(w, r, c, inverted_attribute(read_attribute(w, r, c)));
  }
}

void scroll_up(const Window& w, Rectangle r, std::uint8_t lines) { scroll(w, 0x06, r, lines); }
void scroll_down(const Window& w, Rectangle r, std::uint8_t lines) { scroll(w, 0x07, r, lines); }
void clear_rectangle(const Window& w, Rectangle r) { scroll_up(w, r, 0); }

}  // namespace screen
