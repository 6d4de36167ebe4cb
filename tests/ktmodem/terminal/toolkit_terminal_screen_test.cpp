// The terminal drawn with the screen toolkit into emulated video memory, from
// a program of its own on the Desk: the window's work area and the full
// screen, cells with NUL characters moved whole, the beep, print screen, the
// speed change, and test mode's echo coming back through the terminal.
#include "ktmodem/terminal/toolkit_terminal_screen.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ktmodem/serial/serial_port.h"
#include "ktmodem/terminal/terminal_display.h"
#include "ktmodem/terminal/terminal_keys.h"
#include "pc/bios/bios_data.h"
#include "pc/devices/speaker.h"
#include "pc/line/serial_test_lines.h"
#include "resident/reslib_state.h"
#include "screen/window.h"
#include "tests/support/desk.h"

namespace {

using pc::le16;
using pc::u8;

// The test program's data segment as one struct. run() copies a filled one into the program image,
// and the program then works on the loaded copy in emulated memory, where the toolkit, the serial
// port and the terminal find their fields.
struct BindingData {
  resident::ResLibState reslib;
  le16 window_position;
  le16 text_attribute;
  le16 highlight_attribute;
  le16 colour_scheme;
  le16 colour_text;
  le16 colour_highlight;
  le16 full_screen;
  le16 cursor_position;
  std::array<u8, 48> tab_image;
  std::array<u8, 1600> window_image;
  std::array<u8, 4000> full_image;
  std::array<u8, 852> content_image;
  modem::SerialPortState serial;
  le16 comm_port;
  le16 current_menus_off;
  le16 current_terminal;
  modem::TerminalState terminal;
};
// Alignment 1 lets the struct be viewed in place at whatever address the segment gets, and leaves
// no padding between fields. A member with a stricter alignment would break both.
static_assert(alignof(BindingData) == 1);

// The struct starts at offset 0 of the data segment, so each offsetof is also the offset the
// toolkit needs within that segment.
constexpr screen::WindowFields kFields = {
    .window_position = offsetof(BindingData, window_position),
    .text_attribute = offsetof(BindingData, text_attribute),
    .highlight_attribute = offsetof(BindingData, highlight_attribute),
    .colour_scheme = offsetof(BindingData, colour_scheme),
    .colour_text = offsetof(BindingData, colour_text),
    .colour_highlight = offsetof(BindingData, colour_highlight),
    .full_screen = offsetof(BindingData, full_screen),
    .cursor_position = offsetof(BindingData, cursor_position),
    .tab_image = offsetof(BindingData, tab_image),
    .window_image = offsetof(BindingData, window_image),
    .full_image = offsetof(BindingData, full_image),
    .content_image = offsetof(BindingData, content_image),
};

struct Setup {
  bool full_screen = true;
  std::uint16_t window_position = 0;
  std::uint16_t terminal = modem::kTerminalVt100;
  bool test_mode = false;
};

// Runs the terminal over the toolkit inside a program and keeps what the
// screen showed when it had taken the bytes.
class Binding {
 public:
  Binding() : desk_(desk::DeskOptions{.video = pc::VideoAdapter::ega}) {
    // The line sits on port 2, the number run() puts in comm_port; the two must agree or the speed
    // tests would look at a line nobody opened.
    desk_.machine().attach_serial(2, &line_);
  }

  // Builds the data, installs a program that feeds the bytes to the terminal, and starts it by
  // typing its name. The checks read copies the program takes before it returns.
  void run(const Setup& setup, std::string bytes,
           std::function<void(pc::Machine&, BindingData&)> before = {}) {
    BindingData initial{};
    initial.text_attribute = 0x07;
    initial.highlight_attribute = 0x70;
    initial.serial = modem::initial_serial_port_state();
    initial.serial.test_mode = setup.test_mode ? 1 : 0;
    initial.comm_port = 2;
    initial.current_menus_off = 1;
    initial.current_terminal = setup.terminal;
    initial.full_screen = setup.full_screen ? 1 : 0;
    initial.window_position = setup.window_position;
    initial.terminal = modem::initial_terminal_state();
    std::vector<std::uint8_t> image(sizeof initial);
    std::memcpy(image.data(), &initial, sizeof initial);
    desk_.add_program(
        "TERMTEST",
        [this, bytes, before](pc::Machine& m, const pc::ProgramStart& s) -> int {
          // From here on the loaded copy counts; changes to it do not reach the struct the image
          // was made from.
          BindingData& d = m.memory().object_at<BindingData>(pc::FarPtr{s.data_segment, 0});
          d.reslib.video_segment = m.video_segment();
          d.reslib.page_offset = 0;
          d.reslib.screen_touched = 1;
          d.reslib.ega_present = 1;
          // Runs after the data is set up and before the terminal takes a byte, so a test can
          // place cells directly in video memory.
          if (before) before(m, d);
          screen::Window w{m, s.data_segment, screen::modem_geometry, kFields};
          // The objects depend on each other in a ring: the port's callback needs the terminal,
          // the terminal its surface, the surface the port. The callback therefore captures this
          // pointer by reference, and it must be set once t exists and before the first byte is
          // fed, or an echoed byte would go through null.
          modem::Terminal* terminal = nullptr;
          modem::SerialPortContext port{
              m,
              s.data_segment,
              offsetof(BindingData, serial),
              offsetof(BindingData, comm_port),
              s.code_segment,
              [&terminal](std::uint8_t b) { modem::term_display(*terminal, b); }};
          modem::ToolkitTerminalScreen surface(w, port, d.current_menus_off);
          modem::Terminal t{d.terminal, d.current_terminal, surface};
          terminal = &t;
          for (char c : bytes) modem::term_display(t, static_cast<std::uint8_t>(c));
          // Everything is copied out while the program still runs, since the prompt writes to the
          // same screen after it ends. 4000 bytes are 25 rows of 80 cells, two bytes each.
          video_.resize(4000);
          m.memory().read_block(static_cast<std::uint32_t>(m.video_segment()) << 4, video_.data(),
                                4000);
          cursor_ = m.memory().read16(pc::bda::base + pc::bda::cursor_positions);
          data_ = d;
          tones_ = m.speaker().tones_started();
          print_status_ = m.memory().read8(pc::bda::print_screen_status);
          // Closing comes after the copy, so data_ shows the serial state with the port as the
          // terminal left it.
          modem::port_close(port);
          return 0;
        },
        image, 64);
    // Clearing the screen first keeps old prompt text out of the rows the tests read.
    desk_.type("cls\r");
    desk_.type("termtest\r");
  }

