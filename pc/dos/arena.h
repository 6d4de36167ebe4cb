#pragma once
// The DOS memory arena: a chain of memory control blocks in emulated memory.
// Each block is one paragraph of header ('M', or 'Z' for the last; owner PSP
// segment, 0 when free; size in paragraphs) followed by its memory.
#include <cstdint>
#include <optional>

#include "pc/memory.h"

namespace pc {

class Arena {
 public:
  Arena(Memory& memory, std::uint16_t first_mcb, std::uint16_t end_segment);

  // Allocates `paragraphs` for owner; returns the segment of the memory (after
  // the header), or nullopt with the largest free size in *largest.
  std::optional<std::uint16_t> allocate(std::uint16_t paragraphs, std::uint16_t owner,
                                        std::uint16_t* largest = nullptr);
  // The largest free block, allocated whole to owner.
  std::optional<std::uint16_t> allocate_largest(std::uint16_t owner, std::uint16_t* size);
  bool free(std::uint16_t segment);
  // Grows or shrinks a block in place; on failure *largest is the most it can have.
  bool resize(std::uint16_t segment, std::uint16_t paragraphs, std::uint16_t* largest = nullptr);
  void free_owned_by(std::uint16_t owner);
  std::uint16_t size_of(std::uint16_t segment) const;
  std::uint16_t owner_of(std::uint16_t segment) const;
  std::uint16_t largest_free() const;
  // True when the chain is intact from the first block to the 'Z' block.
  bool valid() const;

 private:
  void merge_free();
  Memory& mem_;
  std::uint16_t first_;
  std::uint16_t end_;
};

}  // namespace pc
