#pragma once
// INT 21h as the suite's programs call it: one member function for each
// function they use, the registers set as a DOS program sets them. Names and
// buffers are far addresses in the program's own memory; handles serve DOS 2
// and later, file-control blocks DOS 1 (and any DOS).
//
// The results are DOS's, unjudged: each caller keeps its own error handling
// and messages.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "pc/dos/dos_files_layout.h"
#include "pc/far_ptr.h"
#include "pc/le_types.h"
#include "pc/machine.h"

namespace doslib {

// Stands around every call: the caller's critical-error handling (its own
// INT 24h handler in place while DOS works) goes here.
class CallGuard {
 public:
  virtual ~CallGuard() = default;
  virtual void before() = 0;
  virtual void after() = 0;
};

// Function 3Dh's access codes.
inline constexpr std::uint8_t kReadOnly = 0;
inline constexpr std::uint8_t kReadWrite = 2;
// Function 42h's origins.
inline constexpr std::uint8_t kFromStart = 0;
inline constexpr std::uint8_t kFromEnd = 2;
inline constexpr std::uint16_t kStandardOutput = 1;
// DOS's error codes the programs tell apart: a name that is not there (3Dh,
// 4Bh) and a program too big for the memory left (4Bh).
inline constexpr std::uint16_t kFileNotFound = 2;
inline constexpr std::uint16_t kInsufficientMemory = 8;

// The FCB functions' results in AL.
inline constexpr std::uint8_t kFcbDone = 0x00;
inline constexpr std::uint8_t kFcbEndOfFile = 0x01;
inline constexpr std::uint8_t kFcbPartialRecord = 0x03;  // a read that met the end of the file
// A rename FCB (function 17h) carries the new drive and name from this offset on.
inline constexpr std::uint16_t kFcbRenameTo = 0x10;
inline constexpr std::uint32_t kRecordsPerBlock = 128;

// Function 29h: AL (0 a name, 1 with wildcards, FFh a bad drive) and where
// the parse stopped in the text.
struct Parsed {
  std::uint8_t result;
  pc::FarPtr end;
};

// Function 4Bh's parameter block: the environment, the command tail (a count,
// the text, CR) and the two FCBs for the new PSP.
struct ExecParameters {
  pc::le16 environment;  // 0: the parent's
  pc::le32 tail;         // far pointers, offset in the low word
  pc::le32 first_fcb;
  pc::le32 second_fcb;
};
static_assert(offsetof(ExecParameters, tail) == 0x02);
static_assert(offsetof(ExecParameters, first_fcb) == 0x06);
static_assert(sizeof(ExecParameters) == 0x0E);

struct Version {
  std::uint8_t major;  // 0 on DOS 1, which has no function 30h
  std::uint8_t minor;
};

// Functions 2Ah and 2Ch: the date and time DOS keeps.
struct Date {
  std::uint16_t year;
  std::uint8_t month, day;
  std::uint8_t weekday;  // 0 Sunday; ignored when setting
};
struct TimeOfDay {
  std::uint8_t hour, minute, second, hundredths;
};

class DosCalls {
 public:
  explicit DosCalls(pc::Machine& m, CallGuard* guard = nullptr) : m_(m), guard_(guard) {}

  Version version();  // 30h
  std::uint8_t version_major() { return version().major; }
  void put_char(char c);  // 02h
  // 09h: the text up to its '$'.
  void print_string(pc::FarPtr text);
  // 0Ah: a line typed into the buffer, which holds its size in its first byte;
  // the count comes back in the second, the text after it.
  void read_line(pc::FarPtr buffer);
  // The program's memory block at the segment made this many paragraphs (4Ah).
  bool resize(std::uint16_t segment, std::uint16_t paragraphs);
  // Runs the program file named at `name` (4Bh AL 0) and comes back when it
  // ends; false with DOS's error code in *error when it cannot be run.
  bool exec(pc::FarPtr name, pc::FarPtr parameters, std::uint16_t* error);

