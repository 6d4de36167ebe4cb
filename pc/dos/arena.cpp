/*
 * Keeps the DOS memory chain in emulated memory and hands out blocks by first fit. No list is held
 * on the host side: a walk starts at first_ and steps from header to header, so what a program
 * writes into a header counts at once. Releases end in merge_free, and resize joins free
 * neighbours before it measures the room behind a block.
 */
#include "pc/dos/arena.h"

namespace pc {

namespace {
struct Mcb {
  Memory* mem;
  std::uint16_t seg;
  std::uint32_t at() const { return static_cast<std::uint32_t>(seg) << 4; }
  char kind() const { return static_cast<char>(mem->read8(at())); }
  std::uint16_t owner() const { return mem->read16(at() + 1); }
  std::uint16_t size() const { return mem->read16(at() + 3); }
  void set(char kind, std::uint16_t owner, std::uint16_t size) {
    mem->write8(at(), static_cast<std::uint8_t>(kind));
    mem->write16(at() + 1, owner);
    mem->write16(at() + 3, size);
  }
  // The header takes one paragraph of its own, hence the + 1: a block at 1000h with size 20h is
  // followed by one at 1021h.
  std::uint16_t next() const { return static_cast<std::uint16_t>(seg + size() + 1); }
  bool last() const { return kind() == 'Z'; }
};
}  // namespace

Arena::Arena(Memory& memory, std::uint16_t first_mcb, std::uint16_t end_segment)
    : mem_(memory), first_(first_mcb), end_(end_segment) {
  Mcb{&mem_, first_}.set('Z', 0, static_cast<std::uint16_t>(end_ - first_ - 1));
}

std::optional<std::uint16_t> Arena::allocate(std::uint16_t paragraphs, std::uint16_t owner,
                                             std::uint16_t* largest) {
  for (Mcb b{&mem_, first_};; b = Mcb{&mem_, b.next()}) {
    if (b.owner() == 0 && b.size() >= paragraphs) {
      char kind = b.kind();
      std::uint16_t size = b.size();
      // The rest of a split gives up one paragraph for its header: 100 free and 20 asked leaves
      // 79. It takes over the old kind, so the rest of a 'Z' block is the new last block.
      if (size > paragraphs) {
        b.set('M', owner, paragraphs);
        Mcb{&mem_, b.next()}.set(kind, 0, static_cast<std::uint16_t>(size - paragraphs - 1));
      } else {
        b.set(kind, owner, size);
      }
      return static_cast<std::uint16_t>(b.seg + 1);
    }
    if (b.last()) break;
  }
  if (largest) *largest = largest_free();
  return std::nullopt;
}

std::optional<std::uint16_t> Arena::allocate_largest(std::uint16_t owner, std::uint16_t* size) {
  std::uint16_t n = largest_free();
  if (n == 0) return std::nullopt;
  if (size) *size = n;
  return allocate(n, owner);
}

bool Arena::free(std::uint16_t segment) {
  for (Mcb b{&mem_, first_};; b = Mcb{&mem_, b.next()}) {
    if (b.seg + 1 == segment) {
      b.set(b.kind(), 0, b.size());
      merge_free();
      return true;
    }
    if (b.last()) return false;
  }
}

bool Arena::resize(std::uint16_t segment, std::uint16_t paragraphs, std::uint16_t* largest) {
  // Joining first means at most one free block can follow, so looking one block ahead finds all
  // the room there is.
  merge_free();
  Mcb b{&mem_, static_cast<std::uint16_t>(segment - 1)};
  if (b.kind() != 'M' && b.kind() != 'Z') return false;
  bool was_last = b.last();
  bool next_free = !was_last && Mcb{&mem_, b.next()}.owner() == 0;
  // The kind of the block that ends the region this block may take.
  char end_kind = was_last ? 'Z' : (next_free ? Mcb{&mem_, b.next()}.kind() : 'M');
  // Taking the next block gains its header too: size 10 with a free 5 behind it gives 16. Resized
  // to 12, the rest is 16 - 12 - 1 = 3.
  std::uint32_t available = b.size() + (next_free ? Mcb{&mem_, b.next()}.size() + 1u : 0u);
  if (paragraphs > available) {
    if (largest) *largest = static_cast<std::uint16_t>(available);
    return false;
  }
  std::uint16_t owner = b.owner();
  if (paragraphs == available) {
    b.set(end_kind, owner, paragraphs);
  } else {
    b.set('M', owner, paragraphs);
    Mcb{&mem_, b.next()}.set(end_kind, 0, static_cast<std::uint16_t>(available - paragraphs - 1));
  }
  merge_free();
  return true;
}

void Arena::free_owned_by(std::uint16_t owner) {
  for (Mcb b{&mem_, first_};; b = Mcb{&mem_, b.next()}) {
    if (b.owner() == owner) b.set(b.kind(), 0, b.size());
    if (b.last()) break;
  }
  merge_free();
}

std::uint16_t Arena::size_of(std::uint16_t segment) const {
  return Mcb{&mem_, static_cast<std::uint16_t>(segment - 1)}.size();
}

std::uint16_t Arena::owner_of(std::uint16_t segment) const {
  return Mcb{&mem_, static_cast<std::uint16_t>(segment - 1)}.owner();
}

std::uint16_t Arena::largest_free() const {
  std::uint16_t best = 0;
  for (Mcb b{&mem_, first_};; b = Mcb{&mem_, b.next()}) {
    if (b.owner() == 0 && b.size() > best) best = b.size();
    if (b.last()) break;
  }
  return best;
}

bool Arena::valid() const {
  std::uint16_t seg = first_;
  // A header of size FFFFh leads back to itself, so the steps are limited and a looping chain ends
  // as false.
  for (int guard = 0; guard < 0x10000; ++guard) {
    Mcb b{&mem_, seg};
    if (b.kind() == 'Z') return b.next() == end_;
    if (b.kind() != 'M' || b.next() >= end_) return false;
    seg = b.next();
  }
  return false;
}

void Arena::merge_free() {
  for (Mcb b{&mem_, first_}; !b.last();) {
    Mcb n{&mem_, b.next()};
    if (b.owner() == 0 && n.owner() == 0) {
      // b stays put after a join, so a run of three free blocks becomes one. The kind comes from
      // the later block, which carries 'Z' along.
      b.set(n.kind(), 0, static_cast<std::uint16_t>(b.size() + n.size() + 1));
    } else {
      b = n;
    }
  }
}

}  // namespace pc
