#pragma once
// Structures the file functions share with programs, byte for byte: the
// file-control block, its extended prefix, the directory entry that FCB
// searches return, and the DOS 2 search record in the transfer area.
#include <array>
#include <cstddef>

#include "pc/le_types.h"

namespace pc {

// Bytes 18h-1Fh belong to DOS; this one keeps its bookkeeping there.
struct Fcb {
  u8 drive;                // 0 default, 1 = A:
  std::array<u8, 8> name;  // blank padded
  std::array<u8, 3> ext;
  le16 current_block;  // 128 records each
  le16 record_size;
  le32 file_size;
  le16 date;
  le16 time;
  le16 open_slot;  // open-file slot + 1, 0 when not open
  le32 serial;     // identifies the slot's file, or the search under way
  u8 dos_flags;    // fcb_flag bits
  u8 dos_reserved;
  u8 current_record;
  le32 random_record;
};
static_assert(offsetof(Fcb, name) == 0x01);
static_assert(offsetof(Fcb, ext) == 0x09);
static_assert(offsetof(Fcb, current_block) == 0x0C);
static_assert(offsetof(Fcb, record_size) == 0x0E);
static_assert(offsetof(Fcb, file_size) == 0x10);
static_assert(offsetof(Fcb, date) == 0x14);
static_assert(offsetof(Fcb, time) == 0x16);
static_assert(offsetof(Fcb, open_slot) == 0x18);
static_assert(offsetof(Fcb, serial) == 0x1A);
static_assert(offsetof(Fcb, dos_flags) == 0x1E);
static_assert(offsetof(Fcb, current_record) == 0x20);
static_assert(offsetof(Fcb, random_record) == 0x21);
static_assert(sizeof(Fcb) == 0x25);

namespace fcb_flag {
constexpr u8 written = 0x01;    // records were written: the size field is the file's at close
constexpr u8 searching = 0x02;  // serial names a directory search
}  // namespace fcb_flag

// Put in front of an FCB: FFh, five reserved bytes, the attribute.
struct ExtendedFcbPrefix {
  u8 marker;
  std::array<u8, 5> reserved;
  u8 attribute;
};
static_assert(offsetof(ExtendedFcbPrefix, attribute) == 0x06);
static_assert(sizeof(ExtendedFcbPrefix) == 7);
constexpr u8 kExtendedFcbMarker = 0xFF;

struct DirEntry {
  std::array<u8, 8> name;
  std::array<u8, 3> ext;
  u8 attribute;
  std::array<u8, 10> reserved;
  le16 time;
  le16 date;
  le16 first_cluster;
  le32 size;
};
static_assert(offsetof(DirEntry, attribute) == 0x0B);
static_assert(offsetof(DirEntry, time) == 0x16);
static_assert(offsetof(DirEntry, date) == 0x18);
static_assert(offsetof(DirEntry, first_cluster) == 0x1A);
static_assert(offsetof(DirEntry, size) == 0x1C);
static_assert(sizeof(DirEntry) == 0x20);

// Functions 4Eh/4Fh: the first 21 bytes are DOS's own and carry the search.
struct FindData {
  u8 drive;  // 1 = A:
  std::array<u8, 11> pattern;
  u8 search_attribute;
  le32 serial;
  std::array<u8, 4> reserved;
  u8 attribute;
  le16 time;
  le16 date;
  le32 size;
  std::array<u8, 13> name;  // "NAME.EXT", zero terminated
};
static_assert(offsetof(FindData, pattern) == 0x01);
static_assert(offsetof(FindData, search_attribute) == 0x0C);
static_assert(offsetof(FindData, serial) == 0x0D);
static_assert(offsetof(FindData, attribute) == 0x15);
static_assert(offsetof(FindData, time) == 0x16);
static_assert(offsetof(FindData, date) == 0x18);
static_assert(offsetof(FindData, size) == 0x1A);
static_assert(offsetof(FindData, name) == 0x1E);
static_assert(sizeof(FindData) == 0x2B);

namespace file_attribute {
constexpr u8 read_only = 0x01;
constexpr u8 hidden = 0x02;
constexpr u8 system = 0x04;
constexpr u8 volume_label = 0x08;
constexpr u8 directory = 0x10;
constexpr u8 archive = 0x20;
}  // namespace file_attribute

}  // namespace pc
