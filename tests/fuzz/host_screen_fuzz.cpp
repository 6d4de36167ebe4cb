// libFuzzer target: HOST's screen, a program's output through libvterm and
// our cell mapping into the PC's video memory. The input is read as a small
// program of operations, so that mutations build the streams that matter:
// raw bytes, control sequences with long parameter lists, OSC, DCS, APC, PM
// and SOS strings, UTF-8 (well-formed, broken, C1 controls, combining marks),
// the screen drawn between pieces, and changes of video mode (the terminal
// made again at the new size, as the next HOST run makes it). After every
// drawing the video memory must hold the terminal's cells and the BIOS
// cursor its cursor.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>

#include "host/app/video_renderer.h"
#include "pc/bios/bios_data.h"
#include "pc/boot.h"
#include "pc/machine.h"
#include "pcterm/cell_terminal.h"

namespace {

class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool done() const { return at_ >= size_; }
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::string bytes(std::size_t n) {
    n = std::min(n, size_ - at_);
    std::string s(reinterpret_cast<const char*>(data_ + at_), n);
    at_ += n;
    return s;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

void utf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18 & 0x07));
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The machines are made once (a machine costs far more than a run); a mode
// set clears the screen and the BIOS state a renderer reads.
pc::Machine& machine_for(pc::VideoAdapter video) {
  auto make = [](pc::VideoAdapter v) {
    pc::MachineConfig config;
    config.clock = pc::Clock::Kind::virtual_time;
    config.video = v;
    auto machine = std::make_unique<pc::Machine>(config);
    pc::boot(*machine);
    return machine;
  };
  static const std::unique_ptr<pc::Machine> colour = make(pc::VideoAdapter::cga),
                                            mono = make(pc::VideoAdapter::mda);
  return video == pc::VideoAdapter::mda ? *mono : *colour;
}

struct Screen {
  pc::Machine* machine = nullptr;
  std::unique_ptr<host::VideoRenderer> renderer;
  std::unique_ptr<pcterm::CellTerminal> terminal;

  // A mode the renderer takes: 40 or 80 columns of colour, or monochrome.
  void set_mode(std::uint8_t choice) {
    static constexpr std::uint8_t kModes[] = {3, 1, 7};
    const std::uint8_t mode = kModes[choice % 3];
    machine = &machine_for(mode == 7 ? pc::VideoAdapter::mda : pc::VideoAdapter::cga);
    pc::Registers r = machine->registers();
    r.ax = mode;
    machine->interrupt(0x10, r);
    terminal.reset();
    renderer = std::make_unique<host::VideoRenderer>(*machine);
    terminal = std::make_unique<pcterm::CellTerminal>(renderer->rows(), renderer->columns(),
                                                      renderer->display());
  }

  void draw() {
    renderer->draw(*terminal);
    renderer->tick();
    const pc::Memory& mem = machine->memory();
    const std::uint32_t base = (static_cast<std::uint32_t>(machine->video_segment()) << 4) +
                               mem.read16(pc::bda::base + pc::bda::video_page_start);
    for (int row = 0; row < terminal->rows(); ++row)
      for (int column = 0; column < terminal->columns(); ++column) {
        const pcterm::PcCell c = terminal->cell(row, column);
        const std::uint32_t at =
            base + static_cast<std::uint32_t>(row * terminal->columns() + column) * 2u;
        if (mem.read8(at) != c.character || mem.read8(at + 1) != c.attribute) {
          std::fprintf(stderr, "cell %d,%d holds %02X/%02X, the terminal %02X/%02X\n", row, column,
                       mem.read8(at), mem.read8(at + 1), c.character, c.attribute);
          std::abort();
        }
      }
    const VTermPos p = terminal->cursor();
    const std::uint16_t bios = mem.read16(pc::bda::base + pc::bda::cursor_positions);
    if (p.row < 0 || p.row >= terminal->rows() || p.col < 0 || p.col >= terminal->columns() ||
        bios != (p.row << 8 | p.col)) {
      std::fprintf(stderr, "cursor %d,%d (BIOS %04X)\n", p.row, p.col, bios);
      std::abort();
    }
  }
};

