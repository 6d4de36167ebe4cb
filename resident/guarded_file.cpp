// The guarded one-file layer: each operation runs with the frame's INT 24h
// handler in place, by handle on DOS 2 and later, through the default FCB and
// one 128-byte record on DOS 1.x.
#include "resident/guarded_file.h"

#include "pc/dos/dos_files_layout.h"
#include "resident/reslib.h"

namespace resident {

namespace {

constexpr std::uint16_t kDefaultFcb = 0x5C;
constexpr std::uint16_t kRecordArea = 0x80;
constexpr std::uint16_t kRecordSize = 128;
constexpr std::uint16_t kRecordsPerBlock = 128;
constexpr std::uint8_t kReadWrite = 0x02;
constexpr std::uint8_t kFcbDone = 0x00;
constexpr std::uint8_t kFcbPartial = 0x03;

// The frame's handler stands in INT 24h for the length of one operation;
// `abort_flag` starts clear, so that one Abort answers only that operation.
class ErrorGuard {
 public:
  ErrorGuard(pc::Machine& m, std::uint16_t ds) : m_(m), s_(state(m, ds)) {
    s_.abort_flag = 0;
    const pc::FarPtr handler{pc::FarPtr::from_dword(s_.resume_point).segment, code::error_handler};
    const bool enabled = m.interrupts_enabled();
    m.cli();
    s_.previous_error_handler = m.vector(0x24).as_dword();
    m.set_vector(0x24, handler);
    if (enabled) m.sti();
  }
  ~ErrorGuard() {
    const bool enabled = m_.interrupts_enabled();
    m_.cli();
    m_.set_vector(0x24, pc::FarPtr::from_dword(s_.previous_error_handler));
    if (enabled) m_.sti();
  }
  ErrorGuard(const ErrorGuard&) = delete;
  ErrorGuard& operator=(const ErrorGuard&) = delete;

  bool aborted() const { return s_.abort_flag != 0; }

 private:
  pc::Machine& m_;
  ResLibState& s_;
};

pc::Registers dos_call(pc::Machine& m, std::uint16_t ax, pc::FarPtr at, std::uint16_t bx = 0, std::uint16_t cx = 0) {
  pc::Registers r = m.registers();
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.ds = at.segment;
  r.dx = at.offset;
  m.interrupt(0x21, r);
  return r;
}

// ---- DOS 2 and later: handles ---------------------------------------------------------

int open_by_handle(pc::Machine& m, std::uint16_t ds, pc::FarPtr name, bool create) {
  ResLibState& s = state(m, ds);
  ErrorGuard guard(m, ds);
  const pc::Registers r = create ? dos_call(m, 0x3C00, name, 0, 0x0000)  // create, normal attributes
                                 : dos_call(m, 0x3D00 | kReadWrite, name);  // open for reading and writing
  if (r.cf()) return 1;
  if (guard.aborted()) {  // DOS went on past an error the user gave up on
    dos_call(m, 0x3E00, {}, r.ax);
    return 1;
  }
  s.file_handle = r.ax;
  s.file_is_open = 1;
  return 0;
}

// ---- DOS 1.x: the default FCB and one record --------------------------------------------

struct RecordFile {
  pc::Machine& m;
  ResLibState& s;
  pc::FarPtr fcb_at;
  pc::FarPtr record;
  pc::Fcb& fcb;

  RecordFile(pc::Machine& machine, std::uint16_t ds)
      : m(machine),
        s(state(machine, ds)),
        fcb_at{s.psp_segment, kDefaultFcb},
        record{s.psp_segment, kRecordArea},
        fcb(machine.memory().object_at<pc::Fcb>(fcb_at)) {
    // DOS 1 cannot tell where the application's transfer area was; the
    // record area is set again for every operation.
    dos_call(m, 0x1A00, record);
  }

