#include "shell/shell.h"

#include "pc/dos/dos_files.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>
#include <string>
#include <vector>

namespace shell {

namespace {

using pc::FarPtr;
using pc::Machine;
using pc::Registers;

// Layout of the shell's data segment.
constexpr std::uint16_t kLineBuffer = 0x0000;  // INT 21h 0Ah buffer, 128 characters
constexpr std::uint16_t kFcb = 0x0100;         // file-control block (37 bytes)
constexpr std::uint16_t kTransfer = 0x0180;    // transfer area, 128 bytes
constexpr std::uint16_t kDataParagraphs = 0x50;  // the areas above and a stack

class Shell {
 public:
  Shell(Machine& m, const pc::ProgramStart& start) : m_(m), ds_(start.data_segment) {}

  int run(bool autoexec, const std::function<void()>* application) {
    if (autoexec) run_batch("AUTOEXEC.BAT");
    if (application != nullptr) {
      if (!exit_) (*application)();
      return 0;
    }
    while (!exit_) {
      print("\r\n" + prompt());
      execute(read_line());
    }
    return 0;
  }

 private:
  using Command = void (Shell::*)(const std::string& args);
  struct Builtin {
    const char* name;
    Command run;
  };
  static const std::array<Builtin, 7>& builtins() {
    static const std::array<Builtin, 7> table = {{
        {"DIR", &Shell::dir},
        {"TYPE", &Shell::type},
        {"CLS", &Shell::cls},
        {"VER", &Shell::ver},
        {"EXIT", &Shell::exit},
        {"ECHO", &Shell::echo},
        {"REM", &Shell::rem},
    }};
    return table;
  }

  std::string prompt() const { return "C>"; }

  Registers regs() const {
    Registers r = m_.registers();
    r.ds = ds_;
    r.es = ds_;
    return r;
  }

  void print(const std::string& text) {
    for (char c : text) {
      Registers r = regs();
      r.set_ah(0x02);
      r.set_dl(static_cast<std::uint8_t>(c));
      m_.interrupt(0x21, r);
    }
  }

  std::uint8_t cursor_column() {
    Registers r = regs();
    r.ax = 0x0F00;
    m_.interrupt(0x10, r);
    std::uint8_t page = r.bh();
    r = regs();
    r.ax = 0x0300;
    r.set_bh(page);
    m_.interrupt(0x10, r);
    return r.dl();
  }

  std::string read_line() {
    pc::Memory& mem = m_.memory();
    mem.write8(FarPtr{ds_, kLineBuffer}, 127);
    Registers r = regs();
    r.set_ah(0x0A);
    r.dx = kLineBuffer;
    m_.interrupt(0x21, r);
    print("\n");
    std::uint8_t n = mem.read8(FarPtr{ds_, kLineBuffer + 1});
    std::string line;
    for (std::uint8_t i = 0; i < n; ++i) line.push_back(static_cast<char>(mem.read8(FarPtr{ds_, static_cast<std::uint16_t>(kLineBuffer + 2 + i)})));
    return line;
  }

  static std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  }

  void execute(const std::string& line) {
    std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) return;
    std::size_t end = line.find_first_of(" \t/=,;", start);
    if (end == std::string::npos) end = line.size();
    std::string word = upper(line.substr(start, end - start));
    std::string rest = line.substr(end);
    if (word.size() == 2 && word[1] == ':') return;  // drive change: only C: exists to the shell
    for (const Builtin& b : builtins()) {
      if (word == b.name) {
        (this->*b.run)(rest);
        return;
      }
    }
    run_program(word, rest);
  }

  void run_program(const std::string& word, const std::string& tail) {
    std::vector<std::string> candidates;
    if (word.find('.') != std::string::npos) {
      candidates.push_back(word);
    } else {
      candidates = {word + ".COM", word + ".EXE"};
    }
    for (const std::string& name : candidates) {
      std::uint16_t error = 0;
      auto code = m_.dos().exec(name, tail, &error);
      if (code) {
        // A program that left its last line open gets the line ended, so the
        // next output (a batch file's next program) starts on a line of its own.
        if (cursor_column() != 0) print("\r\n");
        return;
      }
      if (error == pc::dos_error::file_not_found) continue;
      if (error == pc::dos_error::insufficient_memory) {
        print("Program too big to fit in memory\r\n");
      } else {
        print("Bad command or file name\r\n");
      }
      return;
    }
    print("Bad command or file name\r\n");
  }

