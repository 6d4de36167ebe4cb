// The ANSI terminal on line in KTMODEM: recorded streams (vttest's screens,
// vim, top, ls, colours, code page 437 art) arrive on COM1 and the terminal
// area of each view must show, cell for cell, what libvterm's own screen
// shows for them after HOST's mapping, on a colour and a monochrome adapter.
#include "ktmodem/terminal/ansi_terminal.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pc/line/serial_test_lines.h"
#include "pcterm/cp437_text.h"
#include "tests/ktmodem/online/online_desk.h"
#include "tests/pcterm/reference_screen.h"
#include "tests/pcterm/terminal_streams.h"

namespace {

using onlinetest::kMillisecond;
using onlinetest::kSecond;
using onlinetest::Nanos;
using onlinetest::OnlineDesk;

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct View {
  const char* name;
  bool full_screen;
  bool menus_off;
  int top, left, rows, columns;  // the terminal area on the screen
};

constexpr View kViews[] = {
    {"full screen, menus off", true, true, 0, 0, 24, 80},
    {"full screen, menus on", true, false, 0, 0, 23, 80},
    {"small window", false, false, 3, 1, 6, 71},
};

// KTMODEM resident with ANSI for entry 0, on line from the main screen at
// 9600 baud in the view asked for.
struct AnsiDesk {
  explicit AnsiDesk(const View& v, desk::DeskOptions options = {}) : k(&line, options) {
    k.block().entry_terminal[0] = modem::kTerminalAnsi;
    k.block().entry_screen[0] = v.full_screen ? 1 : 0;
    k.block().menus_off[0] = v.menus_off ? 1 : 0;
    k.data().current_terminal = modem::kTerminalAnsi;
    k.data().serial.port_speed_code = 0xE0;
    k.data().serial.xon_xoff_enabled = 0;
    k.key("ALT-M");
    k.key("F6", 4 * kSecond);
  }

  // The bytes at line speed, and time for the last of them to be drawn.
  void receive(std::string_view bytes) {
    line.send(bytes);
    const Nanos line_time = static_cast<Nanos>(bytes.size() + 100) * (10 * kSecond / 9600);
    for (Nanos t = 0; t < 2 * line_time && line.pending() > 0; t += 200 * kMillisecond)
      k.advance(200 * kMillisecond);
    k.advance(200 * kMillisecond);
  }

  pc::ScriptedLine line;
  OnlineDesk k;
};

std::string differences(OnlineDesk& k, const View& v, const pcterm::testing::ReferenceScreen& model,
                        pcterm::PcDisplay display) {
  std::string out;
  int shown = 0;
  for (int r = 0; r < v.rows; ++r)
    for (int c = 0; c < v.columns; ++c) {
      const pcterm::PcCell want = model.pc(r, c, display);
      const desk::Cell got = k.d.cell(v.top + r, v.left + c);
      if ((got.character == want.character && got.attribute == want.attribute) || ++shown > 5)
        continue;
      char text[96];
      std::snprintf(text, sizeof text, "(%d,%d) has %02X/%02X, the model %02X/%02X\n", r, c,
                    got.character, got.attribute, want.character, want.attribute);
      out += text;
    }
  const VTermPos at = model.cursor();
  if (k.online().terminal.term_row.as_signed() != at.row ||
      k.online().terminal.term_col.as_signed() != at.col)
    out += "terminal cursor at " + std::to_string(k.online().terminal.term_row.as_signed()) + "," +
           std::to_string(k.online().terminal.term_col.as_signed()) + ", the model's at " +
           std::to_string(at.row) + "," + std::to_string(at.col) + "\n";
  return out;
}

struct Stream {
  std::string name;
  std::string bytes;
  std::vector<std::size_t> screens;  // where each screen is complete
};

// vttest's sessions are checked at each of their screens (the offsets in the
// .marks files), the other streams at their end.
std::vector<Stream> streams() {
  std::vector<Stream> out;
  for (const char* name : {"movements", "features", "vt102", "charsets", "colours"}) {
    const std::string base = std::string(KTMODEM_TERMINAL_FIXTURES) + "/vttest_" + name;
    Stream s{std::string("vttest ") + name, read_file(base + ".bin"), {}};
    std::ifstream marks(base + ".marks");
    for (std::size_t m; marks >> m;)
      if (m > 0) s.screens.push_back(m);
    s.screens.push_back(s.bytes.size());
    out.push_back(std::move(s));
  }
  for (const char* name :
       {"vim_open.bin", "top_batch.bin", "ls_color.bin", "colour_test.bin", "cp437_art.bin"}) {
    Stream s{name, pcterm::testing::fixture(name), {}};
    s.screens.push_back(s.bytes.size());
    out.push_back(std::move(s));
  }
  return out;
}

// libvterm's screen fed what the ANSI terminal feeds it.
void feed_model(pcterm::testing::ReferenceScreen& model, pcterm::Cp437Text& text,
                std::string_view bytes) {
  std::string fed;
  text.convert(bytes, fed);
  model.feed(fed);
}

TEST(AnsiTerminal, EveryViewShowsWhatLibvtermsScreenShows) {
  for (const View& v : kViews) {
    for (const Stream& s : streams()) {
      SCOPED_TRACE(s.name + " in the " + v.name);
      ASSERT_FALSE(s.bytes.empty());
      AnsiDesk a(v);
      ASSERT_EQ(a.k.data().full_screen, v.full_screen ? 1 : 0);
      pcterm::testing::ReferenceScreen model(v.rows, v.columns);
      pcterm::Cp437Text text;
      std::size_t at = 0;
      for (std::size_t end : s.screens) {
        SCOPED_TRACE("the screen ending at " + std::to_string(end));
        const std::string_view piece = std::string_view(s.bytes).substr(at, end - at);
        a.receive(piece);
        feed_model(model, text, piece);
        at = end;
        EXPECT_EQ(differences(a.k, v, model, pcterm::PcDisplay::colour), "");
      }
    }
  }
}

TEST(AnsiTerminal, AMonochromeAdapterShowsUnderlineAndIntensity) {
  desk::DeskOptions mda;
  mda.video = pc::VideoAdapter::mda;
  for (const char* name : {"colour_test.bin", "vim_open.bin"}) {
    SCOPED_TRACE(name);
    AnsiDesk a(kViews[0], mda);
    const std::string bytes = pcterm::testing::fixture(name);
    a.receive(bytes);
    pcterm::testing::ReferenceScreen model(24, 80);
    pcterm::Cp437Text text;
    feed_model(model, text, bytes);
    EXPECT_EQ(differences(a.k, kViews[0], model, pcterm::PcDisplay::monochrome), "");
  }
}

}  // namespace