  // ---- handles (dos_calls.cpp) ----
  // Open (3Dh) sets *error to DOS's error code when it fails.
  std::optional<std::uint16_t> open(pc::FarPtr name, std::uint8_t access,
                                    std::uint16_t* error = nullptr);
  std::optional<std::uint16_t> create(pc::FarPtr name, std::uint16_t attributes = 0);  // 3Ch
  bool close(std::uint16_t handle);                                                    // 3Eh
  // Bytes moved (3Fh, 40h); nullopt on an error or a count past the asked one.
  // A write of no bytes cuts the file at its position.
  std::optional<std::uint16_t> read(std::uint16_t handle, pc::FarPtr buffer, std::uint16_t count);
  std::optional<std::uint16_t> write(std::uint16_t handle, pc::FarPtr buffer, std::uint16_t count);
  // The new position from the start (42h).
  std::optional<std::uint32_t> seek(std::uint16_t handle, std::uint8_t origin,
                                    std::uint32_t offset);
  bool remove(pc::FarPtr name);                 // 41h
  bool rename(pc::FarPtr from, pc::FarPtr to);  // 56h

  // ---- file-control blocks (dos_calls_fcb.cpp); each returns AL ----
  Parsed parse_name(pc::FarPtr text, pc::FarPtr fcb, std::uint8_t options = 0);  // 29h
  void set_transfer(pc::FarPtr area);                                            // 1Ah
  std::uint8_t fcb_open(pc::FarPtr fcb) { return fcb_call(0x0F, fcb); }
  std::uint8_t fcb_close(pc::FarPtr fcb) { return fcb_call(0x10, fcb); }
  std::uint8_t fcb_find_first(pc::FarPtr fcb) { return fcb_call(0x11, fcb); }
  std::uint8_t fcb_find_next(pc::FarPtr fcb) { return fcb_call(0x12, fcb); }
  std::uint8_t fcb_remove(pc::FarPtr fcb) { return fcb_call(0x13, fcb); }
  // Sequential read and write of the current record, stepping to the next.
  std::uint8_t fcb_read(pc::FarPtr fcb) { return fcb_call(0x14, fcb); }
  std::uint8_t fcb_write(pc::FarPtr fcb) { return fcb_call(0x15, fcb); }
  std::uint8_t fcb_create(pc::FarPtr fcb) { return fcb_call(0x16, fcb); }
  // The new name stands at kFcbRenameTo in the same block.
  std::uint8_t fcb_rename(pc::FarPtr fcb) { return fcb_call(0x17, fcb); }

  // ---- the vector table, the clock and residency (dos_calls_system.cpp) ----
  void set_vector(std::uint8_t number, pc::FarPtr handler);  // 25h
  Date date();                                               // 2Ah
  // 2Bh and 2Dh: false when DOS refuses the date or time.
  bool set_date(const Date& date);
  TimeOfDay time();  // 2Ch
  bool set_time(const TimeOfDay& time);
  // 31h: ends the program, keeping this many paragraphs from its PSP; it
  // returns only where DOS did not end it.
  void stay_resident(std::uint16_t paragraphs, std::uint8_t exit_code = 0);

  // The block's current block and record as one record number.
  static std::uint32_t record(const pc::Fcb& fcb);
  static void set_record(pc::Fcb& fcb, std::uint32_t record);

 private:
  std::uint8_t fcb_call(std::uint8_t function, pc::FarPtr fcb);
  // The caller's registers with DS and ES at the segment.
  pc::Registers registers(std::uint16_t segment) const;
  void call(pc::Registers& r);
  // 3Fh or 40h (in AX): CX bytes between the handle and DS:DX -> AX, the count done.
  std::optional<std::uint16_t> transfer(std::uint16_t ax, std::uint16_t handle, pc::FarPtr buffer,
                                        std::uint16_t count);

  pc::Machine& m_;
  CallGuard* guard_;
};

}  // namespace doslib
