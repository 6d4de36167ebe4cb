// INT 10h (video service) and the video parameter table behind INT 1Dh.
#include <array>

#include "pc/bios/bios.h"
#include "pc/bios/bios_data.h"
#include "pc/machine.h"

namespace pc::bios {

namespace {

// The IBM PC's table: four 16-byte CRT controller sets (40-column text,
// 80-column text, graphics, monochrome), then page sizes, columns by mode and
// mode-select values by mode.
constexpr std::array<std::uint8_t, 88> kVideoParameters = {
    0x38, 0x28, 0x2D, 0x0A, 0x1F, 0x06, 0x19, 0x1C, 0x02, 0x07, 0x06, 0x07, 0x00, 0x00, 0x00,
    0x00, 0x71, 0x50, 0x5A, 0x0A, 0x1F, 0x06, 0x19, 0x1C, 0x02, 0x07, 0x06, 0x07, 0x00, 0x00,
    0x00, 0x00, 0x38, 0x28, 0x2D, 0x0A, 0x7F, 0x06, 0x64, 0x70, 0x02, 0x01, 0x06, 0x07, 0x00,
    0x00, 0x00, 0x00, 0x61, 0x50, 0x52, 0x0F, 0x19, 0x06, 0x19, 0x19, 0x02, 0x0D, 0x0B, 0x0C,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x10, 0x00, 0x40, 0x00, 0x40,  // page sizes 2K, 4K,
                                                                             // 16K, 16K
    0x28, 0x28, 0x50, 0x50, 0x28, 0x28, 0x50, 0x50,                          // columns by mode
    0x2C, 0x28, 0x2D, 0x29, 0x2A, 0x2E, 0x1E, 0x29,                          // mode select by mode
};

// The mode number indexes kModes directly. crtc_set picks one of the 16-byte sets at the head of
// kVideoParameters, so set 3 starts at byte 48; page_size is in bytes.
struct ModeInfo {
  std::uint8_t columns;
  std::uint8_t crtc_set;
  std::uint16_t page_size;
  bool text;
};
constexpr std::array<ModeInfo, 8> kModes = {{
    {40, 0, 0x0800, true},
    {40, 0, 0x0800, true},
    {80, 1, 0x1000, true},
    {80, 1, 0x1000, true},
    {40, 2, 0x4000, false},
    {40, 2, 0x4000, false},
    {80, 2, 0x4000, false},
    {80, 3, 0x1000, true},
}};

Memory& mem(Machine& m) { return m.memory(); }
std::uint8_t bda8(Machine& m, std::uint16_t off) { return mem(m).read8(bda::base + off); }
std::uint16_t bda16(Machine& m, std::uint16_t off) { return mem(m).read16(bda::base + off); }
void set_bda8(Machine& m, std::uint16_t off, std::uint8_t v) { mem(m).write8(bda::base + off, v); }
void set_bda16(Machine& m, std::uint16_t off, std::uint16_t v) {
  mem(m).write16(bda::base + off, v);
}

void crtc_write(Machine& m, std::uint8_t reg, std::uint8_t value) {
  std::uint16_t port = bda16(m, bda::crtc_port);
  m.out(port, reg);
  m.out(static_cast<std::uint16_t>(port + 1), value);
}

// The range test comes first, so a mode byte above 7 in the data area counts as text and never
// indexes kModes.
bool text_mode(Machine& m) {
  std::uint8_t mode = bda8(m, bda::video_mode);
  return mode > 7 || kModes[mode].text;
}

// Linear address of a cell: two bytes each, character first, then attribute. With 80 columns and
// 1000h-byte pages, page 1, row 2, column 3 lies at 1000h + (160 + 3) * 2 = 1146h from the start
// of video memory.
std::uint32_t cell_address(Machine& m, std::uint8_t page, std::uint8_t row, std::uint8_t col) {
  std::uint16_t cols = bda16(m, bda::video_columns);
  std::uint32_t base = static_cast<std::uint32_t>(m.video_segment()) << 4;
  return base + page * bda16(m, bda::video_page_size) + (row * cols + col) * 2u;
}

// Each page has its own saved position, row in the high byte. It is stored even when the page is
// not on display; the hardware cursor moves only for the active page.
void set_cursor(Machine& m, std::uint8_t page, std::uint8_t row, std::uint8_t col) {
  set_bda16(m, static_cast<std::uint16_t>(bda::cursor_positions + (page & 7) * 2),
            static_cast<std::uint16_t>((row << 8) | col));
  if (page != bda8(m, bda::video_page)) return;
  std::uint16_t cols = bda16(m, bda::video_columns);
  // The CRTC counts cells, not bytes, so the page start is halved. A start of 1000h with 80
  // columns, row 2, column 3 gives 2048 + 163 = 08A3h: 08h to register 14, A3h to register 15.
  std::uint16_t pos =
      static_cast<std::uint16_t>(bda16(m, bda::video_page_start) / 2 + row * cols + col);
  crtc_write(m, 14, static_cast<std::uint8_t>(pos >> 8));
  crtc_write(m, 15, static_cast<std::uint8_t>(pos));
}

std::pair<std::uint8_t, std::uint8_t> cursor(Machine& m, std::uint8_t page) {
  std::uint16_t w = bda16(m, static_cast<std::uint16_t>(bda::cursor_positions + (page & 7) * 2));
  return {static_cast<std::uint8_t>(w >> 8), static_cast<std::uint8_t>(w)};
}

// Scrolls the rectangle up (lines > 0) or down (lines < 0); 0 clears it.
void scroll(Machine& m, int lines, std::uint8_t attribute, std::uint8_t top, std::uint8_t left,
            std::uint8_t bottom, std::uint8_t right) {
  std::uint8_t cols = static_cast<std::uint8_t>(bda16(m, bda::video_columns));
  if (right >= cols) right = static_cast<std::uint8_t>(cols - 1);
  if (bottom > 24) bottom = 24;
  // Tested after the clamping, so a rectangle that lies wholly off the screen or is inverted
  // changes nothing.
  if (top > bottom || left > right) return;
  if (!text_mode(m)) {
    m.report_unimplemented("INT 10h scroll in a graphics mode");
    return;
  }
  int height = bottom - top + 1;
  int n = lines < 0 ? -lines : lines;
  // A count of zero or of the whole height and more becomes the height: the copy loops then find
  // no row to move and every row is blanked.
  if (n == 0 || n >= height) n = height;
  std::uint8_t page = bda8(m, bda::video_page);
  auto copy_row = [&](int to, int from) {
    for (int c = left; c <= right; ++c)
      mem(m).write16(
          cell_address(m, page, static_cast<std::uint8_t>(to), static_cast<std::uint8_t>(c)),
          mem(m).read16(cell_address(m, page, static_cast<std::uint8_t>(from),
                                     static_cast<std::uint8_t>(c))));
  };
  auto blank_row = [&](int row) {
    for (int c = left; c <= right; ++c)
      mem(m).write16(
          cell_address(m, page, static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(c)),
          static_cast<std::uint16_t>((attribute << 8) | ' '));
  };
  if (lines >= 0) {
    // Upwards, rows are copied from the top, so each source is read before it is overwritten. For
    // rows 5 to 9 and n = 2, rows 5, 6 and 7 take 7, 8 and 9, then 8 and 9 are blanked.
    for (int row = top; row + n <= bottom; ++row) copy_row(row, row + n);
    for (int row = bottom - n + 1; row <= bottom; ++row) blank_row(row);
  } else {
    // Downwards, the order is reversed for the same reason: rows 9, 8 and 7 take 7, 6 and 5, then
    // 5 and 6 are blanked.
    for (int row = bottom; row - n >= top; --row) copy_row(row, row - n);
    for (int row = top; row < top + n; ++row) blank_row(row);
  }
}

// Works on the active page's saved cursor: the character changes row and col locally, a row past
// the bottom is brought back by a scroll, and set_cursor stores the result. The bell returns
// early, as it moves nothing.
void teletype(Machine& m, std::uint8_t ch) {
  std::uint8_t page = bda8(m, bda::video_page);
  auto [row, col] = cursor(m, page);
  std::uint8_t cols = static_cast<std::uint8_t>(bda16(m, bda::video_columns));
  switch (ch) {
    case 0x07:
      beep(m);
      return;
    case 0x08:
      // Backspace only moves the cursor: the cell keeps its character, and column 0 does not go
      // back to the row above.
      if (col > 0) --col;
      break;
    case 0x0A:
      ++row;
      break;
    case 0x0D:
      col = 0;
      break;
    default:
      if (text_mode(m)) {
        // Only the character byte is written, so the text takes on the colours already in the
        // cell.
        mem(m).write8(cell_address(m, page, row, col), ch);
      } else {
        m.report_unimplemented("INT 10h teletype in a graphics mode");
      }
      // The wrap comes with the character that fills the last column, not with the next one. A
      // character at row 24, column 79 of 80 therefore scrolls the screen at once.
      if (++col >= cols) {
        col = 0;
        ++row;
      }
      break;
  }
  if (row > 24) {
    // The new line takes the attribute of the cell at the cursor.
    std::uint8_t attr = text_mode(m) ? mem(m).read8(cell_address(m, page, 24, col) + 1) : 0;
    scroll(m, 1, attr, 0, 0, 24, static_cast<std::uint8_t>(cols - 1));
    // One scroll is enough however far down the cursor was set: the row goes straight to the last
    // line.
    row = 24;
  }
  set_cursor(m, page, row, col);
}

// Writes from the page's saved cursor and leaves that cursor where it was; a program that wants to
// go on moves it itself with AH 02h. Without with_attr, attr is ignored.
void write_cells(Machine& m, std::uint8_t page, std::uint8_t ch, std::uint8_t attr, bool with_attr,
                 std::uint16_t count) {
  if (!text_mode(m)) {
    m.report_unimplemented("INT 10h character write in a graphics mode");
    return;
  }
  auto [row, col] = cursor(m, page);
  std::uint32_t a = cell_address(m, page, row, col);
  // The cells are consecutive in memory, so a run passes the row end: with 80 columns, a count of
  // 4 at column 78 fills columns 78 and 79 and the first two of the next row. A count of 0 writes
  // nothing.
  for (std::uint16_t i = 0; i < count; ++i) {
    mem(m).write8(a + 2u * i, ch);
    if (with_attr) mem(m).write8(a + 2u * i + 1, attr);
  }
}

}  // namespace

// Fills in the data area first, then programs the adapter from it with the display off, clears
// video memory, and turns the display on last. The helpers read the data area, so the order
// matters. An unsupported mode is reported before anything changes.
void set_video_mode(Machine& m, std::uint8_t mode) {
  // Bit 7 is dropped, so 83h sets mode 3, and memory is cleared all the same.
  mode &= 0x7F;
  if (mode > 7) {
    m.report_unimplemented("INT 10h mode " + std::to_string(mode));
    return;
  }
  const ModeInfo& info = kModes[mode];
  std::uint16_t port = mode == 7 ? 0x3B4 : 0x3D4;
  // The mode-select bytes start at 80, after 64 bytes of CRTC sets, 8 of page sizes and 8 of
  // columns; mode 3 reads byte 83, 29h.
  std::uint8_t mode_select = kVideoParameters[80 + mode];
  set_bda8(m, bda::video_mode, mode);
  set_bda16(m, bda::video_columns, info.columns);
  set_bda16(m, bda::video_page_size, info.page_size);
  set_bda16(m, bda::video_page_start, 0);
  for (int p = 0; p < 8; ++p)
    set_bda16(m, static_cast<std::uint16_t>(bda::cursor_positions + p * 2), 0);
  set_bda8(m, bda::video_page, 0);
  // crtc_write takes its port from here, so this must be stored before the first register is
  // written.
  set_bda16(m, bda::crtc_port, port);
  set_bda8(m, bda::mode_select, mode_select);
  set_bda8(m, bda::colour_select, mode == 6 ? 0x3F : 0x30);

  m.out(static_cast<std::uint16_t>(port + 4), mode_select & 0xF7);  // display off while programming
  // The CRTC values come through the INT 1Dh vector, not from the array, so a program that points
  // the vector at its own table gets its own values.
  FarPtr table = m.vector(0x1D);
  for (std::uint8_t reg = 0; reg < 16; ++reg)
    crtc_write(m, reg,
               m.memory().read8(table + static_cast<std::uint16_t>(info.crtc_set * 16 + reg)));
  // Clear video memory: blanks with attribute 07h in text, zero in graphics.
  std::uint32_t base = static_cast<std::uint32_t>(mode == 7 ? 0xB000 : 0xB800) << 4;
  std::uint32_t size = info.text ? 0x4000 : 0x4000;
  for (std::uint32_t i = 0; i < size; i += 2)
    m.memory().write16(base + i, info.text ? 0x0720 : 0x0000);
  std::uint16_t shape = mode == 7 ? 0x0B0C : 0x0607;
  set_bda16(m, bda::cursor_shape, shape);
  crtc_write(m, 10, static_cast<std::uint8_t>(shape >> 8));
  crtc_write(m, 11, static_cast<std::uint8_t>(shape));
  // Page 0 is active by now, so this also programs the hardware cursor and not just the saved
  // position.
  set_cursor(m, 0, 0, 0);
  if (port == 0x3D4) m.out(0x3D9, bda8(m, bda::colour_select));
  m.out(static_cast<std::uint16_t>(port + 4), mode_select);
}

void beep(Machine& m) {
  // 896 Hz on PIT channel 2 for an eighth of a second. The ROM's video service
  // runs with interrupts on: a serial port keeps receiving through the tone.
  m.sti();
  m.out(0x43, 0xB6);
  // Low byte first, then high, as the control word above sets up: 0533h is 1331, and 1193180 /
  // 1331 is about 896 Hz.
  m.out(0x42, 0x33);
  m.out(0x42, 0x05);
  std::uint8_t b = m.in(0x61);
  // Bits 0 and 1 of port 61h gate the timer channel and the speaker; the other bits are written
  // back as read.
  m.out(0x61, b | 0x03);
  m.delay(kSecond / 8);
  m.out(0x61, b & 0xFC);
}

std::string screen_text(const Machine& m) {
  const Memory& memory = m.memory();
  std::uint16_t cols = memory.read16(bda::base + bda::video_columns);
  std::uint8_t page = memory.read8(bda::base + bda::video_page);
  std::uint32_t base = (static_cast<std::uint32_t>(m.video_segment()) << 4) +
                       page * memory.read16(bda::base + bda::video_page_size);
  std::string text;
  for (int row = 0; row < 25; ++row) {
    std::string line;
    for (int col = 0; col < cols; ++col) {
      std::uint8_t ch = memory.read8(base + (row * cols + col) * 2u);
      // A zero byte shows as a blank, so it becomes a space and is trimmed like one at the end of
      // a row.
      line.push_back(static_cast<char>(ch == 0 ? ' ' : ch));
    }
    // In a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole line is
    // erased and only the line end remains.
    line.erase(line.find_last_not_of(' ') + 1);
    text += line;
    text += "\r\n";
  }
  return text;
}

// The table and its vector must be in place before the first set_video_mode, which reads the CRTC
// values through them.
void install_video(Machine& m) {
  FarPtr table{layout::bios_segment, layout::video_parameter_offset};
  m.memory().write_block(table.linear(), kVideoParameters.data(), kVideoParameters.size());
  m.set_vector(0x1D, table);

  m.set_vector(0x10, m.add_handler(layout::bios_segment, [&m](Registers& r) {
    switch (r.ah()) {
      case 0x00:  // set mode AL
        set_video_mode(m, r.al());
        break;
      case 0x01:  // cursor shape CH start, CL end
        set_bda16(m, bda::cursor_shape, r.cx);
        crtc_write(m, 10, r.ch());
        crtc_write(m, 11, r.cl());
        break;
      case 0x02:  // cursor position BH page, DH row, DL column
        set_cursor(m, r.bh(), r.dh(), r.dl());
        break;
      case 0x03: {  // read cursor BH page -> DH row, DL column, CX shape
        auto [row, col] = cursor(m, r.bh());
        r.set_dh(row);
        r.set_dl(col);
        // The data area holds one shape for all pages, so BH does not affect CX.
        r.cx = bda16(m, bda::cursor_shape);
        break;
      }
      case 0x05: {  // select page AL
        std::uint8_t page = r.al() & 7;
        set_bda8(m, bda::video_page, page);
        std::uint16_t start = static_cast<std::uint16_t>(page * bda16(m, bda::video_page_size));
        set_bda16(m, bda::video_page_start, start);
        // The start address is in cells, as for the cursor: page 2 of 1000h bytes starts at 2000h,
        // so registers 12 and 13 get 10h and 00h.
        crtc_write(m, 12, static_cast<std::uint8_t>((start / 2) >> 8));
        crtc_write(m, 13, static_cast<std::uint8_t>(start / 2));
        auto [row, col] = cursor(m, page);
        // Writes back the same position: with the page now active and its start stored, this moves
        // the hardware cursor onto it.
        set_cursor(m, page, row, col);
        break;
      }
      case 0x06:  // scroll up AL lines (0 clears), BH attribute, CX top-left, DX bottom-right
      case 0x07:  // scroll down
        // A negative count means down. AL = 0 stays 0 either way, so both functions clear the
        // rectangle.
        scroll(m, r.ah() == 0x06 ? r.al() : -r.al(), r.bh(), r.ch(), r.cl(), r.dh(), r.dl());
        break;
      case 0x08: {  // read character and attribute at the cursor of page BH -> AL, AH
        auto [row, col] = cursor(m, r.bh());
        // One word read fills both halves: the character lands in AL, the attribute in AH.
        r.ax = m.memory().read16(cell_address(m, r.bh(), row, col));
        break;
      }
      case 0x09:  // write AL with attribute BL, CX times, at the cursor of page BH
        write_cells(m, r.bh(), r.al(), r.bl(), true, r.cx);
        break;
      case 0x0A:  // write AL CX times, attributes kept
        write_cells(m, r.bh(), r.al(), 0, false, r.cx);
        break;
      case 0x0E:  // teletype AL (07h beeps)
        teletype(m, r.al());
        break;
      case 0x0F:  // mode -> AL, columns -> AH, page -> BH
        r.set_al(bda8(m, bda::video_mode));
        r.set_ah(static_cast<std::uint8_t>(bda16(m, bda::video_columns)));
        r.set_bh(bda8(m, bda::video_page));
        break;
      case 0x12:  // EGA information (BL 10h): only an EGA answers
        // With another adapter the registers stay as they were, so the caller finds its own 10h
        // still in BL.
        if (r.bl() == 0x10 && m.config().video == VideoAdapter::ega) {
          r.set_bh(0x00);  // colour
          r.set_bl(0x03);  // 256 KiB
          r.cx = 0x0009;
        }
        break;
      default:
        m.report_unimplemented("INT 10h function " + std::to_string(r.ah()));
        break;
    }
  }));
}

}  // namespace pc::bios