  // ---- file access through a file-control block --------------------------------

  bool fcb_parse(const std::string& name) {
    pc::Memory& mem = m_.memory();
    std::string text = name.substr(0, 100) + '\r';
    mem.write_block(FarPtr{ds_, kTransfer}.linear(), text.data(), text.size());
    mem.fill(FarPtr{ds_, kFcb}.linear(), 0, 37);
    Registers r = regs();
    r.ax = 0x2901;
    r.si = kTransfer;
    r.di = kFcb;
    m_.interrupt(0x21, r);
    return r.al() != 0xFF;
  }

  void set_transfer() {
    Registers r = regs();
    r.set_ah(0x1A);
    r.dx = kTransfer;
    m_.interrupt(0x21, r);
  }

  std::uint8_t fcb_call(std::uint8_t function) {
    Registers r = regs();
    r.set_ah(function);
    r.dx = kFcb;
    m_.interrupt(0x21, r);
    return r.al();
  }

  // Reads a whole file; false when it cannot be opened.
  bool read_file(const std::string& name, std::string* out) {
    if (!fcb_parse(name)) return false;
    if (fcb_call(0x0F) != 0) return false;
    pc::Memory& mem = m_.memory();
    std::uint32_t size = mem.read32(FarPtr{ds_, kFcb + 0x10}.linear());
    mem.write16(FarPtr{ds_, kFcb + 0x0E}, 128);
    mem.write8(FarPtr{ds_, kFcb + 0x20}, 0);
    set_transfer();
    out->clear();
    while (out->size() < size) {
      std::uint8_t result = fcb_call(0x14);
      if (result == 1) break;
      std::size_t n = std::min<std::size_t>(128, size - out->size());
      for (std::size_t i = 0; i < n; ++i)
        out->push_back(static_cast<char>(mem.read8(FarPtr{ds_, static_cast<std::uint16_t>(kTransfer + i)})));
      if (result != 0) break;
    }
    fcb_call(0x10);
    return true;
  }

  // ---- built-in commands ----------------------------------------------------------

  void dir(const std::string& args) {
    std::string pattern = args.substr(std::min(args.size(), args.find_first_not_of(" \t")));
    if (pattern.empty()) pattern = "*.*";
    print(" Volume in drive C has no label\r\n Directory of  C:\\\r\n\r\n");
    if (!fcb_parse(pattern)) {
      print("Invalid drive specification\r\n");
      return;
    }
    set_transfer();
    pc::Memory& mem = m_.memory();
    int files = 0;
    for (std::uint8_t result = fcb_call(0x11); result == 0; result = fcb_call(0x12)) {
      std::string name, ext;
      for (int i = 0; i < 8; ++i) name.push_back(static_cast<char>(mem.read8(FarPtr{ds_, static_cast<std::uint16_t>(kTransfer + 1 + i)})));
      for (int i = 0; i < 3; ++i) ext.push_back(static_cast<char>(mem.read8(FarPtr{ds_, static_cast<std::uint16_t>(kTransfer + 9 + i)})));
      std::uint32_t size = mem.read32(FarPtr{ds_, kTransfer + 0x1D}.linear());
      std::string size_text = std::to_string(size);
      print(name + " " + ext + std::string(size_text.size() < 10 ? 10 - size_text.size() : 0, ' ') + size_text + "\r\n");
      ++files;
    }
    if (files == 0) print("File not found\r\n");
    print(std::string(files < 10 ? 8 : 7, ' ') + std::to_string(files) + " File(s)\r\n");
  }

