// INT 21h: the table of functions by AH, and the kernel's own (console,
// vectors, version, memory, processes); the file functions are the file
// layer's.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "pc/dos/dos.h"
#include "pc/dos/dos_files.h"

namespace pc {

Dos::Function Dos::function_for(std::uint8_t ah) {
  struct Entry {
    std::uint8_t ah;
    Function run;
  };
  // Sorted by AH.
  static constexpr Entry table[] = {
      {0x00, &Dos::fn_terminate},
      {0x01, &Dos::fn_read_key_echo},
      {0x02, &Dos::fn_write_character},
      {0x06, &Dos::fn_direct_console},
      {0x07, &Dos::fn_read_key},
      {0x08, &Dos::fn_read_key},
      {0x09, &Dos::fn_write_string},
      {0x0A, &Dos::fn_buffered_input},
      {0x0B, &Dos::fn_input_status},
      {0x0C, &Dos::fn_flush_then_input},
      {0x1A, &Dos::fn_set_dta},
      {0x25, &Dos::fn_set_vector},
      {0x2A, &Dos::fn_clock},
      {0x2B, &Dos::fn_clock},
      {0x2C, &Dos::fn_clock},
      {0x2D, &Dos::fn_clock},
      {0x2F, &Dos::fn_get_dta},
      {0x30, &Dos::fn_version},
      {0x31, &Dos::fn_stay_resident},
      {0x35, &Dos::fn_get_vector},
      {0x3F, &Dos::fn_read_console_handle},
      {0x40, &Dos::fn_write_console_handle},
      {0x48, &Dos::fn_allocate},
      {0x49, &Dos::fn_free},
      {0x4A, &Dos::fn_resize},
      {0x4B, &Dos::fn_exec},
      {0x4C, &Dos::fn_exit},
      {0x4D, &Dos::fn_exit_code},
      {0x51, &Dos::fn_current_psp},
      {0x62, &Dos::fn_current_psp},
  };
  const Entry* entry =
      std::lower_bound(std::begin(table), std::end(table), ah,
                       [](const Entry& e, std::uint8_t key) { return e.ah < key; });
  return entry != std::end(table) && entry->ah == ah ? entry->run : nullptr;
}

void Dos::dispatch(Registers& r) {
  const std::uint8_t function = r.ah();
  // DOS 1 knows nothing above 2Eh and answers such calls with AL = 0.
  if (is_dos1() && function > 0x2E) {
    r.set_al(0);
    return;
  }
  if (Function run = function_for(function); run != nullptr && (this->*run)(r)) return;
  if (files_->handle(r)) return;
  m_.report_unimplemented("INT 21h function " + std::to_string(function));
  r.set_cf(true);
  r.ax = dos_error::invalid_function;
}

// 00h: terminate.
bool Dos::fn_terminate(Registers&) { terminate(0); }

// 01h: read a key with echo -> AL.
bool Dos::fn_read_key_echo(Registers& r) {
  std::uint8_t c = console_read();
  console_write(c);
  r.set_al(c);
  return true;
}

// 02h: write DL.
bool Dos::fn_write_character(Registers& r) {
  console_write(r.dl());
  return true;
}

// 06h: direct console I/O: DL FFh reads (ZF set when none), else writes DL.
bool Dos::fn_direct_console(Registers& r) {
  if (r.dl() != 0xFF) {
    console_write(r.dl());
    return true;
  }
  Registers k = r;
  k.set_ah(0x01);
  m_.interrupt(0x16, k);
  if (!pending_scan_ && k.zf()) {
    r.set_zf(true);
    r.set_al(0);
  } else {
    r.set_zf(false);
    r.set_al(console_read());
  }
  return true;
}

// 07h, 08h: read a key without echo -> AL.
bool Dos::fn_read_key(Registers& r) {
  r.set_al(console_read());
  return true;
}

// 09h: write DS:DX up to '$'.
bool Dos::fn_write_string(Registers& r) {
  console_write(m_.memory().read_until(FarPtr{r.ds, r.dx}, '$'));
  r.set_al('$');
  return true;
}

// 0Ah: buffered input at DS:DX.
bool Dos::fn_buffered_input(Registers& r) {
  buffered_input(r);
  return true;
}

// 0Bh: input status -> AL FFh when a key waits.
bool Dos::fn_input_status(Registers& r) {
  Registers k = r;
  k.set_ah(0x01);
  m_.interrupt(0x16, k);
  r.set_al(pending_scan_ || !k.zf() ? 0xFF : 0x00);
  return true;
}

// 0Ch: flush the keyboard buffer, then input function AL.
bool Dos::fn_flush_then_input(Registers& r) {
  Memory& memory = m_.memory();
  memory.write16(0x41A, memory.read16(0x41C));
  pending_scan_.reset();
  constexpr std::array<std::uint8_t, 5> kInputs = {0x01, 0x06, 0x07, 0x08, 0x0A};
  if (std::find(kInputs.begin(), kInputs.end(), r.al()) != kInputs.end()) {
    r.set_ah(r.al());
    dispatch(r);
  }
  return true;
}

// 1Ah: set the transfer address to DS:DX.
bool Dos::fn_set_dta(Registers& r) {
  dta_ = FarPtr{r.ds, r.dx};
  return true;
}

// 25h: set vector AL to DS:DX.
bool Dos::fn_set_vector(Registers& r) {
  m_.cli();
  m_.set_vector(r.al(), FarPtr{r.ds, r.dx});
  return true;
}

// 2Ah date, 2Bh set the date, 2Ch time, 2Dh set the time: dos_clock.cpp.
bool Dos::fn_clock(Registers& r) {
  clock_call(r);
  return true;
}

// 2Fh: transfer address -> ES:BX.
bool Dos::fn_get_dta(Registers& r) {
  r.es = dta_.segment;
  r.bx = dta_.offset;
  return true;
}

// 30h: version -> AL major, AH minor.
bool Dos::fn_version(Registers& r) {
  r.set_al(static_cast<std::uint8_t>(version().major));
  r.set_ah(static_cast<std::uint8_t>(version().minor));
  r.bx = 0;
  r.cx = 0;
  return true;
}

// 31h: stay resident: AL exit code, DX paragraphs.
bool Dos::fn_stay_resident(Registers& r) { terminate(r.al(), true, r.dx); }

// 35h: vector AL -> ES:BX.
bool Dos::fn_get_vector(Registers& r) {
  FarPtr v = m_.vector(r.al());
  r.es = v.segment;
  r.bx = v.offset;
  return true;
}

// 3Fh on handle 0: read CX bytes of a line from the keyboard to DS:DX, with
// echo and BACKSPACE -> AX bytes read. Other handles are files.
bool Dos::fn_read_console_handle(Registers& r) {
  if (r.bx != 0) return false;
  Memory& mem = m_.memory();
  std::uint16_t n = 0;
  while (n < r.cx) {
    std::uint8_t c = console_read();
    if (c == 0) continue;
    if (c == 0x08) {
      if (n > 0) {
        --n;
        console_write("\b \b");
      }
      continue;
    }
    if (c == '\r') {
      console_write("\r\n");
      mem.write8(FarPtr{r.ds, static_cast<std::uint16_t>(r.dx + n++)}, '\r');
      if (n < r.cx) mem.write8(FarPtr{r.ds, static_cast<std::uint16_t>(r.dx + n++)}, '\n');
      break;
    }
    console_write(c);
    mem.write8(FarPtr{r.ds, static_cast<std::uint16_t>(r.dx + n++)}, c);
  }
  r.ax = n;
  r.set_cf(false);
  return true;
}

// 40h on handles 1 and 2: write CX bytes at DS:DX to the console -> AX.
// Other handles are files.
bool Dos::fn_write_console_handle(Registers& r) {
  if (r.bx != 1 && r.bx != 2) return false;
  for (std::uint16_t i = 0; i < r.cx; ++i)
    console_write(m_.memory().read8(FarPtr{r.ds, static_cast<std::uint16_t>(r.dx + i)}));
  r.ax = r.cx;
  r.set_cf(false);
  return true;
}

// 48h: allocate BX paragraphs -> AX segment; CF, AX error and BX the largest block.
bool Dos::fn_allocate(Registers& r) {
  std::uint16_t largest = 0;
  auto seg = arena_.allocate(r.bx, current_psp(), &largest);
  r.set_cf(!seg);
  if (seg) {
    r.ax = *seg;
  } else {
    r.ax = dos_error::insufficient_memory;
    r.bx = largest;
  }
  return true;
}

// 49h: free the block at ES.
bool Dos::fn_free(Registers& r) {
  bool ok = arena_.free(r.es);
  r.set_cf(!ok);
  if (!ok) r.ax = 9;
  return true;
}

// 4Ah: resize ES to BX paragraphs; CF, AX error and BX the largest possible.
bool Dos::fn_resize(Registers& r) {
  std::uint16_t largest = 0;
  bool ok = arena_.resize(r.es, r.bx, &largest);
  r.set_cf(!ok);
  if (!ok) {
    r.ax = dos_error::insufficient_memory;
    r.bx = largest;
  }
  return true;
}

// 4Bh AL 0: run the program DS:DX with the parameter block ES:BX (the
// command tail's address at +2); CF and AX the error.
bool Dos::fn_exec(Registers& r) {
  if (r.al() != 0) {
    r.set_cf(true);
    r.ax = dos_error::invalid_function;
    return true;
  }
  Memory& mem = m_.memory();
  std::string path = mem.read_asciiz(FarPtr{r.ds, r.dx}, 128);
  FarPtr tail_at = mem.read_far(FarPtr{r.es, static_cast<std::uint16_t>(r.bx + 2)});
  std::uint8_t length = mem.read8(tail_at);
  std::string tail = mem.read_until(tail_at + 1, '\r', length);
  // The program's own calls use the kernel stack this call's frame stands on.
  const FarPtr frame{r.ss, r.sp};
  std::vector<std::uint8_t> caller(kernel_stack_top > r.sp ? kernel_stack_top - r.sp : 0);
  mem.read_block(frame.linear(), caller.data(), caller.size());
  std::uint16_t error = 0;
  auto code = exec(path, tail, &error);
  mem.write_block(frame.linear(), caller.data(), caller.size());
  r.set_cf(!code);
  if (!code) r.ax = error;
  return true;
}

// 4Ch: exit with code AL.
bool Dos::fn_exit(Registers& r) { terminate(r.al()); }

// 4Dh: exit code of the last child -> AL, AH 3 when it stayed resident.
bool Dos::fn_exit_code(Registers& r) {
  r.set_al(static_cast<std::uint8_t>(last_exit_code_));
  r.set_ah(last_resident_ ? 3 : 0);
  return true;
}

// 51h, 62h: current PSP -> BX.
bool Dos::fn_current_psp(Registers& r) {
  r.bx = current_psp();
  return true;
}

}  // namespace pc
