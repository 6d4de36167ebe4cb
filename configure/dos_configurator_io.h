#pragma once
// The configurators' ConfiguratorIo as a DOS program has it: every file and
// output operation is an INT 21h call (doslib), with the file name, the file-control
// block and the transfer buffer in the program's data segment.
//
// From DOS 2 on files go through handles. DOS 1 has only file-control blocks:
// 128-byte records through the transfer address, positioned by the block's
// record fields, and a file length that the block carries and DOS sets at close.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "configure/configurator_io.h"
#include "doslib/dos_calls.h"
#include "pc/dos/dos_files_layout.h"
#include "pc/le_types.h"
#include "pc/machine.h"

namespace configure {

inline constexpr std::size_t kTransferSize = 4096;
inline constexpr std::size_t kDosNameSize = 64;
inline constexpr std::size_t kFcbRecordSize = 128;

// The configurator's data segment, from offset 0.
struct ConfiguratorData {
  std::array<pc::u8, kTransferSize> transfer;  // file bytes and output text; the DTA under DOS 1
  std::array<pc::u8, kDosNameSize> file_name;  // zero-terminated
  pc::Fcb fcb;                                 // DOS 1's open file
};
static_assert(offsetof(ConfiguratorData, transfer) == 0x0000);
static_assert(offsetof(ConfiguratorData, file_name) == 0x1000);
static_assert(offsetof(ConfiguratorData, fcb) == 0x1040);
static_assert(sizeof(ConfiguratorData) == 0x1065);

// The stack runs on past the data; DOS calls need little of it.
inline constexpr std::uint16_t kConfiguratorStackParagraphs = 64;
// What a configurator's program image asks for after its (empty) initial data.
inline constexpr std::uint16_t kConfiguratorDataParagraphs =
    static_cast<std::uint16_t>((sizeof(ConfiguratorData) + 15) / 16 + kConfiguratorStackParagraphs);

// A text file is read up to its 1Ah end marker, and never beyond this many
// bytes: config.dwv is a few kilobytes, and a huge file must not fill memory.
inline constexpr std::size_t kTextFileLimitBytes = 64 * 1024;

// Cuts a text read so far at its end marker or the limit; true when no more
// of the file is wanted.
bool text_complete(std::string& text);

class DosConfiguratorIo : public ConfiguratorIo {
 public:
  // Asks DOS for its version once: below 2 every file goes through the FCB.
  DosConfiguratorIo(pc::Machine& m, std::uint16_t data_segment);

  bool uses_fcb() const { return dos1_; }

  std::optional<std::string> read_text_file(std::string_view name) override;
  bool open_executable(std::string_view name) override;
  std::uint32_t executable_size() override { return size_; }
  std::size_t read_executable(std::uint32_t offset, std::span<std::uint8_t> buffer) override;
  bool write_executable(std::uint32_t offset, std::span<const std::uint8_t> bytes) override;
  bool truncate_executable(std::uint32_t size) override;
  bool close_executable() override;
  void print(std::string_view text) override;

 private:
  ConfiguratorData& data();
  pc::FarPtr at(std::size_t offset) const { return {ds_, static_cast<std::uint16_t>(offset)}; }
  bool set_name(std::string_view name);

  // ---- handles (dos_configurator_io.cpp) ----
  std::optional<std::uint16_t> open_handle(std::string_view name, std::uint8_t access);
  // Bytes moved between the file and the transfer buffer, nullopt on an error.
  std::optional<std::uint16_t> read_handle(std::uint16_t handle, std::uint16_t count);
  std::optional<std::uint16_t> write_handle(std::uint16_t handle, std::uint16_t count);
  std::optional<std::string> read_text_handle(std::string_view name);
  bool open_executable_handle(std::string_view name);
  std::size_t read_executable_handle(std::uint32_t offset, std::span<std::uint8_t> buffer);
  bool write_executable_handle(std::uint32_t offset, std::span<const std::uint8_t> bytes);
  bool truncate_executable_handle(std::uint32_t size);

  // ---- file-control block (dos_configurator_fcb.cpp) ----
  bool open_fcb(std::string_view name);
  bool close_fcb(std::uint32_t length);
  // Function 14h or 15h on the record; the result in AL.
  std::uint8_t read_record(std::uint32_t record);
  std::uint8_t write_record(std::uint32_t record);
  // Reads the record into the transfer buffer for a partial rewrite: the bytes
  // past the file's end are zero. False when it cannot be read.
  bool read_record_for_rewrite(std::uint32_t record);
  std::optional<std::string> read_text_fcb(std::string_view name);
  bool open_executable_fcb(std::string_view name);
  std::size_t read_executable_fcb(std::uint32_t offset, std::span<std::uint8_t> buffer);
  bool write_executable_fcb(std::uint32_t offset, std::span<const std::uint8_t> bytes);
  bool truncate_executable_fcb(std::uint32_t size);

  pc::Machine& m_;
  std::uint16_t ds_;
  doslib::DosCalls dos_;
  bool dos1_ = false;
  bool open_ = false;
  std::uint16_t handle_ = 0;
  std::uint32_t size_ = 0;    // the executable's length as this program has made it
  bool fcb_written_ = false;  // DOS 1 sets the length at close only after a write
};

}  // namespace configure
