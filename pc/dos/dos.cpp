/*
 * Installs the handlers for INT 20h, 21h, 23h, 24h and 27h, reads and writes the console, and runs
 * programs, each on a fiber of its own. An INT 21h call passes through int21, which holds the
 * caller's registers in a frame in emulated memory around dispatch. exec reads and decodes a file
 * for run_image, which allocates memory, builds the PSP, pushes a Process and switches to the new
 * fiber. terminate records the outcome in the top Process and switches to the parent, where
 * run_image resumes and cleans up.
 */
#include "pc/dos/dos.h"

#include <array>

#include "pc/dos/dos_files.h"
#include "pc/program_image.h"

namespace pc {

namespace {

// The DOS 1 entry stores the caller's stack in the kernel words X and X + 2:
//   2E 89 26 X     mov cs:[X], sp
//   2E 8C 16 X+2   mov cs:[X+2], ss
constexpr std::array<std::uint8_t, 16> kDos1Entry = {
    0x2E, 0x89, 0x26, 0x00, 0x01, 0x2E, 0x8C, 0x16, 0x02, 0x01, 0x8C, 0xC8, 0x8E, 0xD0, 0xBC, 0x00};
// Later versions enter with a dispatch on AH first.
constexpr std::array<std::uint8_t, 16> kDos2Entry = {
    0xFA, 0x80, 0xFC, 0x6C, 0x77, 0xD2, 0x80, 0xFC, 0x33, 0x72, 0x18, 0x74, 0x16, 0x80, 0xFC, 0x64};

// The caller's registers as DOS keeps them on its stack.
enum FrameSlot {
  f_ax,
  f_bx,
  f_cx,
  f_dx,
  f_si,
  f_di,
  f_bp,
  f_ds,
  f_es,
  f_flags,
  f_ss,
  f_sp,
  frame_words
};
// Twelve words, 24 bytes: with the stack top at 0800h the frame starts at 07E8h.
constexpr std::uint16_t kFrameSize = frame_words * 2;

// Maps a frame index to the register it holds. The table must keep the order of FrameSlot, since
// int21 both saves and restores through it.
std::uint16_t* slot(Registers& r, int i) {
  std::uint16_t* regs[frame_words] = {&r.ax, &r.bx, &r.cx, &r.dx,    &r.si, &r.di,
                                      &r.bp, &r.ds, &r.es, &r.flags, &r.ss, &r.sp};
  return regs[i];
}

// Segment A000h is linear A0000h, the end of the PC's 640 KB of conventional memory.
constexpr std::uint16_t kArenaEnd = 0xA000;

}  // namespace

Dos::Dos(Machine& m)
    : m_(m),
      arena_(m.memory(), arena_start, kArenaEnd),
      files_(std::make_unique<DosFiles>(m, *this)) {
  // DOS keeps dates from 1980 to 2099.
  if (const auto& t = m.config().start_time; t && t->year >= 1980 && t->year <= 2099) {
    year_ = t->year;
    month_ = t->month;
    day_ = t->day;
  }
  install_kernel();
}

// Defined here because unique_ptr needs the complete DosFiles type to delete it, and dos.h only
// declares that class.
Dos::~Dos() = default;

void Dos::install_kernel() {
  const std::uint16_t kseg = kernel_segment();
  Memory& mem = m_.memory();
  // The DOS 1 bytes hold the operands 0100h and 0102h, low byte first. They must agree with
  // kernel_words_offset and the word after it, where int21 puts SP and SS.
  const auto& entry = is_dos1() ? kDos1Entry : kDos2Entry;
  mem.write_block(FarPtr{kseg, entry_offset}.linear(), entry.data(), entry.size());
  m_.set_handler_area(kseg, handler_area);

  FarPtr entry_point{kseg, entry_offset};
  m_.register_handler(entry_point, [this](Registers& r) { int21(r); });
  m_.set_vector(0x21, entry_point);
  m_.set_vector(0x20, m_.add_handler(kseg, [this](Registers&) { terminate(0); }));
  m_.set_vector(0x27, m_.add_handler(kseg, [this](Registers& r) {
    // DX is a byte count, rounded up to paragraphs: 0101h gives (257 + 15) / 16 = 17.
    terminate(0, true, static_cast<std::uint16_t>((r.dx + 15u) / 16u));
  }));
  // Ctrl-Break default: end the running program.
  m_.set_vector(0x23, m_.add_handler(kseg, [this](Registers&) { terminate(0); }));
  // Critical-error default, as COMMAND.COM asks it.
  m_.set_vector(0x24, m_.add_handler(kseg, [this](Registers& r) {
    static constexpr const char* kErrors[] = {"Write protect",
                                              "Unknown unit",
                                              "Not ready",
                                              "Unknown command",
                                              "Data",
                                              "Bad request",
                                              "Seek",
                                              "Unknown media",
                                              "Sector not found",
                                              "Printer out of paper",
                                              "Write fault",
                                              "Read fault",
                                              "General failure"};
    std::uint8_t code = static_cast<std::uint8_t>(r.di);
    std::string text = "\r\n";
    text += code < 13 ? kErrors[code] : "General failure";
    // Bit 0 of AH tells a write from a read; AL is the drive, 0 for A.
    text += (r.ah() & 1) ? " error writing drive " : " error reading drive ";
    text += static_cast<char>('A' + r.al());
    text += "\r\nAbort, Retry, Ignore";
    bool can_fail = version().major >= 3;
    if (can_fail) text += ", Fail";
    text += "? ";
    console_write(text);
    for (;;) {
      // The key is read into a copy, so of the registers in r only AL changes, when the answer is
      // stored.
      Registers k = r;
      k.set_ah(0);
      m_.interrupt(0x16, k);
      // Clearing bit 5 folds lower case to upper: 'r' (72h) becomes 'R' (52h). The echo below uses
      // the key as typed.
      char c = static_cast<char>(k.al() & 0xDF);
      int answer = c == 'I' ? 0 : c == 'R' ? 1 : c == 'A' ? 2 : (c == 'F' && can_fail) ? 3 : -1;
      // Any other key, including F before DOS 3, is dropped without an echo and the wait goes on.
      if (answer < 0) continue;
      console_write(static_cast<std::uint8_t>(k.al()));
      console_write("\r\n");
      r.set_al(static_cast<std::uint8_t>(answer));
      return;
    }
  }));
  dta_ = FarPtr{0, 0x80};
}

// ---- the INT 21h entry and its kernel stack frame ---------------------------------

void Dos::int21(Registers& caller) {
  Memory& mem = m_.memory();
  const std::uint16_t kseg = kernel_segment();
  const FarPtr words{kseg, kernel_words_offset};
  if (is_dos1()) {
    mem.write16(words, caller.sp);
    mem.write16(words + 2, caller.ss);
  }
  const std::uint16_t frame_at = kernel_stack_top - kFrameSize;
  // The untouched copy of the registers at entry; comparing with it after dispatch shows which
  // ones the call changed.
  Registers entry = caller;
  for (int i = 0; i < frame_words; ++i)
    mem.write16(FarPtr{kseg, static_cast<std::uint16_t>(frame_at + 2 * i)}, *slot(entry, i));

  Registers k = caller;
  // The call runs with SS:SP at the frame, so anything pushed meanwhile lands below it and leaves
  // the saved registers intact.
  k.ss = kseg;
  k.sp = frame_at;
  dispatch(k);

  // Results go into the caller's frame; everything else comes back from it.
  for (int i = 0; i < f_ss; ++i) {
    // Only changed registers are written, so a slot altered in memory during the call keeps that
    // value. The loop stops before f_ss because k holds the kernel's SS:SP, which must not reach
    // the caller.
    if (*slot(k, i) != *slot(entry, i))
      mem.write16(FarPtr{kseg, static_cast<std::uint16_t>(frame_at + 2 * i)}, *slot(k, i));
  }
  for (int i = 0; i < frame_words; ++i)
    *slot(caller, i) = mem.read16(FarPtr{kseg, static_cast<std::uint16_t>(frame_at + 2 * i)});
  if (is_dos1()) {
    // Under DOS 1.x the kernel words, not the frame's last two slots, decide the stack the caller
    // returns on.
    caller.sp = mem.read16(words);
    caller.ss = mem.read16(words + 2);
  }
}

// ---- console -------------------------------------------------------------------------

void Dos::console_write(std::uint8_t ch) {
  // At least one space, then on to the next multiple of 8: from column 5 three spaces, from column
  // 8 eight. Each space comes back through this method, which advances the column.
  if (ch == '\t') {
    do console_write(' ');
    while (console_column_ % 8 != 0);
    return;
  }
  // Tracks the column for tab stops only. Line feed and other control codes leave it alone, and
  // backspace stops at 0.
  if (ch == '\r')
    console_column_ = 0;
  else if (ch == 0x08)
    console_column_ = console_column_ ? console_column_ - 1 : 0;
  else if (ch >= 0x20)
    ++console_column_;
  if (stdout_sink) {
    stdout_sink(ch);
    return;
  }
  // Works on a copy, so the BIOS call leaves the machine's current registers as they were. BX
  // selects page 0 and colour 7.
  Registers r = m_.registers();
  r.set_ah(0x0E);
  r.set_al(ch);
  r.bx = 0x0007;
  m_.interrupt(0x10, r);
}

void Dos::console_write(const std::string& text) {
  for (char c : text) console_write(static_cast<std::uint8_t>(c));
}

// Hands over an extended key in two calls. F1 arrives as AL 0, AH 3Bh: the first call returns 0
// and stores 3Bh, the next returns 3Bh without asking the BIOS.
std::uint8_t Dos::console_read() {
  if (pending_scan_) {
    std::uint8_t s = *pending_scan_;
    pending_scan_.reset();
    return s;
  }
  Registers k = m_.registers();
  k.ss = kernel_segment();
  k.sp = kernel_stack_top - kFrameSize;
  k.set_ah(0x00);
  m_.interrupt(0x16, k);
  if (k.al() == 0) pending_scan_ = k.ah();
  return k.al();
}

// ---- processes -----------------------------------------------------------------------

void Dos::register_program(const std::string& name, ProgramEntry entry) {
  // A second registration under the same name replaces the first.
  programs_[name] = std::move(entry);
}

std::uint16_t Dos::current_psp() const { return processes_.empty() ? 0 : processes_.back().psp; }

// Fills in the 256-byte program-segment prefix. It must run before the new Process is pushed,
// because current_psp() still has to name the parent.
void Dos::build_psp(std::uint16_t psp, std::uint16_t memory_end, const std::string& tail) {
  Memory& mem = m_.memory();
  std::uint32_t at = static_cast<std::uint32_t>(psp) << 4;
  mem.fill(at, 0, 256);
  // CD 20 is INT 20h, so a jump to offset 0 of the PSP ends the program.
  mem.write8(at, 0xCD);
  mem.write8(at + 1, 0x20);
  mem.write16(at + 2, memory_end);
  mem.write16(at + 0x16, current_psp());
  static constexpr std::uint8_t kHandles[20] = {1,    1,    1,    0,    2,    0xFF, 0xFF,
                                                0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  mem.write_block(at + 0x18, kHandles, sizeof kHandles);
  mem.write16(at + 0x2C, 0);  // no environment
  // 126 characters at 81h end at FEh, which leaves FFh, the PSP's last byte, for the carriage
  // return.
  std::string t = tail.substr(0, 126);
  mem.write8(at + 0x80, static_cast<std::uint8_t>(t.size()));
  mem.write_block(at + 0x81, t.data(), t.size());
  mem.write8(at + 0x81 + static_cast<std::uint32_t>(t.size()), '\r');
  // The default FCBs take the first two names of the tail.
  mem.fill(at + 0x5C, 0, 0x24);
  // Blank names stand for "no file" when the tail has fewer than two names.
  mem.fill(at + 0x5D, ' ', 11);
  mem.fill(at + 0x6D, ' ', 11);
  Registers r = m_.registers();
  r.ds = psp;
  r.si = 0x81;
  r.es = psp;
  r.di = 0x5C;
  // Function 29h parses a name from DS:SI into the FCB at ES:DI; AL bit 0 skips leading
  // separators. SI is not reloaded for the second call, which continues where the first left it.
  // The tail must already be in memory.
  r.ax = 0x2901;
  files_->handle(r);
  r.di = 0x6C;
  r.ax = 0x2901;
  files_->handle(r);
}

std::optional<int> Dos::exec(const std::string& path, const std::string& tail,
                             std::uint16_t* error) {
  auto fail = [&](std::uint16_t code) -> std::optional<int> {
    if (error) *error = code;
    return std::nullopt;
  };
  auto bytes = files_->read_file(path);
  if (!bytes) return fail(dos_error::file_not_found);
  auto decoded = decode_program_image(*bytes);
  if (!decoded) return fail(dos_error::invalid_format);
  return run_image(*decoded, tail, error);
}

// Runs the program to its end before returning. The image supplies the name, sizes and initial
// data; the code that runs is the entry registered under that name. An unknown name is reported as
// a bad format.
std::optional<int> Dos::run_image(const ProgramImage& program, const std::string& tail,
                                  std::uint16_t* error) {
  auto fail = [&](std::uint16_t code) -> std::optional<int> {
    if (error) *error = code;
    return std::nullopt;
  };
  const ProgramImage* image = &program;
  auto entry = programs_.find(image->program_name);
  if (entry == programs_.end()) return fail(dos_error::invalid_format);

  std::uint16_t size = 0;
  // FFFFh is a placeholder owner: the PSP segment is known only once the block has been allocated.
  auto block = arena_.allocate_largest(0xFFFF, &size);
  if (!block) return fail(dos_error::insufficient_memory);
  const std::uint16_t psp = *block;
  // Counted in 32 bits so that large sizes cannot wrap. 100 data bytes take (100 + 15) / 16 = 7
  // paragraphs, and the 10h below is the PSP itself.
  std::uint32_t data_paragraphs = (static_cast<std::uint32_t>(image->data.size()) + 15) / 16;
  std::uint32_t needed = 0x10 + image->code_paragraphs + data_paragraphs + image->extra_paragraphs;
  if (needed > size) {
    arena_.free(psp);
    return fail(dos_error::insufficient_memory);
  }
  Memory& mem = m_.memory();
  // The owner word sits at offset 1 of the header paragraph just below the block.
  // free_owned_by(psp) relies on it at exit.
  mem.write16((static_cast<std::uint32_t>(psp - 1) << 4) + 1, psp);  // the block belongs to its PSP
  const std::uint16_t memory_end = static_cast<std::uint16_t>(psp + size);
  build_psp(psp, memory_end, tail);

  ProgramStart start;
  start.name = image->program_name;
  start.tail = tail.substr(0, 126);
  start.psp_segment = psp;
  start.code_segment = static_cast<std::uint16_t>(psp + 0x10);
  start.data_segment = static_cast<std::uint16_t>(start.code_segment + image->code_paragraphs);
  start.memory_end = memory_end;
  mem.fill(static_cast<std::uint32_t>(start.code_segment) << 4, 0x90, image->code_paragraphs * 16u);
  std::uint32_t data_at = static_cast<std::uint32_t>(start.data_segment) << 4;
  // Clears the data segment up to 64 KB or the end of the block, whichever comes first. The
  // initial data is copied in afterwards.
  mem.fill(data_at, 0, std::min<std::uint32_t>(0x10000, (memory_end - start.data_segment) * 16u));
  mem.write_block(data_at, image->data.data(), image->data.size());
  std::uint32_t room = (static_cast<std::uint32_t>(memory_end - start.data_segment)) * 16u;
  // The stack starts at the top of the data segment: 800h paragraphs give 8000h - 2 = 7FFEh, and
  // 64 KB or more gives FFFEh.
  const std::uint16_t stack_top =
      static_cast<std::uint16_t>(std::min<std::uint32_t>(0xFFFE, room - 2));

  Process p;
  p.psp = psp;
  p.parent = &m_.current_fiber();
  p.parent_dta = dta_;
  dta_ = FarPtr{psp, 0x80};
  ProgramEntry run = entry->second;
  // Captures by value, since the fiber must not depend on this function's locals. An entry that
  // simply returns ends through terminate like one that exits explicitly.
  Fiber& f = m_.create_fiber([this, run, start, stack_top] {
    m_.set_context(start.data_segment, stack_top, start.data_segment);
    m_.sti();
    int code = run(m_, start);
    terminate(code);
  });
  p.fiber = &f;
  // Must precede the switch, as terminate finds the running program at the back of processes_. The
  // push copies p, so the fiber has to be set first.
  processes_.push_back(p);
  m_.switch_to(f);

  // Back in the parent: the program has ended.
  Process done = processes_.back();
  processes_.pop_back();
  dta_ = done.parent_dta;
  if (done.resident) {
    // A resident program keeps at least 6 paragraphs (96 bytes), and its files stay open. Only
    // handlers above the part it keeps are removed.
    arena_.resize(psp, std::max<std::uint16_t>(done.keep_paragraphs, 6));
    // Uses the size the block really has after resizing, not the size asked for.
    std::uint32_t kept_end = (static_cast<std::uint32_t>(psp) + arena_.size_of(psp)) << 4;
    m_.remove_handlers(kept_end, static_cast<std::uint32_t>(memory_end) << 4);
  } else {
    files_->close_files_of(psp);
    arena_.free_owned_by(psp);
    m_.remove_handlers(static_cast<std::uint32_t>(psp) << 4, static_cast<std::uint32_t>(memory_end)
                                                                 << 4);
  }
  // Only the low byte counts: 256 becomes 0 and -1 becomes 255.
  last_exit_code_ = done.exit_code & 0xFF;
  last_resident_ = done.resident;
  m_.sti();
  return last_exit_code_;
}

// Ends the innermost program. It only records the outcome; memory, files and handlers are dealt
// with by run_image once the parent runs again. The paragraph count matters only when staying
// resident.
void Dos::terminate(int exit_code, bool stay_resident, std::uint16_t paragraphs) {
  if (processes_.empty()) m_.stop("program ended with no program running");
  Process& p = processes_.back();
  p.exit_code = exit_code;
  p.resident = stay_resident;
  p.keep_paragraphs = paragraphs;
  Fiber& self = m_.current_fiber();
  // The call may come from a fiber other than the program's main one, and then both are discarded.
  // This has to happen before the switch, which does not come back.
  if (&self != p.fiber) m_.discard(*p.fiber);
  m_.discard(self);
  m_.switch_to(*p.parent);
  m_.stop("a terminated program was resumed");
}

}  // namespace pc
