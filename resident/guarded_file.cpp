// The guarded one-file layer: each operation's DOS calls (doslib) run with the
// frame's INT 24h handler in place, by handle on DOS 2 and later, through the
// default FCB and one 128-byte record on DOS 1.x.
#include "resident/guarded_file.h"

#include <optional>

#include "doslib/dos_calls.h"
#include "pc/dos/dos_files_layout.h"
#include "resident/reslib.h"

namespace resident {

namespace {

constexpr std::uint16_t kDefaultFcb = 0x5C;
constexpr std::uint16_t kRecordArea = 0x80;
constexpr std::uint16_t kRecordSize = 128;
using doslib::kFcbDone;

// The frame's handler stands in INT 24h for the length of each DOS call of
// one operation; `abort_flag` starts clear, so that one Abort answers only
// that operation.
class ErrorGuard : public doslib::CallGuard {
 public:
  ErrorGuard(pc::Machine& m, std::uint16_t ds) : m_(m), s_(state(m, ds)), dos_(m, this) {
    s_.abort_flag = 0;
  }
  ErrorGuard(const ErrorGuard&) = delete;
  ErrorGuard& operator=(const ErrorGuard&) = delete;

  void before() override {
    const pc::FarPtr handler{pc::FarPtr::from_dword(s_.resume_point).segment, code::error_handler};
    const bool enabled = m_.interrupts_enabled();
    m_.cli();
    s_.previous_error_handler = m_.vector(0x24).as_dword();
    m_.set_vector(0x24, handler);
    if (enabled) m_.sti();
  }
  void after() override {
    const bool enabled = m_.interrupts_enabled();
    m_.cli();
    m_.set_vector(0x24, pc::FarPtr::from_dword(s_.previous_error_handler));
    if (enabled) m_.sti();
  }

  bool aborted() const { return s_.abort_flag != 0; }
  // DOS with this guard around every call.
  doslib::DosCalls& dos() { return dos_; }

 private:
  pc::Machine& m_;
  ResLibState& s_;
  doslib::DosCalls dos_;
};

// ---- DOS 2 and later: handles ---------------------------------------------------------

int open_by_handle(pc::Machine& m, std::uint16_t ds, pc::FarPtr name, bool create) {
  ResLibState& s = state(m, ds);
  ErrorGuard guard(m, ds);
  doslib::DosCalls& dos = guard.dos();
  // Created with normal attributes; opened for reading and writing.
  const std::optional<std::uint16_t> handle =
      create ? dos.create(name) : dos.open(name, doslib::kReadWrite);
  if (!handle) return 1;
  if (guard.aborted()) {  // DOS went on past an error the user gave up on
    dos.close(*handle);
    return 1;
  }
  s.file_handle = *handle;
  s.file_is_open = 1;
  return 0;
}

// ---- DOS 1.x: the default FCB and one record --------------------------------------------

struct RecordFile {
  doslib::DosCalls& dos;
  ResLibState& s;
  pc::FarPtr fcb_at;
  pc::FarPtr record;
  pc::Fcb& fcb;

  RecordFile(pc::Machine& machine, std::uint16_t ds, doslib::DosCalls& calls)
      : dos(calls),
        s(state(machine, ds)),
        fcb_at{s.psp_segment, kDefaultFcb},
        record{s.psp_segment, kRecordArea},
        fcb(machine.memory().object_at<pc::Fcb>(fcb_at)) {
    // DOS 1 cannot tell where the application's transfer area was; the
    // record area is set again for every operation.
    dos.set_transfer(record);
  }

  std::uint32_t record_number() const { return doslib::DosCalls::record(fcb); }
  // The FCB's current record always names the record in the buffer.
  void set_record(std::uint32_t n) { doslib::DosCalls::set_record(fcb, n); }
  std::uint32_t position() const { return record_number() * kRecordSize + s.record_index; }