  char ch(int row, int column) const {
    // A row takes 160 bytes, with the character in the even byte and its attribute after it: row
    // 4, column 13 is byte 666, its attribute byte 667. Before run() the vector is empty and at()
    // throws.
    return static_cast<char>(video_.at(static_cast<std::size_t>(row * 160 + column * 2)));
  }
  u8 attr(int row, int column) const {
    return video_.at(static_cast<std::size_t>(row * 160 + column * 2 + 1));
  }
  std::string text(int row, int from, int to) const {
    std::string s;
    for (int c = from; c <= to; ++c) s += ch(row, c);
    return s;
  }
  // The BIOS keeps row and column in one word, row in the high byte: 0805h is row 8, column 5.
  int cursor_row() const { return cursor_ >> 8; }
  int cursor_column() const { return cursor_ & 0xFF; }

  // Declared before the desk, whose machine holds its address, so it is destroyed after it.
  pc::ScriptedLine line_;
  desk::Desk desk_;
  std::vector<std::uint8_t> video_;
  std::uint16_t cursor_ = 0;
  BindingData data_{};
  std::uint64_t tones_ = 0;
  u8 print_status_ = 0;
};

TEST(ToolkitTerminalScreen, WindowWorkArea) {
  // Window position 1: the work area starts at screen row 7, column 1.
  Binding b;
  b.run({.full_screen = false, .window_position = 1}, "\x1b[2Jhello\r\nnext");
  // The window shows the sequence as text although the terminal is a VT100: the ESC leaves no
  // cell, and [2J takes columns 1 to 3.
  EXPECT_EQ(b.text(7, 1, 8), "[2Jhello");
  EXPECT_EQ(b.text(8, 0, 5), " next ");
  EXPECT_EQ(b.cursor_row(), 8);
  EXPECT_EQ(b.cursor_column(), 5);
  // The terminal counts rows from the top of its work area, so its row 1 is screen row 8.
  EXPECT_EQ(b.data_.terminal.term_row, 1);
}

TEST(ToolkitTerminalScreen, WindowScrollStaysInTheWorkArea) {
  Binding b;
  // At position 0 the work area covers screen rows 3 to 8. Five line feeds bring the cursor to its
  // last row and the sixth scrolls "top" out; the carriage return puts "low" at the left edge.
  b.run({.full_screen = false, .window_position = 0}, "top" + std::string(6, '\n') + "\rlow",
        [](pc::Machine& m, BindingData&) {
          pc::Memory& mem = m.memory();
          const std::uint32_t base = static_cast<std::uint32_t>(m.video_segment()) << 4;
          for (int c = 0; c < 80; ++c) {
            mem.write8(base + 2 * (2 * 80 + c), 'T');  // row above the work area
            mem.write8(base + 2 * (9 * 80 + c), 'B');  // row below it
          }
          mem.write8(base + 2 * (3 * 80 + 72), '|');  // right of the work area
        });
  EXPECT_EQ(b.text(8, 1, 3), "low");
  EXPECT_EQ(b.text(3, 1, 3), "   ") << "scrolled out";
  EXPECT_EQ(b.ch(2, 1), 'T');
  EXPECT_EQ(b.ch(9, 1), 'B');
  EXPECT_EQ(b.ch(3, 72), '|');
}

TEST(ToolkitTerminalScreen, FullScreenCellsAndAttributes) {
  Binding b;
  // ESC [ 5;10 H counts from 1, so A, B and a reversed C land in row 4, columns 9 to 11. Inserting
  // two characters at column 9 moves them to 11 to 13, and C has to take its attribute along.
  b.run({}, "\x1b[2J\x1b[5;10HAB\x1b[7mC\x1b[m\x1b[5;10H\x1b[2@");
  EXPECT_EQ(b.text(4, 9, 13), "  ABC");
  EXPECT_EQ(b.attr(4, 13), 0x70);
  EXPECT_EQ(b.attr(4, 12), 0x07);
  EXPECT_EQ(b.cursor_row(), 4);
  EXPECT_EQ(b.cursor_column(), 9);
}

TEST(ToolkitTerminalScreen, NulCellsMoveWhole) {
  // Cells never written hold NUL characters; moving them keeps both bytes.
  Binding b;
  // Deleting the x at column 0 pulls the next two cells left. The first has a NUL character, the
  // second a zero attribute, so a move that treats zero as an end or as a blank loses one of them.
  b.run({}, "\x1b[1;1H\x1b[P", [](pc::Machine& m, BindingData&) {
    pc::Memory& mem = m.memory();
    const std::uint32_t base = static_cast<std::uint32_t>(m.video_segment()) << 4;
    mem.write8(base + 0, 'x');
    mem.write8(base + 2, 0x00);
    mem.write8(base + 3, 0x1E);
    mem.write8(base + 4, 'y');
    mem.write8(base + 5, 0x00);
  });
  EXPECT_EQ(b.ch(0, 0), '\0');
  EXPECT_EQ(b.attr(0, 0), 0x1E);
  EXPECT_EQ(b.ch(0, 1), 'y');
  EXPECT_EQ(b.attr(0, 1), 0x00);
}

TEST(ToolkitTerminalScreen, BeepAndPrintScreen) {
  Binding b;
  b.run({}, "\a\x1b[2Jprinted\x1b#7");
  EXPECT_GT(b.tones_, 0u);
  EXPECT_EQ(b.print_status_, 0x00) << "INT 05h ran";
  // The printed text shows that the screen's contents reached the printer, beyond the status byte.
  EXPECT_NE(b.desk_.read_file("PRINTER.OUT").find("printed"), std::string::npos);
}

TEST(ToolkitTerminalScreen, SetSpeedReopensThePort) {
  Binding b;
  b.run({}, "\x1b[12w");
  // Both ends are checked: the code kept in the port's state and the speed the line was really
  // opened with.
  EXPECT_EQ(b.data_.serial.port_speed_code, 0xE0);
  EXPECT_EQ(b.line_.format().baud, 9600u);
}

// A selector that names no speed while the speed is AUTO (the code FFh, which
// the BIOS would take for 9600 baud, 8 bits, even parity, 2 stop bits): the
// port reopens at 300 baud in the line code, as on-line mode opens it.
TEST(ToolkitTerminalScreen, NoSpeedNamedUnderAutoReopensAt300) {
  for (const auto& [terminal, bytes] :
       {std::pair{modem::kTerminalVt52, "\x1brF"}, std::pair{modem::kTerminalVt100, "\x1b[6w"}}) {
    Binding c;
    c.run({.terminal = terminal}, bytes);
    // The stored code stays at AUTO; only the line itself gets 300 baud, no parity, 8 data bits
    // and 1 stop bit.
    EXPECT_EQ(c.data_.serial.port_speed_code, 0xFF) << bytes;
    EXPECT_EQ(c.line_.format().baud, 300u) << bytes;
    EXPECT_EQ(c.line_.format().parity, 'N') << bytes;
    EXPECT_EQ(c.line_.format().stop_bits, 1) << bytes;
    EXPECT_EQ(c.line_.format().data_bits, 8) << bytes;
  }
}

TEST(ToolkitTerminalScreen, TestModeAnswerComesBack) {
  // VT52 identify answers ESC K; in test mode it is shown as received and
  // erases the rest of the line.
  Binding b;
  // ESC E clears the screen and abc fills columns 0 to 2. ESC Y adds 20h to each coordinate, so
  // space and ! mean row 0, column 1. The echoed ESC K erases from there, leaving only the a.
  b.run({.terminal = modem::kTerminalVt52, .test_mode = true},
        "\x1b"
        "Eabc\x1bY !\x1bZ");
  EXPECT_EQ(b.text(0, 0, 3), "a   ");
}

TEST(ToolkitTerminalScreen, BiosKeys) {
  // Keys typed before the program starts wait in the BIOS buffer.
  desk::Desk d;
  std::string seen;
  d.add_program("KEYTEST", [&seen](pc::Machine& m, const pc::ProgramStart&) -> int {
    modem::BiosTerminalKeys keys(m);
    modem::TerminalState s = modem::initial_terminal_state();
    while (true) {
      const std::uint16_t k = modem::term_read_key(s, modem::kTerminalVt100, keys);
      if (k == 0x001B && !modem::term_key_ready(s, modem::kTerminalVt100, keys)) break;
      seen += static_cast<char>(k);
      if (k == 'q') break;
    }
    return 0;
  });
  d.type("keytest\r");
  d.press("UP");
  d.type("q");
  // The state is the initial one, with neither keypad mode on, so the up arrow gives its plain
  // digit 8.
  EXPECT_EQ(seen, "8q");
}

}  // namespace
