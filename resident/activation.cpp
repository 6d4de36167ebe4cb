// The keyboard-service hook: identity queries, feeding, and activation of the
// pop-up inside an application's key read; and the way back.
#include "pc/bios/bios_data.h"
#include "resident/reslib.h"

namespace resident {

namespace {

pc::FarPtr far(std::uint32_t dword) { return pc::FarPtr::from_dword(dword); }

bool text_mode(std::uint8_t mode) { return mode == 2 || mode == 3 || mode == 7; }

void answer_identity_query(pc::Machine& m, std::uint16_t ds, const pc::Registers& r) {
  ResLibState& s = state(m, ds);
  if (r.al() != s.invocation_scan_code || r.bx != s.identity_offset || r.dl() != s.identity_length)
    return;
  pc::Memory& mem = m.memory();
  for (std::uint16_t i = 0; i < s.identity_length; ++i) {
    std::uint16_t at = static_cast<std::uint16_t>(s.identity_offset + i);
    if (mem.read8(pc::FarPtr{r.es, at}) != mem.read8(pc::FarPtr{ds, at})) return;
  }
  pc::FarPtr flag{r.es, static_cast<std::uint16_t>(r.bx - 1)};
  mem.write8(flag, static_cast<std::uint8_t>(mem.read8(flag) - 1));
  mem.write16(pc::FarPtr{r.es, static_cast<std::uint16_t>(r.bx - 3)}, ds);
}

// One feed item per read; a status call reports it without taking it.
void answer_from_feed(pc::Machine& m, std::uint16_t ds, pc::Registers& r) {
  ResLibState& s = state(m, ds);
  pc::Memory& mem = m.memory();
  std::uint16_t p = s.feed_pointer;
  std::uint16_t word;
  std::uint16_t item_length = 1;
  if (p == 0) {
    word = static_cast<std::uint16_t>(s.invocation_scan_code << 8);
  } else {
    std::uint8_t b = mem.read8(pc::FarPtr{ds, p});
    if (b == feed_escape) {
      word = static_cast<std::uint16_t>(
          mem.read8(pc::FarPtr{ds, static_cast<std::uint16_t>(p + 1)}) |
          (mem.read8(pc::FarPtr{ds, static_cast<std::uint16_t>(p + 2)}) << 8));
      item_length = 3;
    } else {
      word = b;
    }
  }
  if (r.ah() == 0x01) {
    r.ax = word;
    r.set_zf(false);
    return;
  }
  if (p == 0) {
    s.feeding = 0;
  } else {
    p = static_cast<std::uint16_t>(p + item_length);
    s.feed_pointer = p;
    if (mem.read8(pc::FarPtr{ds, p}) == 0) s.feeding = 0;
  }
  r.ax = word;
}

void activate(pc::Machine& m, std::uint16_t ds, pc::Registers& r) {
  ResLibState& s = state(m, ds);
  pc::Memory& mem = m.memory();
  // 1. Own stack.
  m.cli();
  s.saved_stack = (static_cast<std::uint32_t>(r.ss) << 16) | r.sp;
  std::uint16_t sp = s.resident_stack_top;
  m.sti();
  // 2. Registers onto it.
  for (std::uint16_t v : {r.ax, r.bx, r.cx, r.dx, r.di, r.si, r.ds, r.es, r.bp}) {
    sp = static_cast<std::uint16_t>(sp - 2);
    mem.write16(pc::FarPtr{ds, sp}, v);
  }
  s.register_frame = sp;
  // 3. A system stack in low memory is shared with whatever the pop-up calls.
  if (r.ss <= s.kernel_segment) {
    for (std::size_t i = 0; i < kSystemStackCopySize; ++i)
      s.system_stack_copy[i] = mem.read8(pc::FarPtr{r.ss, static_cast<std::uint16_t>(r.sp + i)});
  }
  // 4. DOS 1 keeps its caller's stack in two kernel words.
  if (!s.dos2_or_later && s.kernel_stack_save_address != 0) {
    pc::FarPtr words = far(s.kernel_stack_save_address);
    s.kernel_saved_words[0] = mem.read16(words);
    s.kernel_saved_words[1] = mem.read16(words + 2);
  }
  // 5. Video state and cursor.
  pc::Registers v = m.registers();
  v.ax = 0x0F00;
  m.interrupt(0x10, v);
  s.video_mode = v.al();
  s.video_columns = v.ah();
  s.video_page = v.bh();
  s.video_segment = s.video_mode == 7 ? 0xB000 : 0xB800;
  s.page_offset = static_cast<std::uint16_t>(s.video_page * (s.video_columns == 40 ? 2048 : 4096));
  v = m.registers();
  v.ax = 0x0300;
  v.set_bh(s.video_page);
  m.interrupt(0x10, v);
  s.saved_cursor = v.dx;
  // 6., 7. The pop-up runs from its entry on a fresh stack.
  s.in_pop_up = 1;
  s.pop_up_active = 1;
  std::uint32_t resume = s.resume_point;
  m.run_pop_up([&m, ds, sp, resume] {
    m.set_context(ds, sp, ds);
    m.sti();
    pc::Registers e = m.registers();
    m.call_handler(far(resume), e);
    m.stop("a pop-up entry ended without returning to the application");
  });
  // Back from return_to_application: the interrupted registers and stack.
  ResLibState& after = state(m, ds);
  std::uint16_t at = after.register_frame;
  for (std::uint16_t* reg : {&r.bp, &r.es, &r.ds, &r.si, &r.di, &r.dx, &r.cx, &r.bx, &r.ax}) {
    *reg = mem.read16(pc::FarPtr{ds, at});
    at = static_cast<std::uint16_t>(at + 2);
  }
  pc::FarPtr saved = far(after.saved_stack);
  r.ss = saved.segment;
  r.sp = saved.offset;
  m.sti();
}

// The ring start a pop-up leaves the dummy key at: ROMs of 1982-1989 keep it at
// 0040:0080, others at offset 1Eh.
std::uint16_t keyboard_ring_start(pc::Machine& m) {
  pc::Memory& mem = m.memory();
  std::uint8_t tens = mem.read8(0xFFFFB);
  std::uint8_t units = mem.read8(0xFFFFC);
  if (tens == '8' && units >= '2' && units <= '9')
    return mem.read16(pc::bda::base + pc::bda::kbd_start);
  return pc::bda::kbd_buffer;
}

}  // namespace

void keyboard_handler(pc::Machine& m, std::uint16_t cs, pc::Registers& r) {
  const std::uint16_t ds = m.memory().read16(pc::FarPtr{cs, code::data_segment_word});
  ResLibState& s = state(m, ds);
  const pc::FarPtr previous = far(s.previous_keyboard_handler);
  // 1. No pop-up, feeding or answers on an EGA graphics screen.
  if (s.ega_present) {
    pc::Registers v = r;
    v.ax = 0x0F00;
    m.interrupt(0x10, v);
    if (!text_mode(v.al())) {
      m.call_handler(previous, r);
      return;
    }
  }
  // 2. Functions above 02h pass; 02h may be an identity query.
  const std::uint8_t function = r.ah();
  if (function > 0x02) {
    m.call_handler(previous, r);
    return;
  }
  if (function == 0x02) {
    answer_identity_query(m, ds, r);
    m.call_handler(previous, r);
    return;
  }
  // 3. The pop-up's own reads go straight to the BIOS.
  if (s.pop_up_active) {
    m.call_handler(previous, r);
    return;
  }
  for (;;) {
    // 4. Feeding.
    if (state(m, ds).feeding) {
      answer_from_feed(m, ds, r);
      return;
    }
    // 5. A status call never activates.
    if (function == 0x01) {
      m.call_handler(previous, r);
      return;
    }
    // 6. Read: wait for a key through the chain, then take it.
    pc::Registers k = r;
    do {
      k = r;
      k.set_ah(0x01);
      m.call_handler(previous, k);
    } while (k.zf());
    k = r;
    k.set_ah(0x00);
    m.call_handler(previous, k);
    if (k.al() == 0 && k.ah() == state(m, ds).invocation_scan_code) {
      activate(m, ds, r);
      continue;
    }
    r.ax = k.ax;
    return;
  }
}

void return_to_application(pc::Machine& m, std::uint16_t ds) {
  ResLibState& s = state(m, ds);
  pc::Memory& mem = m.memory();
  // 1. The application's display.
  s.in_pop_up = 0;
  if (s.screen_touched) {
    leave_video(m, ds);
    s.screen_touched = 0;
  }
  // 2. Its cursor.
  pc::Registers r = m.registers();
  r.ax = 0x0200;
  r.set_bh(s.video_page);
  r.dx = s.saved_cursor;
  m.interrupt(0x10, r);
  // 3. Its system stack and DOS 1's kernel words.
  pc::FarPtr saved = far(s.saved_stack);
  if (saved.segment <= s.kernel_segment) {
    for (std::size_t i = 0; i < kSystemStackCopySize; ++i)
      mem.write8(pc::FarPtr{saved.segment, static_cast<std::uint16_t>(saved.offset + i)},
                 s.system_stack_copy[i]);
  }
  if (!s.dos2_or_later && s.kernel_stack_save_address != 0) {
    pc::FarPtr words = far(s.kernel_stack_save_address);
    mem.write16(words, s.kernel_saved_words[0]);
    mem.write16(words + 2, s.kernel_saved_words[1]);
  }
  // 4., 5. Pop-up over; the keyboard buffer holds only the dummy key.
  s.pop_up_active = 0;
  m.cli();
  std::uint16_t start = keyboard_ring_start(m);
  mem.write16(pc::bda::base + pc::bda::kbd_head, start);
  mem.write16(pc::bda::base + start, kDummyKey);
  mem.write16(pc::bda::base + pc::bda::kbd_tail, static_cast<std::uint16_t>(start + 2));
  // 6. The interrupted keyboard call goes on.
  m.end_pop_up();
}

void feed_text_and_return(pc::Machine& m, std::uint16_t ds, std::uint16_t text_offset) {
  ResLibState& s = state(m, ds);
  if (m.memory().read8(pc::FarPtr{ds, text_offset}) != 0) {
    s.feed_pointer = text_offset;
    s.feeding = 1;
  }
  return_to_application(m, ds);
}

void feed_invocation_key_and_return(pc::Machine& m, std::uint16_t ds) {
  ResLibState& s = state(m, ds);
  s.feeding = 1;
  s.feed_pointer = 0;
  return_to_application(m, ds);
}

}  // namespace resident
