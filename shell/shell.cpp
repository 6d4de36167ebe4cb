/*
 * Turns command lines into actions, whether they are typed at the prompt or read from a batch
 * file. A line is split into a first word and the rest; the word is looked up in a table of
 * built-in commands, and failing that it is tried as a program or batch file. The prompt loop and
 * the batch loop both feed the same line interpreter and both stop once the exit flag is set. A
 * batch file started from another one is not nested but left as a request that the batch loop
 * picks up. The entry routine must shrink the shell's memory and set its stack before the
 * interpreter starts.
 */
#include "shell/shell.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

#include "shell/shell_impl.h"

namespace shell {

using pc::FarPtr;
using pc::Machine;
using pc::Registers;

// The cast to unsigned char matters: toupper is undefined for negative values, which characters
// above 7Fh can be.
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A run of separators counts as one, so no word is ever empty: "A.TXT, B.TXT" gives two words. At
// the last word `end` is npos; substr then takes what is left and the next search returns npos,
// which ends the loop.
std::vector<std::string> words(const std::string& args) {
  std::vector<std::string> out;
  std::size_t at = 0;
  for (;;) {
    at = args.find_first_not_of(" \t,;=", at);
    if (at == std::string::npos) return out;
    std::size_t end = args.find_first_of(" \t,;=", at);
    out.push_back(args.substr(at, end - at));
    at = end;
  }
}

// Names must be upper case, since execute compares them with an upper-cased word. The table is
// static, so the returned span stays valid.
std::span<const Shell::Builtin> Shell::builtins() {
  static constexpr Builtin kTable[] = {
      {"DIR", &Shell::dir},    {"TYPE", &Shell::type}, {"COPY", &Shell::copy},
      {"DEL", &Shell::del},    {"ERASE", &Shell::del}, {"REN", &Shell::ren},
      {"RENAME", &Shell::ren}, {"DATE", &Shell::date}, {"TIME", &Shell::time},
      {"CLS", &Shell::cls},    {"VER", &Shell::ver},   {"EXIT", &Shell::exit},
      {"ECHO", &Shell::echo},  {"REM", &Shell::rem},   {"MODE", &Shell::mode},
  };
  return kTable;
}

int Shell::run(bool autoexec, const std::function<void()>* application) {
  if (autoexec && !matching("AUTOEXEC.BAT").empty()) run_batch("AUTOEXEC.BAT", "");
  if (application != nullptr) {
    // AUTOEXEC.BAT may have run EXIT, in which case the application is not started.
    if (!exit_) (*application)();
    return 0;
  }
  while (!exit_) {
    print((prompt_at_top_ ? "" : "\r\n") + prompt());
    prompt_at_top_ = false;
    execute(read_line());
  }
  return 0;
}

// Works on a copy with DS and ES on the shell's data segment; callers set only the registers their
// interrupt needs.
Registers Shell::regs() const {
  Registers r = m_.registers();
  r.ds = ds_;
  r.es = ds_;
  return r;
}

void Shell::print(const std::string& text) {
  for (char c : text) dos_.put_char(c);
}

// Function 03h wants a display page, so function 0Fh is asked for the active one first. Column 0
// means the cursor is at the start of a line.
std::uint8_t Shell::cursor_column() {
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

// The buffer keeps the line it took, which is the template of the next line
// read into it (F1, F3).
std::string Shell::read_line(std::uint16_t buffer, std::uint8_t size) {
  pc::Memory& mem = m_.memory();
  // Byte 0 of the buffer is its capacity, byte 1 the count of characters typed and the text starts
  // at byte 2.
  mem.write8(FarPtr{ds_, buffer}, size);
  dos_.read_line(FarPtr{ds_, buffer});
  print("\n");
  std::uint8_t n = mem.read8(FarPtr{ds_, static_cast<std::uint16_t>(buffer + 1)});
  std::string line;
  for (std::uint8_t i = 0; i < n; ++i)
    line.push_back(
        static_cast<char>(mem.read8(FarPtr{ds_, static_cast<std::uint16_t>(buffer + 2 + i)})));
  return line;
}

void Shell::execute(const std::string& line) {
  std::size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos) return;
  // The separator stays in the rest: "DIR/W" gives "DIR" and "/W", and ECHO relies on this to drop
  // exactly one character. A dot does not end the word, so "EDIT.COM" stays whole.
  std::size_t end = line.find_first_of(" \t/=,;", start);
  if (end == std::string::npos) end = line.size();
  std::string word = upper(line.substr(start, end - start));
  std::string rest = line.substr(end);
  if (word.size() == 2 && word[1] == ':') return;  // drive change: only C: exists to the shell
  // Built-ins win over files, so a program called DIR.COM can only be reached by typing its
  // extension.
  for (const Builtin& b : builtins()) {
    if (word == b.name) {
      (this->*b.run)(rest);
      return;
    }
  }
  run_program(word, rest);
}

// Without an extension the word is tried as .COM, .EXE and .BAT in that order. Only "file not
// found" moves on to the next candidate; any other error is reported and ends the search.
void Shell::run_program(const std::string& word, const std::string& tail) {
  std::vector<std::string> candidates;
  if (word.find('.') != std::string::npos) {
    candidates.push_back(word);
  } else {
    candidates = {word + ".COM", word + ".EXE", word + ".BAT"};
  }
  for (const std::string& name : candidates) {
    // The length test leaves out a bare ".BAT", so run_batch has a name left after cutting off the
    // extension.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".BAT") == 0) {
      if (matching(name).empty()) continue;
      // Setting chain_ ends the running batch file after this line; its remaining lines are not
      // executed.
      if (in_batch_) {
        chain_ = Chain{name, tail};
      } else {
        run_batch(name, tail);
      }
      return;
    }
    std::uint16_t error = 0;
    if (exec(name, tail, &error)) {
      // A program that left its last line open gets the line ended, so the
      // next output (a batch file's next program) starts on a line of its own.
      if (cursor_column() != 0) print("\r\n");
      return;
    }
    if (error == doslib::kFileNotFound) continue;
    if (error == doslib::kInsufficientMemory) {
      print("Program too big to fit in memory\r\n");
    } else {
      print("Bad command or file name\r\n");
    }
    return;
  }
  print("Bad command or file name\r\n");
}

