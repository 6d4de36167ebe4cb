#pragma once
// The DOS file layer: drives as host folders, handle and file-control-block
// functions, directory search, and critical errors (INT 24h) for injected disk
// faults.
//
// Names are 8.3, case-insensitive and always inside the drive's folder: a name
// with a path separator, "..", a device path, or one that resolves through a link
// to outside the folder fails ("file not found" or "access denied") and never
// reaches the host. A host file without write permission is read-only (attribute
// 01h): opening it for writing fails with "access denied" for every user.
//
// The host's disk errors are critical errors: a read-only file system, or a
// drive folder without write permission, is a write-protected disk; EIO is a
// read or write fault. Both raise INT 24h with the drive. A full file system
// only makes writes short, as a full disk does.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pc/registers.h"

namespace pc {

class Machine;
class Dos;

// DOS error codes returned in AX with CF set.
namespace dos_error {
constexpr std::uint16_t invalid_function = 1;
constexpr std::uint16_t file_not_found = 2;
constexpr std::uint16_t path_not_found = 3;
constexpr std::uint16_t too_many_open_files = 4;
constexpr std::uint16_t access_denied = 5;
constexpr std::uint16_t invalid_handle = 6;
constexpr std::uint16_t insufficient_memory = 8;
constexpr std::uint16_t invalid_format = 11;
constexpr std::uint16_t invalid_access = 12;
constexpr std::uint16_t invalid_drive = 15;
constexpr std::uint16_t no_more_files = 18;
}  // namespace dos_error

// Disk faults a test (or a curious user) can make a drive have. The value is the
// critical-error code DOS passes in DI.
enum class DiskFault : std::uint8_t {
  write_protect = 0x00,
  not_ready = 0x02,
  sector_not_found = 0x08,
  write_fault = 0x0A,
  read_fault = 0x0B,
};

class DosFiles {
 public:
  DosFiles(Machine& m, Dos& dos);
  ~DosFiles();

  // Carries out the INT 21h function in AH if it is one of this layer's
  // (0Eh, 0Fh-17h, 19h, 1Ah's users, 29h, 3Ch-43h, 47h, 4Eh, 4Fh, 56h); returns
  // false for any other function.
  bool handle(Registers& r);

  // The host folder of a drive (0 = A:), empty when the drive does not exist.
  std::filesystem::path drive_folder(int drive) const;
  std::uint8_t default_drive() const { return default_drive_; }
  // Host path of a DOS file name ("NAME.EXT", "C:NAME.EXT"), or nullopt when the
  // name is not a plain 8.3 name inside an existing drive's folder.
  std::optional<std::filesystem::path> resolve(const std::string& dos_name) const;
  // Whole-file read for the program loader.
  std::optional<std::vector<std::uint8_t>> read_file(const std::string& dos_name) const;

  // Makes the next `attempts` disk operations on `drive` (0 = A:) fail with the
  // fault; reads too when `on_reads`, else only writes, creates and deletes.
  void inject_fault(int drive, DiskFault fault, int attempts, bool on_reads = false);
  // Makes the host fail the next `calls` file calls on `drive` (creating,
  // opening, reading or writing a file) with `host_errno`, as a failing disk
  // (EIO), a read-only mount (EROFS) or a full one (ENOSPC: a short write)
  // would; they take the same course as the host's own errors.
  void inject_host_error(int drive, int host_errno, int calls);
  void clear_faults();

  // Closes every handle the process with this PSP opened.
  void close_files_of(std::uint16_t psp);

 private:
  struct Impl;
  Machine& m_;
  Dos& dos_;
  std::uint8_t default_drive_ = 2;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pc
