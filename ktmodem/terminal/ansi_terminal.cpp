#include "ktmodem/terminal/ansi_terminal.h"

#include <algorithm>
#include <array>

#include "ktmodem/terminal/terminal_cursor.h"
#include "ktmodem/terminal/terminal_display.h"
#include "pcterm/key_encoding.h"

namespace modem {

namespace {

constexpr std::uint8_t kCr = 0x0D;

pcterm::PcDisplay display_of(const Terminal& t) {
  return t.screen.monochrome() ? pcterm::PcDisplay::monochrome : pcterm::PcDisplay::colour;
}

// The emulator the handle names, made for this area and display when there
// is none; a handle naming something else (another display, an object not
// ours) gets a new one.
AnsiEmulator& emulator(const Terminal& t) {
  AnsiHome& home = *t.ansi;
  const pcterm::PcDisplay display = display_of(t);
  auto* e = dynamic_cast<AnsiEmulator*>(home.objects.find(home.handle));
  if (e != nullptr && e->display == display) return *e;
  if (e != nullptr) home.objects.release(home.handle);
  const AnsiArea area = ansi_area(t);
  auto made = std::make_unique<AnsiEmulator>(area.rows, area.columns, display);
  e = made.get();
  home.handle = home.objects.keep(std::move(made));
  return *e;
}

// A change of view or menu line resizes the emulator; everything is drawn again.
void fit(const Terminal& t, AnsiEmulator& e) {
  const AnsiArea area = ansi_area(t);
  e.cells.resize(area.rows, area.columns);
}

void draw(const Terminal& t, AnsiEmulator& e) {
  e.damage.clear();
  e.cells.take_row_damage(e.damage);
  std::array<pcterm::PcCell, 80> cells{};
  std::array<TerminalCell, 80> row{};
  for (const pcterm::CellRect& d : e.damage) {
    const int width = std::min<int>(d.right - d.left, static_cast<int>(row.size()));
    e.cells.row_cells(d.top, d.left, d.left + width, cells.data());
    for (int c = 0; c < width; ++c)
      row[static_cast<std::size_t>(c)] = {cells[static_cast<std::size_t>(c)].character,
                                          cells[static_cast<std::size_t>(c)].attribute};
    t.screen.put_cells(d.top, d.left, std::span(row).first(static_cast<std::size_t>(width)));
  }
  const VTermPos at = e.cells.cursor();
  set_term_row(t.state, at.row);
  set_term_col(t.state, at.col);
  if (e.cells.take_bells() > 0) t.screen.beep();
}

// Answers (cursor reports, device attributes) go out once drawing is done:
// in test mode each comes straight back into the terminal.
void answer(const Terminal& t, AnsiEmulator& e) {
  if (!e.cells.has_outgoing()) return;
  const std::string out = e.cells.take_outgoing();
  for (char c : out) t.screen.transmit(static_cast<std::uint8_t>(c));
}

}  // namespace

AnsiArea ansi_area(const Terminal& t) {
  const TerminalGeometry g = terminal_geometry(t.screen.view());
  return {g.vt_bottom + 1, g.last_column + 1};
}

void ansi_display(const Terminal& t, std::span<const std::uint8_t> bytes) {
  AnsiEmulator& e = emulator(t);
  fit(t, e);
  e.fed.clear();
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (t.state.auto_linefeed == 0) {
    e.text.convert(text, e.fed);
  } else {
    // Automatic line feed: a received carriage return also starts a new line.
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t cr = std::min(text.find(static_cast<char>(kCr), at), text.size());
      e.text.convert(text.substr(at, cr - at), e.fed);
      if (cr < text.size()) e.text.convert("\r\n", e.fed);
      at = cr + 1;
    }
  }
  e.cells.feed(e.fed);
  draw(t, e);
  answer(t, e);
}

void ansi_redraw(const Terminal& t) {
  AnsiEmulator& e = emulator(t);
  fit(t, e);
  e.cells.damage_all();
  draw(t, e);
}

void ansi_new_call(const Terminal& t) {
  AnsiEmulator& e = emulator(t);
  fit(t, e);
  e.cells.reset();
  e.text = {};
  draw(t, e);
}

std::string ansi_key_bytes(const Terminal& t, std::uint16_t key) {
  AnsiEmulator& e = emulator(t);
  e.cells.take_outgoing();
  if (pcterm::send_key(e.cells, key) != pcterm::KeyOutcome::sent) return {};
  return e.cells.take_outgoing();
}

}  // namespace modem
