/*
 * Takes keys through INT 16h, or works on the BIOS keyboard ring directly when a key has to come
 * out of the middle or go back to the front. take_typed_key and put_keys_back both change only the
 * head side and the words behind it, with interrupts off, while the keyboard interrupt adds at the
 * tail. Keys that the first hands over in keys_before can be given to the second as they are.
 */
#include "screen/keys.h"

#include <algorithm>

#include "pc/bios/bios_data.h"

namespace screen {

std::uint16_t read_key(pc::Machine& m) {
  pc::Registers r = m.registers();
  r.ax = 0x0000;
  m.interrupt(0x16, r);
  return r.ax;
}

bool key_waiting(pc::Machine& m) {
  pc::Registers r = m.registers();
  r.ax = 0x0100;
  m.interrupt(0x16, r);
  // Function 01h sets the zero flag when no key waits.
  return !r.zf();
}

namespace {

// The ring in the BIOS data area: words from start to end, head to tail.
struct KeyRing {
  pc::Memory& mem;
  std::uint16_t start = word(pc::bda::kbd_start);
  std::uint16_t end = word(pc::bda::kbd_end);

  std::uint16_t word(std::uint16_t offset) const { return mem.read16(pc::bda::base + offset); }
  void set(std::uint16_t offset, std::uint16_t value) const {
    mem.write16(pc::bda::base + offset, value);
  }
  // The end offset is one past the last word. In a ring from 1Eh to 3Eh, the place after 3Ch is
  // 1Eh, and previous goes from 1Eh back to 3Ch.
  std::uint16_t next(std::uint16_t p) const {
    return static_cast<std::uint16_t>(p + 2 >= end ? start : p + 2);
  }
  std::uint16_t previous(std::uint16_t p) const {
    return static_cast<std::uint16_t>(p == start ? end - 2 : p - 2);
  }
  // With start not below end, stepping round might never meet the tail, so the loops are entered
  // only when this holds.
  bool usable() const { return start < end; }
};

}  // namespace

std::optional<std::uint16_t> take_typed_key(pc::Machine& m,
                                            const std::function<bool(std::uint16_t)>& wanted,
                                            std::vector<std::uint16_t>* keys_before) {
  // The keyboard interrupt adds at the tail; the head side is ours.
  m.cli();
  const KeyRing ring{m.memory()};
  const std::uint16_t head = ring.word(pc::bda::kbd_head);
  const std::uint16_t tail = ring.word(pc::bda::kbd_tail);
  std::optional<std::uint16_t> taken;
  for (std::uint16_t p = head; p != tail && ring.usable(); p = ring.next(p)) {
    const std::uint16_t key = ring.word(p);
    if (!wanted(key)) continue;
    taken = key;
    if (keys_before != nullptr) {
      keys_before->clear();
      for (std::uint16_t q = head; q != p; q = ring.next(q)) keys_before->push_back(ring.word(q));
      // The head jumps past the taken key, dropping it and the keys just copied out in one step.
      ring.set(pc::bda::kbd_head, ring.next(p));
      break;
    }
    // The keys in front of it move up one place, and the head after them.
    for (std::uint16_t q = p; q != head; q = ring.previous(q))
      ring.set(q, ring.word(ring.previous(q)));
    // With A, B and C waiting and C taken, the places now read A, A, B; moving the head on gives
    // up the first.
    ring.set(pc::bda::kbd_head, ring.next(head));
    break;
  }
  m.sti();
  return taken;
}

void put_keys_back(pc::Machine& m, const std::vector<std::uint16_t>& keys) {
  m.cli();
  const KeyRing ring{m.memory()};
  if (ring.usable()) {
    std::uint16_t head = ring.word(pc::bda::kbd_head);
    const std::uint16_t tail = ring.word(pc::bda::kbd_tail);
    std::size_t used = 0;
    for (std::uint16_t p = head; p != tail; p = ring.next(p)) ++used;
    // One place stays empty because head equal to tail means an empty ring. Sixteen words with
    // three keys waiting leave room for 12.
    const std::size_t room = (ring.end - ring.start) / 2 - 1 - used;
    const std::size_t count = std::min(room, keys.size());
    // Stored from the last key to the first, as the head moves backwards; the oldest ends up at
    // the head. When room is short, the later keys are the ones left out.
    for (std::size_t i = count; i-- > 0;) {
      head = ring.previous(head);
      ring.set(head, keys[i]);
    }
    ring.set(pc::bda::kbd_head, head);
  }
  m.sti();
}

void beep(pc::Machine& m) {
  pc::Registers r = m.registers();
  r.ax = 0x0E07;
  r.bx = 0x0007;  // page 0, attribute 7
  m.interrupt(0x10, r);
}

}  // namespace screen
