#pragma once
// DWVSETUP's files through INT 21h (doslib): handles from DOS 2 on, file-control blocks
// with one-byte records on DOS 1. Names, the block and the transfer buffer
// live in the program's data segment.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "doslib/dos_calls.h"
#include "pc/dos/dos_files_layout.h"
#include "pc/le_types.h"
#include "pc/machine.h"

namespace setup {

inline constexpr std::size_t kSetupTransferSize = 4096;
inline constexpr std::size_t kSetupNameSize = 16;

// The program's data segment, from offset 0.
struct SetupData {
  std::array<pc::u8, kSetupTransferSize> transfer;  // file bytes; the DTA under DOS 1
  std::array<pc::u8, kSetupNameSize> file_name;     // zero-terminated
  std::array<pc::u8, kSetupNameSize> new_name;      // a rename's new name, zero-terminated
  pc::Fcb fcb;                                      // DOS 1's open file; a rename's names
  pc::Fcb new_fcb;                                  // DOS 1: a rename's new name, parsed
};
static_assert(offsetof(SetupData, transfer) == 0x0000);
static_assert(offsetof(SetupData, file_name) == 0x1000);
static_assert(offsetof(SetupData, new_name) == 0x1010);
static_assert(offsetof(SetupData, fcb) == 0x1020);
static_assert(offsetof(SetupData, new_fcb) == 0x1045);
static_assert(sizeof(SetupData) == 0x106A);

inline constexpr std::uint16_t kSetupStackParagraphs = 64;
inline constexpr std::uint16_t kSetupDataParagraphs =
    static_cast<std::uint16_t>((sizeof(SetupData) + 15) / 16 + kSetupStackParagraphs);

class SetupFiles {
 public:
  SetupFiles(pc::Machine& m, std::uint16_t data_segment);

  // The file's bytes, nullopt when it cannot be opened; a read that fails
  // part way gives what came before the failure.
  std::optional<std::string> read(std::string_view name);
  // Creates the file anew with these bytes; false on any failure.
  bool create(std::string_view name, std::string_view bytes);
  // Writes the bytes where the file's first end byte stands (at its end when
  // it has none); a missing file is created.
  bool append(std::string_view name, std::string_view bytes);
  // Deletes the file; false when DOS refuses or (DOS 2 on) it is not there.
  bool remove(std::string_view name);
  // Gives the file a new name, which must not be taken; false on any failure.
  bool rename(std::string_view from, std::string_view to);

 private:
  SetupData& data();
  pc::FarPtr at(std::size_t offset) const { return {ds_, static_cast<std::uint16_t>(offset)}; }
  bool set_name(std::string_view name);
  bool set_new_name(std::string_view name);

  // ---- handles (setup_files.cpp) ----
  std::optional<std::uint16_t> read_chunk(std::uint16_t handle);
  bool write_all(std::uint16_t handle, std::string_view bytes);
  std::optional<std::string> read_handle(std::string_view name);
  bool create_with_handle(std::string_view name, std::string_view bytes);
  bool append_with_handle(std::string_view name, std::string_view bytes);
  bool remove_with_handle(std::string_view name);
  bool rename_with_handle(std::string_view from, std::string_view to);

  // ---- file-control block (setup_files_fcb.cpp) ----
  // Opens (or with `create` makes) the file as one-byte records.
  bool open_fcb(std::string_view name, bool create);
  bool close_fcb();
  bool read_byte_fcb(std::uint32_t position, std::uint8_t* byte);
  bool write_fcb(std::uint32_t position, std::string_view bytes);
  std::optional<std::string> read_fcb(std::string_view name);
  bool create_fcb(std::string_view name, std::string_view bytes);
  bool append_fcb(std::string_view name, std::string_view bytes);
  // Parses the name into the FCB at the offset (function 29h).
  bool parse_fcb(std::string_view name, std::size_t fcb_offset);
  bool remove_fcb(std::string_view name);
  bool rename_fcb(std::string_view from, std::string_view to);

  pc::Machine& m_;
  std::uint16_t ds_;
  doslib::DosCalls dos_;
  bool dos1_ = false;
};

}  // namespace setup