// From DOS 2 on, the name, the command tail and the parameter block are laid out in the shell's
// own data segment, because INT 21h takes them by far pointer.
bool Shell::exec(const std::string& name, const std::string& tail, std::uint16_t* error) {
  if (dos_.version_major() < 2) return kernel_.exec(name, tail, error);
  // The name and its closing zero must fit below the parameter block: a gap of 16 bytes would
  // allow 15 characters.
  if (name.size() >= kExecParameters - kExecName) {  // no 8.3 name is this long
    *error = doslib::kFileNotFound;
    return false;
  }
  pc::Memory& mem = m_.memory();
  const std::string& path = name;
  mem.write_block(FarPtr{ds_, kExecName}.linear(), path.c_str(), path.size() + 1);
  // The length byte does not count the carriage return written after the text.
  const std::string text = tail.substr(0, kExecTailSize);
  mem.write8(FarPtr{ds_, kExecTail}, static_cast<std::uint8_t>(text.size()));
  mem.write_block(FarPtr{ds_, kExecTail + 1}.linear(), text.data(), text.size());
  mem.write8(FarPtr{ds_, static_cast<std::uint16_t>(kExecTail + 1 + text.size())}, '\r');
  auto& block = mem.object_at<doslib::ExecParameters>(FarPtr{ds_, kExecParameters});
  block.environment = 0;
  block.tail = FarPtr{ds_, kExecTail}.as_dword();
  block.first_fcb = FarPtr{ds_, kFcb}.as_dword();
  block.second_fcb = FarPtr{ds_, kSecondFcb}.as_dword();
  return dos_.exec(FarPtr{ds_, kExecName}, FarPtr{ds_, kExecParameters}, error);
}

namespace {

// %0 is the batch file's name, %1 to %9 its arguments, %% a percent sign.
std::string with_parameters(const std::string& line, const std::vector<std::string>& parameters) {
  std::string out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    // A percent sign at the very end of the line has nothing to select and is copied as it is.
    if (line[i] != '%' || i + 1 >= line.size()) {
      out.push_back(line[i]);
      continue;
    }
    char next = line[i + 1];
    if (next == '%') {
      out.push_back('%');
      ++i;
    } else if (next >= '0' && next <= '9') {
      std::size_t n = static_cast<std::size_t>(next - '0');
      // A parameter that was not given expands to nothing. Inserted text is not scanned again, so
      // a percent sign inside an argument stays.
      if (n < parameters.size()) out += parameters[n];
      ++i;
    } else {
      out.push_back('%');
    }
  }
  return out;
}

}  // namespace