  // Reading past the end leaves the buffer as it was: nothing is read there.
  void load(std::uint32_t n) {
    set_record(n);
    dos.fcb_read(fcb_at);
    set_record(n);
    s.record_index = 0;
  }
  // DOS counts whole records; the FCB keeps the size in bytes, which close
  // makes the file's.
  bool flush() {
    if (!s.record_dirty) return true;
    const std::uint32_t n = record_number();
    const std::uint32_t size = fcb.file_size;
    const std::uint8_t result = dos.fcb_write(fcb_at);
    fcb.file_size = size;
    set_record(n);
    if (result != kFcbDone) return false;
    s.record_dirty = 0;
    return true;
  }
  bool next_record() {
    if (!flush()) return false;
    load(record_number() + 1);
    return true;
  }
};

int open_by_fcb(pc::Machine& m, std::uint16_t ds, pc::FarPtr name, bool create) {
  ResLibState& s = state(m, ds);
  ErrorGuard guard(m, ds);
  RecordFile f(m, ds, guard.dos());
  // Wildcards are no file name.
  if (f.dos.parse_name(name, f.fcb_at).result != 0) return 1;
  if ((create ? f.dos.fcb_create(f.fcb_at) : f.dos.fcb_open(f.fcb_at)) != kFcbDone) return 1;
  f.fcb.record_size = kRecordSize;
  s.record_dirty = 0;
  f.load(0);
  if (guard.aborted()) {
    f.dos.fcb_close(f.fcb_at);
    return 1;
  }
  s.file_is_open = 1;
  return 0;
}

std::int16_t read_by_fcb(pc::Machine& m, std::uint16_t ds, pc::FarPtr buffer, std::uint16_t count) {
  ErrorGuard guard(m, ds);
  RecordFile f(m, ds, guard.dos());
  pc::Memory& mem = m.memory();
  std::uint16_t n = 0;
  while (n < count && f.position() < f.fcb.file_size) {
    if (f.s.record_index == kRecordSize && !f.next_record()) return -1;
    if (guard.aborted()) return -1;
    mem.write8(buffer + n, mem.read8(f.record + f.s.record_index));
    f.s.record_index = static_cast<std::uint16_t>(f.s.record_index + 1);
    ++n;
  }
  return guard.aborted() ? -1 : static_cast<std::int16_t>(n);
}

std::int16_t write_by_fcb(pc::Machine& m, std::uint16_t ds, pc::FarPtr buffer,
                          std::uint16_t count) {
  ErrorGuard guard(m, ds);
  RecordFile f(m, ds, guard.dos());
  pc::Memory& mem = m.memory();
  for (std::uint16_t n = 0; n < count; ++n) {
    if (f.s.record_index == kRecordSize && !f.next_record()) return -1;
    if (guard.aborted()) return -1;
    mem.write8(f.record + f.s.record_index, mem.read8(buffer + n));
    f.s.record_index = static_cast<std::uint16_t>(f.s.record_index + 1);
    f.s.record_dirty = 1;
    if (f.position() > f.fcb.file_size) f.fcb.file_size = f.position();
  }
  return guard.aborted() ? -1 : 0;
}

int close_by_fcb(pc::Machine& m, std::uint16_t ds) {
  ErrorGuard guard(m, ds);
  RecordFile f(m, ds, guard.dos());
  const bool flushed = f.flush();
  f.s.file_is_open = 0;
  f.s.record_dirty = 0;
  const bool closed = f.dos.fcb_close(f.fcb_at) == kFcbDone;
  return flushed && closed && !guard.aborted() ? 0 : 1;
}

bool dos1(pc::Machine& m, std::uint16_t ds) { return state(m, ds).dos2_or_later == 0; }

}  // namespace

int file_open(pc::Machine& m, std::uint16_t ds, pc::FarPtr name) {
  if (state(m, ds).file_is_open) return 1;
  return dos1(m, ds) ? open_by_fcb(m, ds, name, false) : open_by_handle(m, ds, name, false);
}

int file_create(pc::Machine& m, std::uint16_t ds, pc::FarPtr name) {
  if (state(m, ds).file_is_open) return 1;
  return dos1(m, ds) ? open_by_fcb(m, ds, name, true) : open_by_handle(m, ds, name, true);
}

std::int16_t file_read(pc::Machine& m, std::uint16_t ds, pc::FarPtr buffer, std::uint16_t count) {
  ResLibState& s = state(m, ds);
  if (!s.file_is_open) return -1;
  if (dos1(m, ds)) return read_by_fcb(m, ds, buffer, count);
  ErrorGuard guard(m, ds);
  const std::optional<std::uint16_t> n = guard.dos().read(s.file_handle, buffer, count);
  if (!n || guard.aborted()) return -1;
  return static_cast<std::int16_t>(*n);
}

std::int16_t file_write(pc::Machine& m, std::uint16_t ds, pc::FarPtr buffer, std::uint16_t count) {
  ResLibState& s = state(m, ds);
  if (!s.file_is_open) return -1;
  if (dos1(m, ds)) return write_by_fcb(m, ds, buffer, count);
  if (count == 0) return 0;  // a write of nothing would cut the file here
  ErrorGuard guard(m, ds);
  const std::optional<std::uint16_t> n = guard.dos().write(s.file_handle, buffer, count);
  if (!n || guard.aborted() || *n != count) return -1;
  return 0;
}

int file_close(pc::Machine& m, std::uint16_t ds) {
  ResLibState& s = state(m, ds);
  if (!s.file_is_open) return 0;
  if (dos1(m, ds)) return close_by_fcb(m, ds);
  ErrorGuard guard(m, ds);
  s.file_is_open = 0;
  const bool closed = guard.dos().close(s.file_handle);
  return !closed || guard.aborted() ? 1 : 0;
}

}  // namespace resident