// One operation's bytes.
std::string operation(Reader& in) {
  std::string s;
  const std::uint8_t op = in.byte();
  switch (op % 10) {
    case 0:  // raw bytes
    case 1:
      return in.bytes(1 + in.byte() % 64);
    case 2: {  // a control sequence, its parameters many or large
      s = "\x1b[";
      const std::uint8_t leader = in.byte();
      if (leader & 1) s += static_cast<char>(0x3C + (leader >> 1) % 4);
      const int count = in.byte() % 4 == 0 ? in.byte() + in.byte() : in.byte() % 6;
      for (int i = 0; i < count; ++i) {
        const std::uint8_t form = in.byte();
        if (i > 0) s += form & 1 ? ':' : ';';
        if (form & 2)
          s += std::to_string(form & 4 ? in.byte() : in.byte() * 65537u * (in.byte() + 1));
      }
      if (op & 0x10) s += static_cast<char>(0x20 + in.byte() % 16);
      s += static_cast<char>(0x40 + in.byte() % 0x3F);
      return s;
    }
    case 3: {  // a string: OSC, DCS, APC, PM or SOS, ended by ST, BEL, CAN or not at all
      static constexpr char kIntroducers[] = {']', 'P', '_', '^', 'X'};
      s = std::string("\x1b") + kIntroducers[in.byte() % 5];
      if (op & 0x10) s += "$q";
      s += in.bytes(in.byte() % 4 == 0 ? in.byte() * 16u : in.byte() % 32);
      static constexpr const char* kEnds[] = {"\x1b\\", "\a", "\x18", "", "\x1b["};
      s += kEnds[in.byte() % 5];
      return s;
    }
    case 4: {  // a code point, with the high bits free (C1, surrogates, beyond U+10FFFF)
      std::uint32_t c = 0;
      for (int i = 0; i < 3; ++i) c = c << 8 | in.byte();
      utf8(s, op & 0x10 ? c : c & 0x1FFFF);
      return s;
    }
    case 5: {  // a run of combining marks on a character
      s = "e";
      const std::uint32_t mark = 0x300 + in.byte() % 0x70;
      for (int n = in.byte() * 4; n > 0; --n) utf8(s, mark);
      return s;
    }
    case 6:  // broken UTF-8: lone leads, stray continuations, overlong forms
      for (int n = 1 + in.byte() % 8; n > 0; --n) s += static_cast<char>(0x80 + in.byte() % 0x80);
      return s;
    case 7: {  // common sequences: cursor, scroll region, margins, modes, erases
      static constexpr const char* kCommon[] = {"\x1b[?1049h",
                                                "\x1b[?1049l",
                                                "\x1b[?69h\x1b[5;20s",
                                                "\x1b[3;10r",
                                                "\x1b[?6h",
                                                "\x1b[?6l",
                                                "\x1b[4h",
                                                "\x1b[4l",
                                                "\x1b[?7l",
                                                "\x1b[?7h",
                                                "\x1b#8",
                                                "\x1b#6",
                                                "\x1b#3",
                                                "\x1b[5@",
                                                "\x1b[3P",
                                                "\x1b[2L",
                                                "\x1b[2M",
                                                "\x1b[2J",
                                                "\x1b[K",
                                                "\x1b[3S",
                                                "\x1b[3T",
                                                "\x1b[b",
                                                "\x1b"
                                                "c",
                                                "\x1b[!p",
                                                "\x1b[?5h",
                                                "\x1bH",
                                                "\x1b[3g",
                                                "\t\t\t",
                                                "\x1bN",
                                                "\x1bO",
                                                "\x1b(0",
                                                "\x1bn",
                                                "\x0e",
                                                "\x1b[6n",
                                                "\x1b[c"};
      return kCommon[in.byte() % std::size(kCommon)];
    }
    default:
      return {};  // 8 and 9: draw here, or change the mode
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in(data, size);
  Screen screen;
  screen.set_mode(in.byte());
  std::string pending;
  while (!in.done()) {
    std::string bytes = operation(in);
    pending += bytes;
    if (bytes.empty() || pending.size() > 4096) {
      // Fed in pieces that split sequences anywhere.
      for (std::size_t at = 0; at < pending.size();) {
        const std::size_t n =
            std::min<std::size_t>(pending.size() - at, 1 + (at * 7 + pending.size()) % 509);
        screen.terminal->feed(std::string_view(pending).substr(at, n));
        at += n;
      }
      pending.clear();
      screen.terminal->take_outgoing();
      screen.draw();
      if (bytes.empty() && in.byte() % 4 == 0) screen.set_mode(in.byte());
    }
  }
  screen.terminal->feed(pending);
  screen.draw();
  return 0;
}