  std::uint32_t record_number() const {
    return static_cast<std::uint32_t>(fcb.current_block) * kRecordsPerBlock + fcb.current_record;
  }
  // The FCB's current record always names the record in the buffer.
  void set_record(std::uint32_t n) {
    fcb.current_block = static_cast<std::uint16_t>(n / kRecordsPerBlock);
    fcb.current_record = static_cast<std::uint8_t>(n % kRecordsPerBlock);
  }
  std::uint32_t position() const { return record_number() * kRecordSize + s.record_index; }

  // Reading past the end leaves the buffer as it was: nothing is read there.
  void load(std::uint32_t n) {
    set_record(n);
    dos_call(m, 0x1400, fcb_at);
    set_record(n);
    s.record_index = 0;
  }
  // DOS counts whole records; the FCB keeps the size in bytes, which close
  // makes the file's.
  bool flush() {
    if (!s.record_dirty) return true;
    const std::uint32_t n = record_number();
    const std::uint32_t size = fcb.file_size;
    const pc::Registers r = dos_call(m, 0x1500, fcb_at);
    fcb.file_size = size;
    set_record(n);
    if (r.al() != kFcbDone) return false;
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
  RecordFile f(m, ds);
  pc::Registers r = m.registers();
  r.ax = 0x2900;  // parse the name into the FCB; wildcards are no file name
  r.ds = name.segment;
  r.si = name.offset;
  r.es = f.fcb_at.segment;
  r.di = f.fcb_at.offset;
  m.interrupt(0x21, r);
  if (r.al() != 0) return 1;
  if (dos_call(m, create ? 0x1600 : 0x0F00, f.fcb_at).al() != kFcbDone) return 1;
  f.fcb.record_size = kRecordSize;
  s.record_dirty = 0;
  f.load(0);
  if (guard.aborted()) {
    dos_call(m, 0x1000, f.fcb_at);
    return 1;
  }
  s.file_is_open = 1;
  return 0;
}

std::int16_t read_by_fcb(pc::Machine& m, std::uint16_t ds, pc::FarPtr buffer, std::uint16_t count) {
  ErrorGuard guard(m, ds);
  RecordFile f(m, ds);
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

std::int16_t write_by_fcb(pc::Machine& m, std::uint16_t ds, pc::FarPtr buffer, std::uint16_t count) {
  ErrorGuard guard(m, ds);
  RecordFile f(m, ds);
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
  RecordFile f(m, ds);
  const bool flushed = f.flush();
  f.s.file_is_open = 0;
  f.s.record_dirty = 0;
  const bool closed = dos_call(m, 0x1000, f.fcb_at).al() == kFcbDone;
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
  const pc::Registers r = dos_call(m, 0x3F00, buffer, s.file_handle, count);
  if (r.cf() || guard.aborted()) return -1;
  return static_cast<std::int16_t>(r.ax);
}

std::int16_t file_write(pc::Machine& m, std::uint16_t ds, pc::FarPtr buffer, std::uint16_t count) {
  ResLibState& s = state(m, ds);
  if (!s.file_is_open) return -1;
  if (dos1(m, ds)) return write_by_fcb(m, ds, buffer, count);
  if (count == 0) return 0;  // a write of nothing would cut the file here
  ErrorGuard guard(m, ds);
  const pc::Registers r = dos_call(m, 0x4000, buffer, s.file_handle, count);
  if (r.cf() || guard.aborted() || r.ax != count) return -1;
  return 0;
}

int file_close(pc::Machine& m, std::uint16_t ds) {
  ResLibState& s = state(m, ds);
  if (!s.file_is_open) return 0;
  if (dos1(m, ds)) return close_by_fcb(m, ds);
  ErrorGuard guard(m, ds);
  s.file_is_open = 0;
  const pc::Registers r = dos_call(m, 0x3E00, {}, s.file_handle);
  return r.cf() || guard.aborted() ? 1 : 0;
}

}  // namespace resident
