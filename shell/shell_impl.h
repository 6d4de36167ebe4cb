#pragma once
// The shell's inside, shared by its source files: the command loop and batch
// files (shell.cpp), the file commands over file-control blocks
// (shell_files.cpp), and DATE and TIME (shell_clock.cpp).
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "doslib/dos_calls.h"
#include "pc/program_start.h"
#include "shell/shell.h"

namespace shell {

// Layout of the shell's data segment.
inline constexpr std::uint16_t kLineBuffer = 0x0000;      // INT 21h 0Ah buffer, 128 characters
inline constexpr std::uint16_t kFcb = 0x0100;             // file-control block (37 bytes)
inline constexpr std::uint16_t kSecondFcb = 0x0140;       // the destination of COPY
inline constexpr std::uint16_t kTransfer = 0x0180;        // transfer area, 128 bytes
inline constexpr std::uint16_t kReplyBuffer = 0x0200;     // INT 21h 0Ah buffer for DATE and TIME
inline constexpr std::uint16_t kExecName = 0x0220;        // INT 21h 4Bh: the program file, ASCIIZ
inline constexpr std::uint16_t kExecParameters = 0x02A0;  // its parameter block
inline constexpr std::uint16_t kExecTail = 0x02B0;  // its command tail: a count, 127 characters, CR
inline constexpr std::uint16_t kExecTailSize = 127;
inline constexpr std::uint16_t kDataParagraphs = 0x50;  // the areas above and a stack
static_assert(kExecParameters + sizeof(doslib::ExecParameters) <= kExecTail);
static_assert(kExecTail + 1 + kExecTailSize + 1 <= kDataParagraphs * 16 - 0x100,
              "a stack stays above the areas");

class Shell {
 public:
  Shell(pc::Machine& m, const pc::ProgramStart& start, const Dos1Kernel& kernel)
      : m_(m), ds_(start.data_segment), dos_(m), kernel_(kernel) {}

  // With an application, it runs after AUTOEXEC.BAT in place of the prompt.
  int run(bool autoexec, const std::function<void()>* application = nullptr);

 private:
  using Command = void (Shell::*)(const std::string& args);
  struct Builtin {
    const char* name;
    Command run;
  };
  static std::span<const Builtin> builtins();

  // shell.cpp: the loop, programs and batch files.
  std::string prompt() const { return "C>"; }
  pc::Registers regs() const;
  void print(const std::string& text);
  std::uint8_t cursor_column();
  std::string read_line(std::uint16_t buffer = kLineBuffer, std::uint8_t size = 127);
  void execute(const std::string& line);
  void run_program(const std::string& word, const std::string& tail);
  // Runs the program file through INT 21h 4Bh; DOS 1, which has none, runs it
  // itself, as its command interpreter is part of the system.
  bool exec(const std::string& name, const std::string& tail, std::uint16_t* error);
  void run_batch(const std::string& name, const std::string& tail);
  void cls(const std::string&);
  void ver(const std::string&);
  void exit(const std::string&);
  void echo(const std::string& args);
  void rem(const std::string&) {}

  // shell_files.cpp: file-control blocks and the file commands.
  bool fcb_parse(const std::string& name, std::uint16_t fcb = kFcb);
  pc::Fcb& fcb();
  void each_found(const std::function<void(const pc::DirEntry&)>& visit);
  bool read_file(const std::string& name, std::string* out);
  bool write_file(const std::string& name, const std::string& bytes);
  // Names (NAME.EXT) of the files matching a pattern, in directory order.
  std::vector<std::string> matching(const std::string& pattern);
  void dir(const std::string& args);
  void type(const std::string& args);
  void copy(const std::string& args);
  void del(const std::string& args);
  void ren(const std::string& args);

  // shell_clock.cpp, and MODE COMn, which sets a port through the BIOS.
  void date(const std::string& args);
  void time(const std::string& args);
  void mode(const std::string& args);

  pc::Machine& m_;
  std::uint16_t ds_;
  doslib::DosCalls dos_;
  const Dos1Kernel& kernel_;
  bool exit_ = false;
  bool echo_ = true;
  // CLS leaves the prompt for the top row, with no blank line before it.
  bool prompt_at_top_ = false;
  // A batch file started from a batch file takes its place, as in DOS.
  bool in_batch_ = false;
  struct Chain {
    std::string name, tail;
  };
  std::optional<Chain> chain_;
};

// Helpers the files share.
std::string upper(std::string s);
// The words of a command's arguments, split at blanks, tabs, commas and semicolons.
std::vector<std::string> words(const std::string& args);

}  // namespace shell