// The first file goes through chain_ like any later one, so one loop serves both cases.
void Shell::run_batch(const std::string& first_name, const std::string& first_tail) {
  chain_ = Chain{first_name, first_tail};
  in_batch_ = true;
  while (chain_ && !exit_) {
    // Copied and cleared before any line runs, because a line may put the next request into
    // chain_.
    Chain batch = *chain_;
    chain_.reset();
    std::string text;
    if (!read_file(batch.name, &text)) {
      print("Batch file missing\r\n");
      break;
    }
    std::vector<std::string> parameters = words(batch.tail);
    // Cuts four characters for ".BAT", so callers must pass a name with that extension:
    // AUTOEXEC.BAT makes %0 "AUTOEXEC".
    parameters.insert(parameters.begin(), batch.name.substr(0, batch.name.size() - 4));
    // A 1Ah character marks the end of the text; whatever follows it is not executed.
    std::size_t eof = text.find('\x1A');
    if (eof != std::string::npos) text.resize(eof);
    std::size_t pos = 0;
    while (pos < text.size() && !exit_ && !chain_) {
      std::size_t end = text.find_first_of("\r\n", pos);
      if (end == std::string::npos) end = text.size();
      std::string line = with_parameters(text.substr(pos, end - pos), parameters);
      // Skips the whole run of line ends, so CR LF counts as one break and empty lines disappear.
      pos = text.find_first_not_of("\r\n", end);
      if (pos == std::string::npos) pos = text.size();
      bool quiet = !line.empty() && line[0] == '@';
      if (quiet) line.erase(0, 1);
      if (echo_ && !quiet && !line.empty()) print("\r\n" + prompt() + line + "\r\n");
      execute(line);
    }
  }
  in_batch_ = false;
  chain_.reset();
  echo_ = true;  // ECHO OFF lasts until the batch file ends
}

// ---- built-in commands that need no files -------------------------------------------

void Shell::cls(const std::string&) {
  // Function 06h with AL 0 blanks the window from row 0, column 0 to row 18h (24), column 4Fh (79)
  // with attribute 07h.
  Registers r = regs();
  r.ax = 0x0600;
  r.bx = 0x0700;
  r.cx = 0x0000;
  r.dx = 0x184F;
  m_.interrupt(0x10, r);
  // Blanking does not move the cursor, so function 02h sends it to the top left of page 0.
  r = regs();
  r.set_ah(0x02);
  r.bx = 0;
  r.dx = 0;
  m_.interrupt(0x10, r);
  prompt_at_top_ = true;
}

void Shell::ver(const std::string&) {
  // DOS 1 has no function 30h; its command interpreter knows the system's version.
  const doslib::Version asked = dos_.version();
  const pc::DosVersion v =
      asked.major < 2 ? kernel_.version() : pc::DosVersion{asked.major, asked.minor};
  char text[64];
  std::snprintf(text, sizeof text, "\r\nDialWave PC-DOS Version %d.%02d\r\n", v.major, v.minor);
  print(text);
}

void Shell::exit(const std::string&) { exit_ = true; }

void Shell::echo(const std::string& args) {
  // Drops the one separator execute left in front: " OFF" becomes "OFF". A bare ECHO prints an
  // empty line.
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

// ---- the shell as a program -----------------------------------------------------------

int run_shell(Machine& m, const pc::ProgramStart& start, const Dos1Kernel& kernel,
              const std::function<void()>* application) {
  // Give back the memory DOS handed over whole, keeping data and a stack.
  const std::uint16_t keep =
      static_cast<std::uint16_t>(start.data_segment - start.psp_segment + kDataParagraphs);
  // DOS can only load the shell's programs into memory the shell has given back, so this comes
  // before any command runs.
  if (doslib::DosCalls(m).version_major() >= 2) {
    doslib::DosCalls(m).resize(start.psp_segment, keep);
  } else {
    // DOS 1 has no memory functions; the shell is part of DOS and sizes its own block.
    kernel.resize(start.psp_segment, keep);
  }
  // The stack starts at the last word of the kept data block and grows down, so the size kept
  // above must cover kDataParagraphs.
  m.set_context(start.data_segment, static_cast<std::uint16_t>(kDataParagraphs * 16 - 2),
                start.data_segment);
  Shell shell(m, start, kernel);
  return shell.run(start.tail.empty(), application);
}

}  // namespace shell
