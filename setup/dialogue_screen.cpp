/*
 * Draws text, edits typed lines and sounds tones through BIOS interrupts and the timer and speaker
 * ports. Text output and the line editor both work in cell numbers, row and column folded into one
 * count, so running on into the next row is plain addition. The page and the monochrome flag are
 * settled once in the constructor, and the cursor and character calls depend on them. Where the
 * cursor stands is not stored here: it is asked of the BIOS when needed.
 */
#include "setup/dialogue_screen.h"

#include <algorithm>

#include "pc/bios/bios_data.h"

namespace setup {
namespace {

constexpr std::uint8_t kAttribute = 0x07;
constexpr std::uint16_t kColourCursor = 0x0607;
constexpr std::uint16_t kMonoCursor = 0x0B0C;
constexpr std::uint32_t kTimerInputHz = 1193182;

// Scan codes of the editing keys.
constexpr std::uint8_t kScanHome = 0x47;
constexpr std::uint8_t kScanLeft = 0x4B;
constexpr std::uint8_t kScanRight = 0x4D;
constexpr std::uint8_t kScanEnd = 0x4F;
constexpr std::uint8_t kScanDelete = 0x53;

constexpr std::uint8_t kBackspace = 0x08;
constexpr std::uint8_t kReturn = 0x0D;
constexpr std::uint8_t kEscape = 0x1B;

constexpr int kLastCell = kScreenRows * kScreenColumns - 1;

// A low byte of 0xE0 is also a printable character; only a scan code beside it marks a grey
// editing key.
bool extended(std::uint16_t key) {
  std::uint8_t c = key & 0xFF;
  return c == 0 || (c == 0xE0 && (key >> 8) != 0);
}

}  // namespace

SetupScreen::SetupScreen(pc::Machine& m) : m_(m) {
  pc::Registers r = m_.registers();
  r.set_ah(0x0F);  // mode -> AL, columns -> AH, page -> BH
  video(r);
  page_ = r.bh();
  monochrome_ = r.al() == 7;
  // Modes 0 to 3 and 7 are the text modes; 0 and 1 have 40 columns and fail the first test.
  // Setting a mode makes page 0 the active one, so page_ follows.
  if (r.ah() != kScreenColumns || (r.al() > 3 && r.al() != 7)) {
    pc::Registers set = m_.registers();
    set.ax = monochrome_ ? 0x0007 : 0x0003;
    video(set);
    page_ = 0;
  }
}

void SetupScreen::video(pc::Registers& r) { m_.interrupt(0x10, r); }

void SetupScreen::clear() {
  pc::Registers r = m_.registers();
  r.ax = 0x0600;  // scroll up, AL 0: blank the window
  // The blanked cells take this attribute, and put_char's BIOS call leaves attributes alone, so
  // later text appears in it.
  r.set_bh(kAttribute);
  r.cx = 0x0000;
  r.set_dh(kScreenRows - 1);
  r.set_dl(kScreenColumns - 1);
  video(r);
  locate(1, 1);
}

void SetupScreen::locate(int row, int column) { set_cursor({row, column}); }

void SetupScreen::set_cursor(Position p) {
  pc::Registers r = m_.registers();
  r.set_ah(0x02);
  r.set_bh(page_);
  // The BIOS counts rows and columns from 0, the dialogue from 1; cursor() adds the 1 back.
  r.set_dh(static_cast<std::uint8_t>(p.row - 1));
  r.set_dl(static_cast<std::uint8_t>(p.column - 1));
  video(r);
}

SetupScreen::Position SetupScreen::cursor() {
  pc::Registers r = m_.registers();
  r.set_ah(0x03);
  r.set_bh(page_);
  video(r);
  return {r.dh() + 1, r.dl() + 1};
}

SetupScreen::Position SetupScreen::position_of(int cell) {
  // Cell 80 is row 2, column 1; cell 1999 is row 25, column 80, and anything beyond stays there.
  cell = std::clamp(cell, 0, kLastCell);
  return {cell / kScreenColumns + 1, cell % kScreenColumns + 1};
}

void SetupScreen::show_cursor() {
  pc::Registers r = m_.registers();
  r.set_ah(0x01);
  r.cx = monochrome_ ? kMonoCursor : kColourCursor;
  video(r);
}

// Every byte is a glyph here: texts read from the file may hold control bytes.
void SetupScreen::put_char(std::uint8_t c) {
  pc::Registers r = m_.registers();
  r.set_ah(0x0A);
  r.set_al(c);
  r.set_bh(page_);
  r.cx = 1;
  video(r);
}

void SetupScreen::write(std::string_view text) {
  int cell = cell_of(cursor());
  for (char c : text) {
    // The BIOS call in put_char does not advance the cursor, so it is placed anew for each
    // character.
    set_cursor(position_of(cell));
    put_char(static_cast<std::uint8_t>(c));
    // The last cell of the screen keeps the cursor: nothing ever scrolls.
    if (cell < kLastCell) ++cell;
  }
  set_cursor(position_of(cell));
}

void SetupScreen::write_line(std::string_view text) {
  write(text);
  Position p = cursor();
  set_cursor({std::min(p.row + 1, kScreenRows), 1});
}

void SetupScreen::write_at(int row, int column, std::string_view text) {
  locate(row, column);
  write(text);
}

std::uint16_t SetupScreen::read_key() {
  pc::Registers r = m_.registers();
  r.ax = 0x0000;
  m_.interrupt(0x16, r);
  return r.ax;
}

// Keeps the entry and the insertion point `at` apart from the screen, and after each change
// redraws only from the changed character on. Cells are counted from where the cursor stood at the
// call, so callers locate first. Control keys without a meaning here are ignored.
std::string SetupScreen::read_line() {
  const int origin = cell_of(cursor());
  std::string entry;
  std::size_t at = 0;
  // Redraws from `from` on, blanking what a shorter entry left behind.
  auto redraw = [&](std::size_t from, std::size_t old_size) {
    set_cursor(position_of(origin + static_cast<int>(from)));
    std::string tail = entry.substr(std::min(from, entry.size()));
    // Deleting the b of "abcd" leaves "acd": "cd" is written from the second cell and one blank
    // covers the old d.
    if (old_size > entry.size()) tail.append(old_size - entry.size(), ' ');
    write(tail);
    set_cursor(position_of(origin + static_cast<int>(at)));
  };
  for (;;) {
    const std::uint16_t key = read_key();
    const std::uint8_t c = key & 0xFF;
    const std::size_t old_size = entry.size();
    if (extended(key)) {
      switch (key >> 8) {
        case kScanLeft:
          if (at > 0) --at;
          break;
        case kScanRight:
          if (at < entry.size()) ++at;
          break;
        case kScanHome:
          at = 0;
          break;
        case kScanEnd:
          at = entry.size();
          break;
        case kScanDelete:
          if (at < entry.size()) {
            entry.erase(at, 1);
            redraw(at, old_size);
          }
          break;
      }
      set_cursor(position_of(origin + static_cast<int>(at)));
      continue;
    }
    if (c == kReturn) break;
    if (c == kBackspace) {
      if (at == 0) continue;
      // `at` steps back before the erase, so it already names the removed character's cell when
      // redraw reads it.
      entry.erase(--at, 1);
      redraw(at, old_size);
    } else if (c == kEscape) {
      entry.clear();
      at = 0;
      redraw(0, old_size);
    } else if (c >= 0x20 && c != 0x7F) {
      if (entry.size() >= kLongestEntry) {
        beep();
        continue;
      }
      entry.insert(entry.begin() + static_cast<std::ptrdiff_t>(at), static_cast<char>(c));
      ++at;
      // The new character stands one before the moved insertion point, so the redraw begins there.
      redraw(at - 1, old_size);
    }
  }
  Position end = position_of(origin + static_cast<int>(entry.size()));
  set_cursor({std::min(end.row + 1, kScreenRows), 1});
  return entry;
}

std::uint32_t SetupScreen::tick_count() {
  pc::Registers r = m_.registers();
  r.ax = 0x0000;
  m_.interrupt(0x1A, r);
  return (static_cast<std::uint32_t>(r.cx) << 16) | r.dx;
}

void SetupScreen::tone(std::uint32_t hz, int ticks) {
  // 1024 Hz gives 1193182 / 1024 = 1165, sent as 0x8D and then 0x04. The divisor has 16 bits, so
  // hz must be at least 19: 18 would need 66287.
  const std::uint16_t divisor = static_cast<std::uint16_t>(kTimerInputHz / hz);
  m_.out(0x43, 0xB6);  // channel 2, low then high byte, square wave
  m_.out(0x42, static_cast<std::uint8_t>(divisor));
  m_.out(0x42, static_cast<std::uint8_t>(divisor >> 8));
  const std::uint8_t port_b = m_.in(0x61);
  // Start on a tick so that the tone lasts whole ticks.
  std::uint32_t start = tick_count();
  while (tick_count() == start) {
  }
  // Bits 0 and 1 of port 0x61 gate timer channel 2 and the speaker; the other bits belong to other
  // hardware and are written back as read.
  m_.out(0x61, port_b | 0x03);
  start = tick_count();
  auto elapsed = [&] {
    std::uint32_t now = tick_count();
    // The tick count starts again from 0 at midnight; a start on the day's last tick and a reading
    // of 0 then give 1.
    return now >= start ? now - start : now + pc::bda::ticks_per_day - start;
  };
  while (elapsed() < static_cast<std::uint32_t>(ticks)) {
  }
  m_.out(0x61, port_b & 0xFC);
}

void SetupScreen::beep() { tone(1024, 2); }

}  // namespace setup
