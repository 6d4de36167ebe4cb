#pragma once
// Conversion of layout-exact records to and from their bytes.
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <span>
#include <type_traits>

#include "pc/le_types.h"

namespace settings {

template <typename Record>
using RecordBytes = std::array<pc::u8, sizeof(Record)>;

template <typename Record>
RecordBytes<Record> to_bytes(const Record& record) {
  static_assert(std::is_trivially_copyable_v<Record> && alignof(Record) == 1);
  return std::bit_cast<RecordBytes<Record>>(record);
}

// Reads sizeof(Record) bytes; missing bytes at the end count as zero.
template <typename Record>
Record from_bytes(std::span<const pc::u8> bytes) {
  static_assert(std::is_trivially_copyable_v<Record> && alignof(Record) == 1);
  RecordBytes<Record> raw{};
  std::copy_n(bytes.begin(), std::min(bytes.size(), raw.size()), raw.begin());
  return std::bit_cast<Record>(raw);
}

}  // namespace settings
