// Finding a resident copy, updating it, and going resident.
#include <algorithm>
#include <string>

#include "doslib/dos_calls.h"
#include "resident/reslib.h"
#include "resident/startup.h"

namespace resident {

namespace {
void register_handlers(pc::Machine& m, std::uint16_t cs, const PopUpEntry& entry);
}

// The state block sits at offset 0 of the data segment. The reference points into emulated memory,
// so a change made through it is seen by every later caller using the same segment.
ResLibState& state(pc::Machine& m, std::uint16_t data_segment) {
  return m.memory().object_at<ResLibState>(pc::FarPtr{data_segment, 0});
}

// Asks through the keyboard service itself: an ordinary shift-status call (AH=02h) carries the key
// and the identity's address in spare registers. The byte just before the identity is the reply
// flag, cleared first so that an old answer cannot count; where nobody recognises the call, it
// stays 0.
bool find_resident_copy(pc::Machine& m, std::uint16_t data_segment, std::uint8_t scan_code,
                        std::uint16_t identity_offset, std::uint8_t identity_length) {
  pc::FarPtr flag{data_segment, static_cast<std::uint16_t>(identity_offset - 1)};
  m.memory().write8(flag, 0);
  pc::Registers r = m.registers();
  r.set_ah(0x02);
  r.set_al(scan_code);
  r.bx = identity_offset;
  r.dx = identity_length;
  r.es = data_segment;
  m.interrupt(0x16, r);
  return m.memory().read8(flag) != 0;
}

bool find_resident_copy_under_any_key(pc::Machine& m, std::uint16_t data_segment,
                                      std::uint16_t identity_offset, std::uint8_t identity_length) {
  for (int k = kFirstScanCode; k <= kLastScanCode; ++k) {
    if (find_resident_copy(m, data_segment, static_cast<std::uint8_t>(k), identity_offset,
                           identity_length))
      return true;
  }
  return false;
}

std::uint16_t resident_copy_segment(pc::Machine& m, std::uint16_t data_segment,
                                    std::uint16_t identity_offset) {
  return m.memory().read16(
      pc::FarPtr{data_segment, static_cast<std::uint16_t>(identity_offset - 3)});
}

// Source and target use the same offset, so both copies must lay out their data alike. Interrupts
// stay off during the copy so that no interrupt handler sees it half done, and are turned on again
// only if they were on before.
void copy_to_resident(pc::Machine& m, std::uint16_t data_segment, std::uint16_t identity_offset,
                      std::uint16_t offset, std::uint16_t length) {
  std::uint16_t target = resident_copy_segment(m, data_segment, identity_offset);
  bool enabled = m.interrupts_enabled();
  m.cli();
  pc::Memory& mem = m.memory();
  for (std::uint16_t i = 0; i < length; ++i) {
    std::uint16_t at = static_cast<std::uint16_t>(offset + i);
    mem.write8(pc::FarPtr{target, at}, mem.read8(pc::FarPtr{data_segment, at}));
  }
  if (enabled) m.sti();
}

std::uint16_t resident_paragraphs(const pc::ProgramStart& start, std::uint16_t resident_stack_top) {
  return static_cast<std::uint16_t>((start.data_segment - start.psp_segment) +
                                    (resident_stack_top + 15u) / 16u);
}

namespace {

// DOS 1 keeps its caller's stack in two kernel words; its INT 21h entry stores
// them with  2E 89 26 X  2E 8C 16 X+2  (mov cs:[X],sp / mov cs:[X+2],ss).
std::optional<std::uint16_t> find_dos1_stack_words(pc::Machine& m, pc::FarPtr entry) {
  pc::Memory& mem = m.memory();
  auto byte = [&](int i) { return mem.read8(entry + static_cast<std::uint16_t>(i)); };
  // The pattern is 10 bytes long, so the last start tried is 54 and the search never reads past
  // the entry's first 64 bytes.
  for (int i = 0; i + 10 <= 64; ++i) {
    if (byte(i) == 0x2E && byte(i + 1) == 0x89 && byte(i + 2) == 0x26 && byte(i + 5) == 0x2E &&
        byte(i + 6) == 0x8C && byte(i + 7) == 0x16) {
      auto x = static_cast<std::uint16_t>(byte(i + 3) | (byte(i + 4) << 8));
      auto y = static_cast<std::uint16_t>(byte(i + 8) | (byte(i + 9) << 8));
      // Requiring the second address to be the first plus 2 rejects a chance match, since SS must
      // be stored in the word after SP.
      if (y == static_cast<std::uint16_t>(x + 2)) return x;
    }
  }
  return std::nullopt;
}

void print(pc::Machine& m, std::uint16_t scratch_segment, const std::string& text) {
  // Function 09h prints from memory; the PSP's command-tail area serves as buffer.
  std::string t = text + "$";
  m.memory().write_block(pc::FarPtr{scratch_segment, 0x80}.linear(), t.data(), t.size());
  doslib::DosCalls(m).print_string(pc::FarPtr{scratch_segment, 0x80});
}

}  // namespace

void install_resident(pc::Machine& m, const pc::ProgramStart& start,
                      const InstallRequest& request) {
  const std::uint16_t ds = start.data_segment;
  const std::uint16_t cs = start.code_segment;
  ResLibState& s = state(m, ds);
  pc::Memory& mem = m.memory();

  // 1. Where the handlers find the data.
  s.psp_segment = start.psp_segment;
  mem.write16(pc::FarPtr{cs, code::data_segment_word}, ds);

  // 2. EGA and the current video state.
  pc::Registers r = m.registers();
  r.ax = 0x1200;
  r.bx = 0x0010;
  m.interrupt(0x10, r);
  s.ega_present = r.bl() != 0x10 ? 0xFF : 0x00;
  r = m.registers();
  r.ax = 0x0F00;
  m.interrupt(0x10, r);
  s.video_mode = r.al();
  s.video_columns = r.ah();
  s.video_page = r.bh();

  // 3., 4. Resume point, key, identity, and the memory after the installation data.
  register_handlers(m, cs, request.pop_up_entry);
  s.resume_point = pc::FarPtr{cs, code::pop_up_entry}.as_dword();
  s.invocation_scan_code = request.scan_code;
  s.identity_offset = request.identity_offset;
  s.identity_length = request.identity_length;
  s.graphics_save_buffer = pc::FarPtr{ds, request.installation_start}.as_dword();
  s.resident_stack_top = static_cast<std::uint16_t>(request.installation_start +
                                                    request.stack_size + kGraphicsSaveSize);

  // 5. A copy already resident for this key: end here.
  if (find_resident_copy(m, ds, request.scan_code, request.identity_offset,
                         request.identity_length)) {
    r = m.registers();
    m.interrupt(0x20, r);
  }

  // 6. DOS version, and on DOS 1 where its caller's stack is kept.
  pc::FarPtr dos_entry = m.vector(0x21);
  if (doslib::DosCalls(m).version_major() < 2) {
    s.dos2_or_later = 0;
    if (auto x = find_dos1_stack_words(m, dos_entry)) {
      s.kernel_stack_save_address = pc::FarPtr{dos_entry.segment, *x}.as_dword();
    } else {
      s.kernel_stack_save_address = 0;
      print(m, start.psp_segment,
            "< Warning: Can't find MSDOS, please install before other programs >\r\n");
    }
  } else {
    s.dos2_or_later = 0xFF;
  }

  // 7. Hook the keyboard service.
  m.cli();
  s.kernel_segment = m.vector(0x21).segment;
  s.previous_keyboard_handler = m.vector(0x16).as_dword();
  m.set_vector(0x16, pc::FarPtr{cs, code::keyboard_handler});
  m.sti();

  // 8. Stay resident. DOS 1 has no function 31h; its INT 27h keeps DX bytes.
  std::uint16_t paragraphs = resident_paragraphs(start, s.resident_stack_top);
  if (s.dos2_or_later) {
    doslib::DosCalls(m).stay_resident(paragraphs);
  } else {
    r = m.registers();
    r.ds = start.psp_segment;
    r.dx = static_cast<std::uint16_t>(std::min<std::uint32_t>(0xFFFF, paragraphs * 16u));
    m.interrupt(0x27, r);
  }
  m.stop("the resident program did not stay resident");
}

void keyboard_handler(pc::Machine& m, std::uint16_t cs, pc::Registers& r);

namespace {
void register_handlers(pc::Machine& m, std::uint16_t cs, const PopUpEntry& entry) {
  m.register_handler(pc::FarPtr{cs, code::keyboard_handler},
                     [&m, cs](pc::Registers& r) { keyboard_handler(m, cs, r); });
  // The data segment is read at each pop-up, so registering before the word is final does no harm;
  // `entry` is copied into the handler.
  m.register_handler(pc::FarPtr{cs, code::pop_up_entry}, [&m, cs, entry](pc::Registers&) {
    entry(m, m.memory().read16(pc::FarPtr{cs, code::data_segment_word}));
  });
}
}  // namespace

}  // namespace resident