  void type(const std::string& args) {
    std::size_t s = args.find_first_not_of(" \t");
    if (s == std::string::npos) {
      print("Required parameter missing\r\n");
      return;
    }
    std::string name = args.substr(s);
    name = name.substr(0, name.find_first_of(" \t"));
    std::string text;
    if (!read_file(name, &text)) {
      print("File not found - " + upper(name) + "\r\n");
      return;
    }
    std::size_t eof = text.find('\x1A');
    if (eof != std::string::npos) text.resize(eof);
    print(text);
  }

  void cls(const std::string&) {
    Registers r = regs();
    r.ax = 0x0600;
    r.bx = 0x0700;
    r.cx = 0x0000;
    r.dx = 0x184F;
    m_.interrupt(0x10, r);
    r = regs();
    r.set_ah(0x02);
    r.bx = 0;
    r.dx = 0;
    m_.interrupt(0x10, r);
  }

  void ver(const std::string&) {
    pc::DosVersion v = m_.dos().version();
    char text[64];
    std::snprintf(text, sizeof text, "\r\nDialWave PC-DOS Version %d.%02d\r\n", v.major, v.minor);
    print(text);
  }

  void exit(const std::string&) { exit_ = true; }

  void echo(const std::string& args) {
    std::string text = args.empty() ? args : args.substr(1);
    std::string u = upper(text);
    if (u == "OFF") {
      echo_ = false;
      return;
    }
    if (u == "ON") {
      echo_ = true;
      return;
    }
    print(text + "\r\n");
  }

  void rem(const std::string&) {}

  void run_batch(const std::string& name) {
    std::string text;
    if (!read_file(name, &text)) return;
    std::size_t eof = text.find('\x1A');
    if (eof != std::string::npos) text.resize(eof);
    std::size_t pos = 0;
    while (pos < text.size() && !exit_) {
      std::size_t end = text.find_first_of("\r\n", pos);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(pos, end - pos);
      pos = text.find_first_not_of("\r\n", end);
      if (pos == std::string::npos) pos = text.size();
      bool quiet = !line.empty() && line[0] == '@';
      if (quiet) line.erase(0, 1);
      if (echo_ && !quiet && !line.empty()) print("\r\n" + prompt() + line + "\r\n");
      execute(line);
    }
  }

  Machine& m_;
  std::uint16_t ds_;
  bool exit_ = false;
  bool echo_ = true;
};

int run_shell_then(Machine& m, const pc::ProgramStart& start, const std::function<void()>* application) {
  // Give back the memory DOS handed over whole, keeping data and a stack.
  const std::uint16_t keep = static_cast<std::uint16_t>(start.data_segment - start.psp_segment + kDataParagraphs);
  if (m.dos().version().major >= 2) {
    Registers r = m.registers();
    r.set_ah(0x4A);
    r.es = start.psp_segment;
    r.bx = keep;
    m.interrupt(0x21, r);
  } else {
    // DOS 1 has no memory functions; the shell is part of DOS and sizes its own block.
    m.dos().arena().resize(start.psp_segment, keep);
  }
  m.set_context(start.data_segment, static_cast<std::uint16_t>(kDataParagraphs * 16 - 2), start.data_segment);
  Shell shell(m, start);
  return shell.run(start.tail.empty(), application);
}

}  // namespace

int run_shell(Machine& m, const pc::ProgramStart& start) { return run_shell_then(m, start, nullptr); }

void register_shell(pc::Dos& dos) { dos.register_program(kProgramName, run_shell); }

void boot_shell(Machine& m, std::function<void()> application) {
  register_shell(m.dos());
  m.start([&m, application = std::move(application)] {
    pc::ProgramImage image;
    image.program_name = kProgramName;
    image.code_paragraphs = 1;
    image.extra_paragraphs = kDataParagraphs;
    if (application) {
      // This first shell runs the application where its prompt would be; a
      // shell started from it later is a plain one again.
      m.dos().register_program(kProgramName, [&application](Machine& machine, const pc::ProgramStart& start) {
        register_shell(machine.dos());
        return run_shell_then(machine, start, &application);
      });
    }
    std::uint16_t error = 0;
    m.dos().run_image(image, "", &error);
  });
}

}  // namespace shell
