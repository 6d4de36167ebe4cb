#pragma once
// The DOS kernel of the machine: INT 20h, 21h, 23h, 24h and 27h, processes with
// program-segment prefixes in a memory arena, the program loader, console I/O.
//
// The kernel lives in low memory at segment 0070h below every program. Each INT
// 21h call switches to the kernel stack there and keeps the caller's registers in
// a frame on it; the results are written into that frame and taken from it on
// the way out, as DOS does. Under DOS 1.x the entry code stores the caller's
// SS:SP in two kernel words that it reads back at exit.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pc/dos/arena.h"
#include "pc/machine.h"
#include "pc/program_image.h"
#include "pc/program_start.h"

namespace pc {

class DosFiles;

class Dos {
 public:
  // Layout of the kernel segment.
  static constexpr std::uint16_t entry_offset = 0x0000;         // INT 21h entry code
  static constexpr std::uint16_t kernel_words_offset = 0x0100;  // DOS 1.x: caller's SP, SS
  static constexpr std::uint16_t handler_area = 0x0200;
  static constexpr std::uint16_t kernel_stack_top = 0x0800;
  static constexpr std::uint16_t arena_start = 0x0100;  // first memory control block

  explicit Dos(Machine& m);
  ~Dos();

  DosVersion version() const { return m_.config().dos; }
  bool is_dos1() const { return version().major < 2; }
  std::uint16_t kernel_segment() const { return layout::dos_segment; }

  // ---- programs ------------------------------------------------------------------
  void register_program(const std::string& name, ProgramEntry entry);
  bool has_program(const std::string& name) const { return programs_.count(name) != 0; }
  // Loads and runs a program file from the calling DOS-side fiber. Returns the
  // exit code, or nullopt with a DOS error code (2 not found, 8 no memory, 11 bad
  // format) in *error.
  std::optional<int> exec(const std::string& path, const std::string& tail, std::uint16_t* error);
  // The same for a program given in memory rather than as a file (the shell).
  std::optional<int> run_image(const ProgramImage& image, const std::string& tail,
                               std::uint16_t* error);
  // Ends the running program (from its own fiber); never returns.
  [[noreturn]] void terminate(int exit_code, bool stay_resident = false,
                              std::uint16_t paragraphs = 0);
  std::uint16_t current_psp() const;
  int last_exit_code() const { return last_exit_code_; }
  bool last_stayed_resident() const { return last_resident_; }

  // ---- console -------------------------------------------------------------------
  // Where standard output goes; unset, it goes to the screen through INT 10h.
  std::function<void(std::uint8_t)> stdout_sink;
  void console_write(std::uint8_t ch);
  void console_write(const std::string& text);
  // Reads a key through INT 16h; extended keys come as 0 then the scan code.
  std::uint8_t console_read();

  // ---- transfer address ------------------------------------------------------------
  FarPtr dta() const { return dta_; }
  void set_dta(FarPtr p) { dta_ = p; }

  Arena& arena() { return arena_; }
  DosFiles& files() { return *files_; }
  Machine& machine() { return m_; }

 private:
  struct Process {
    std::uint16_t psp = 0;
    Fiber* fiber = nullptr;
    Fiber* parent = nullptr;
    FarPtr parent_dta;
    int exit_code = 0;
    bool resident = false;
    std::uint16_t keep_paragraphs = 0;
  };

  void install_kernel();
  void int21(Registers& caller);
  void dispatch(Registers& r);
  // INT 21h's own functions (dos_functions.cpp): false passes a call on to
  // the file layer.
  using Function = bool (Dos::*)(Registers&);
  static Function function_for(std::uint8_t ah);
  [[noreturn]] bool fn_terminate(Registers& r);
  bool fn_read_key_echo(Registers& r);
  bool fn_write_character(Registers& r);
  bool fn_direct_console(Registers& r);
  bool fn_read_key(Registers& r);
  bool fn_write_string(Registers& r);
  bool fn_buffered_input(Registers& r);
  bool fn_input_status(Registers& r);
  bool fn_flush_then_input(Registers& r);
  bool fn_set_dta(Registers& r);
  bool fn_set_vector(Registers& r);
  bool fn_clock(Registers& r);
  bool fn_get_dta(Registers& r);
  bool fn_version(Registers& r);
  [[noreturn]] bool fn_stay_resident(Registers& r);
  bool fn_get_vector(Registers& r);
  bool fn_read_console_handle(Registers& r);
  bool fn_write_console_handle(Registers& r);
  bool fn_allocate(Registers& r);
  bool fn_free(Registers& r);
  bool fn_resize(Registers& r);
  bool fn_exec(Registers& r);
  [[noreturn]] bool fn_exit(Registers& r);
  bool fn_exit_code(Registers& r);
  bool fn_current_psp(Registers& r);
  void build_psp(std::uint16_t psp, std::uint16_t memory_end, const std::string& tail);
  void buffered_input(Registers& r);
  void clock_call(Registers& r);

  Machine& m_;
  Arena arena_;
  std::unique_ptr<DosFiles> files_;
  std::map<std::string, ProgramEntry> programs_;
  std::vector<Process> processes_;
  FarPtr dta_{0, 0x80};
  int last_exit_code_ = 0;
  bool last_resident_ = false;
  std::optional<std::uint8_t> pending_scan_;
  std::uint8_t console_column_ = 0;
  // The date DOS keeps; the time of day is the BIOS tick count.
  std::uint16_t year_ = 1980;
  std::uint8_t month_ = 1, day_ = 1;
};

}  // namespace pc
