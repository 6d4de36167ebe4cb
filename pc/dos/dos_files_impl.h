#pragma once
// The inside of DosFiles: the open-file tables, directory searches, disk
// faults, and the function groups, each group in a dos_files_*.cpp of its own.
#include <array>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "pc/dos/dos.h"
#include "pc/dos/dos_files.h"
#include "pc/dos/dos_files_host.h"
#include "pc/dos/dos_files_layout.h"
#include "pc/dos/dos_files_names.h"
#include "pc/machine.h"

namespace pc {

namespace dos_error {
constexpr std::uint16_t not_same_device = 17;
constexpr std::uint16_t fail_on_int24 = 83;
}  // namespace dos_error

// CF clear; or CF set with the error code in AX.
inline void set_ok(Registers& r) { r.set_cf(false); }
inline void set_error(Registers& r, std::uint16_t code) {
  r.set_cf(true);
  r.ax = code;
}
// The DOS error for a failed host call.
std::uint16_t dos_error_of(int host_errno);

// A file a directory search came to.
struct FoundFile {
  dos_names::FileName name;
  dos_host::FileInfo info;
};

struct DosFiles::Impl {
  Impl(DosFiles& owner, Machine& machine, Dos& kernel) : files(owner), m(machine), dos(kernel) {}

  DosFiles& files;
  Machine& m;
  Dos& dos;

  // ---- open files -----------------------------------------------------------------
  struct OpenFile {
    dos_host::Fd fd;
    int drive = 0;
    std::string host_name;
    bool can_read = false;
    bool can_write = false;
  };

  // Handles 0-4 are the standard devices; files get 5 and up, one table for the
  // machine, each remembering the process that opened it.
  static constexpr std::uint16_t kFirstFileHandle = 5;
  static constexpr std::size_t kMaxOpenFiles = 20;
  struct Handle {
    OpenFile file;
    std::uint32_t position = 0;
    std::uint16_t owner_psp = 0;
  };
  std::array<std::optional<Handle>, kMaxOpenFiles> handles;
  Handle* handle_of(std::uint16_t number);

  // Files opened through FCBs. DOS 1 programs need not close an FCB, so the
  // least recently used slot is taken over when all are busy; the FCB that
  // lost it is opened again by its name on its next use.
  static constexpr std::size_t kFcbSlots = 16;
  struct FcbFile {
    OpenFile file;
    std::uint32_t serial = 0;
    std::uint64_t last_use = 0;
  };
  std::array<std::optional<FcbFile>, kFcbSlots> fcb_files;
  std::uint64_t use_count = 0;
  std::uint32_t next_serial = 1;

  // ---- directory searches -------------------------------------------------------------
  // A search lists its matches when it starts, so deleting found files while
  // searching neither skips nor repeats any. Searches have no end call; the
  // oldest are forgotten.
  static constexpr std::size_t kMaxSearches = 32;
  struct Search {
    std::uint32_t serial = 0;
    int drive = 0;
    std::vector<std::string> host_names;
    std::size_t next = 0;
  };
  std::deque<Search> searches;
  std::uint32_t start_search(int drive, const dos_names::FileName& pattern,
                             const dos_host::Folder& folder);
  // The next match still present, or nullopt at the end (or for a forgotten search).
  std::optional<FoundFile> next_found(std::uint32_t serial);

  // ---- drives and names -----------------------------------------------------------
  bool drive_exists(int drive) const { return drive >= 0 && !files.drive_folder(drive).empty(); }
  std::optional<dos_host::Folder> folder(int drive) const {
    return dos_host::Folder::open(files.drive_folder(drive));
  }
  // FCB drive byte (0 default, 1 = A:) to a drive, -1 when there is none.
  int fcb_drive(std::uint8_t code) const;

  struct Target {
    int drive = 0;
    dos_names::FileName name;
  };
  // An ASCIIZ name: an optional drive and an 8.3 name, never a path. Returns 0
  // or the DOS error for the name.
  std::uint16_t parse_path(const std::string& text, bool wildcards, Target* out) const;

  // ---- critical errors ------------------------------------------------------------------
  struct Fault {
    DiskFault fault = DiskFault::write_protect;
    int attempts = 0;
    bool on_reads = false;
  };
  std::map<int, Fault> faults;  // by drive
  enum class Access { read, write };
  enum class Area : std::uint8_t { directory = 2, data = 3 };
  enum class Outcome { proceed, ignore, fail };
  // Called before each disk operation: an injected fault raises INT 24h until
  // it runs out or the handler gives up; Abort ends the program here.
  Outcome disk_access(const Registers& r, int drive, Access access, Area area);
  // One INT 24h for the drive; Retry comes back as Outcome::proceed.
  Outcome critical_error(const Registers& r, int drive, Access access, Area area, DiskFault fault);

  // ---- host errors that are a disk's (dos_files_host_errors.cpp) ---------------------------
  struct HostError {
    int error = 0;
    int calls = 0;
  };
  std::map<int, HostError> host_errors;  // injected, by drive
  // Runs a host file call (`call` returns 0 or the errno it failed with). An
  // error that is a disk's (a read-only file system, an I/O error; a write to
  // a drive whose folder is read-only) raises INT 24h for the drive, and Retry
  // runs the call again. proceed: the call ran, `*error` says how; ignore and
  // fail as the handler answered.
  Outcome host_call(const Registers& r, int drive, Access access, Area area,
                    const std::function<int()>& call, int* error);
  // AX for a function that failed through INT 24h.
  std::uint16_t fail_code() const;
  void install_device_header();

  // ---- handle functions (dos_files_handles.cpp) ----------------------------------------
  void create_handle(Registers& r);
  void open_handle(Registers& r);
  void close_handle(Registers& r);
  void read_handle(Registers& r);
  void write_handle(Registers& r);
  void delete_file(Registers& r);
  void seek(Registers& r);
  void attributes(Registers& r);
  void current_directory(Registers& r);
  void rename_file(Registers& r);
  std::optional<std::uint16_t> new_handle(OpenFile file);

  // ---- FCB functions (dos_files_fcb.cpp) -------------------------------------------------
  void open_fcb(Registers& r);
  void close_fcb(Registers& r);
  void delete_fcb(Registers& r);
  void read_sequential(Registers& r);
  void write_sequential(Registers& r);
  void create_fcb(Registers& r);
  void rename_fcb(Registers& r);
  void parse_filename(Registers& r);
  // The open file of an FCB, opened again by name when its slot was taken over.
  OpenFile* fcb_file(Fcb& fcb);
  OpenFile* attach_fcb(Fcb& fcb, OpenFile file);
  void release_fcb(Fcb& fcb);

  // ---- searches (dos_files_search.cpp) ---------------------------------------------------
  void search_first_fcb(Registers& r);
  void search_next_fcb(Registers& r);
  void find_first(Registers& r);
  void find_next(Registers& r);
};

// An FCB at DS:DX, normal or behind an extended prefix.
struct FcbAt {
  FarPtr at;  // the FCB itself, after any prefix
  Fcb* fcb;
  bool extended;
  std::uint8_t attribute;
};
FcbAt fcb_at(Memory& mem, FarPtr p);
// The name in an FCB's bytes 1-11.
std::optional<dos_names::FileName> fcb_name(const Fcb& fcb, bool wildcards);

}  // namespace pc
