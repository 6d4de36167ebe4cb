// INT 21h file-control-block functions: 0Fh, 10h, 13h-17h, and 29h name parsing.
#include <algorithm>
#include <cerrno>
#include <string_view>
#include <vector>

#include "pc/dos/dos_files_impl.h"

namespace pc {

namespace {

constexpr std::uint8_t kDone = 0x00;
constexpr std::uint8_t kFailed = 0xFF;
// Sequential read and write results.
constexpr std::uint8_t kEndOfFile = 0x01;  // read: no data; write: disk full
constexpr std::uint8_t kDtaWraps = 0x02;
constexpr std::uint8_t kPartialRecord = 0x03;

constexpr std::uint16_t kDefaultRecordSize = 128;
constexpr std::uint8_t kRecordsPerBlock = 128;
constexpr std::uint16_t kRenameNewName = 0x11;  // new name of a rename FCB: drive, then 11 bytes

// Function 29h options in AL.
constexpr std::uint8_t kSkipSeparators = 0x01;
constexpr std::uint8_t kKeepDrive = 0x02;
constexpr std::uint8_t kKeepName = 0x04;
constexpr std::uint8_t kKeepExtension = 0x08;

// Skipped once before a name when asked to.
constexpr std::string_view kSeparators = ":.;,=+";
// End a name field.
constexpr std::string_view kTerminators = ".\"/\\[]:|<>+=;,";

std::uint8_t upper(std::uint8_t c) {
  return (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c - 0x20) : c;
}
bool is_blank(std::uint8_t c) { return c == ' ' || c == '\t'; }
bool is_terminator(std::uint8_t c) {
  return c <= ' ' || kTerminators.find(static_cast<char>(c)) != std::string_view::npos;
}

std::uint32_t record_position(const Fcb& fcb, std::uint16_t record_size) {
  std::uint32_t record =
      static_cast<std::uint32_t>(fcb.current_block) * kRecordsPerBlock + fcb.current_record;
  return record * record_size;
}

void next_record(Fcb& fcb) {
  if (fcb.current_record + 1 >= kRecordsPerBlock) {
    fcb.current_record = 0;
    fcb.current_block = static_cast<std::uint16_t>(fcb.current_block + 1);
  } else {
    fcb.current_record = static_cast<std::uint8_t>(fcb.current_record + 1);
  }
}

// Record size 0 means the default, as DOS takes it.
std::uint16_t record_size_of(Fcb& fcb) {
  if (fcb.record_size == 0) fcb.record_size = kDefaultRecordSize;
  return fcb.record_size;
}

void describe_open(Fcb& fcb, int drive, const dos_names::FileName& name,
                   const dos_host::FileInfo& info) {
  fcb.drive = static_cast<std::uint8_t>(drive + 1);
  std::copy(name.chars.begin(), name.chars.begin() + 8, fcb.name.begin());
  std::copy(name.chars.begin() + 8, name.chars.end(), fcb.ext.begin());
  fcb.current_block = 0;
  fcb.record_size = kDefaultRecordSize;
  fcb.file_size = info.size;
  fcb.date = info.date;
  fcb.time = info.time;
  fcb.dos_flags = 0;
}

}  // namespace

FcbAt fcb_at(Memory& mem, FarPtr p) {
  if (mem.read8(p) == kExtendedFcbMarker) {
    std::uint8_t attribute = mem.object_at<ExtendedFcbPrefix>(p).attribute;
    FarPtr at = p + sizeof(ExtendedFcbPrefix);
    return {at, &mem.object_at<Fcb>(at), true, attribute};
  }
  return {p, &mem.object_at<Fcb>(p), false, 0};
}

std::optional<dos_names::FileName> fcb_name(const Fcb& fcb, bool wildcards) {
  std::array<std::uint8_t, 11> bytes;
  std::copy(fcb.name.begin(), fcb.name.end(), bytes.begin());
  std::copy(fcb.ext.begin(), fcb.ext.end(), bytes.begin() + 8);
  return dos_names::from_fcb(bytes.data(), wildcards);
}

// ---- the open files of FCBs --------------------------------------------------------------

DosFiles::Impl::OpenFile* DosFiles::Impl::attach_fcb(Fcb& fcb, OpenFile file) {
  auto slot = std::find_if(fcb_files.begin(), fcb_files.end(), [](const auto& s) { return !s; });
  if (slot == fcb_files.end()) {
    slot = std::min_element(fcb_files.begin(), fcb_files.end(),
                            [](const auto& a, const auto& b) { return a->last_use < b->last_use; });
  }
  std::uint32_t serial = next_serial++;
  *slot = FcbFile{std::move(file), serial, ++use_count};
  fcb.open_slot = static_cast<std::uint16_t>(slot - fcb_files.begin() + 1);
  fcb.serial = serial;
  fcb.dos_flags = fcb.dos_flags & ~fcb_flag::searching;
  return &(*slot)->file;
}

DosFiles::Impl::OpenFile* DosFiles::Impl::fcb_file(Fcb& fcb) {
  std::uint16_t slot = fcb.open_slot;
  if (slot >= 1 && slot <= kFcbSlots && !(fcb.dos_flags & fcb_flag::searching)) {
    auto& s = fcb_files[slot - 1];
    if (s && s->serial == fcb.serial) {
      s->last_use = ++use_count;
      return &s->file;
    }
  }
  // Not open here (any more): the FCB names its file, as it did for DOS 1.
  int drive = fcb_drive(fcb.drive);
  auto name = fcb_name(fcb, false);
  if (drive < 0 || !name) return nullptr;
  auto dir = folder(drive);
  if (!dir) return nullptr;
  auto entry = dir->find(*name);
  if (!entry || !entry->regular) return nullptr;
  bool writable = true;
  auto fd = dir->open_file(entry->host_name, true);
  if (!fd) {
    writable = false;
    fd = dir->open_file(entry->host_name, false);
  }
  if (!fd) return nullptr;
  return attach_fcb(fcb, OpenFile{std::move(fd.value), drive, entry->host_name, true, writable});
}

void DosFiles::Impl::release_fcb(Fcb& fcb) {
  std::uint16_t slot = fcb.open_slot;
  if (slot >= 1 && slot <= kFcbSlots && fcb_files[slot - 1] &&
      fcb_files[slot - 1]->serial == fcb.serial)
    fcb_files[slot - 1].reset();
  fcb.open_slot = 0;
  fcb.serial = 0;
  fcb.dos_flags = 0;
}

// ---- the functions -------------------------------------------------------------------------

// 0Fh: open the first file matching FCB DS:DX; sets drive, record size 128,
// current block 0, size, date and time. The current record is the program's.
void DosFiles::Impl::open_fcb(Registers& r) {
  FcbAt at = fcb_at(m.memory(), FarPtr{r.ds, r.dx});
  Fcb& fcb = *at.fcb;
  r.set_al(kFailed);
  int drive = fcb_drive(fcb.drive);
  auto pattern = fcb_name(fcb, true);
  if (drive < 0 || !pattern) return;
  auto dir = folder(drive);
  if (!dir) return;
  if (disk_access(r, drive, Access::read, Area::directory) != Outcome::proceed) return;
  for (const dos_host::Entry& e : dir->list()) {
    if (!e.regular || !dos_names::matches(*pattern, e.name)) continue;
    bool writable = true;
    auto fd = dir->open_file(e.host_name, true);
    if (!fd) {
      writable = false;
      fd = dir->open_file(e.host_name, false);
    }
    if (!fd) return;
    auto info = dos_host::info_of(fd.value.get());
    if (!info) return;
    describe_open(fcb, drive, e.name, *info);
    attach_fcb(fcb, OpenFile{std::move(fd.value), drive, e.host_name, true, writable});
    r.set_al(kDone);
    return;
  }
}

// 10h: close FCB DS:DX. After writes, the size in the FCB becomes the file's,
// as DOS writes it into the directory.
void DosFiles::Impl::close_fcb(Registers& r) {
  Fcb& fcb = *fcb_at(m.memory(), FarPtr{r.ds, r.dx}).fcb;
  OpenFile* file = fcb_file(fcb);
  if (!file) return r.set_al(kFailed);
  if (fcb.dos_flags & fcb_flag::written) {
    auto info = dos_host::info_of(file->fd.get());
    if (info && info->size != fcb.file_size) dos_host::resize(file->fd.get(), fcb.file_size);
  }
  release_fcb(fcb);
  r.set_al(kDone);
}

// 13h: delete every file matching FCB DS:DX; read-only files stay.
void DosFiles::Impl::delete_fcb(Registers& r) {
  Fcb& fcb = *fcb_at(m.memory(), FarPtr{r.ds, r.dx}).fcb;
  r.set_al(kFailed);
  int drive = fcb_drive(fcb.drive);
  auto pattern = fcb_name(fcb, true);
  if (drive < 0 || !pattern) return;
  auto dir = folder(drive);
  if (!dir) return;
  if (disk_access(r, drive, Access::write, Area::directory) != Outcome::proceed) return;
  for (const dos_host::Entry& e : dir->list()) {
    if (!e.regular || !dos_names::matches(*pattern, e.name)) continue;
    auto info = dir->info(e.host_name);
    if (!info || info->read_only) continue;
    if (dir->remove(e.host_name) == 0) r.set_al(kDone);
  }
}

// 14h: read the current record into the DTA and step to the next. A short last
// record is padded with zeros (AL 3); at the end nothing moves (AL 1).
void DosFiles::Impl::read_sequential(Registers& r) {
  Fcb& fcb = *fcb_at(m.memory(), FarPtr{r.ds, r.dx}).fcb;
  OpenFile* file = fcb_file(fcb);
  if (!file) return r.set_al(kEndOfFile);
  const std::uint16_t size = record_size_of(fcb);
  const FarPtr dta = dos.dta();
  if (dta.offset + size > 0x10000) return r.set_al(kDtaWraps);
  Outcome outcome = disk_access(r, file->drive, Access::read, Area::data);
  if (outcome == Outcome::fail) return r.set_al(kEndOfFile);
  file = fcb_file(fcb);
  if (!file) return r.set_al(kEndOfFile);

  const std::uint32_t position = record_position(fcb, size);
  std::vector<std::uint8_t> record(size, 0);
  long n = 0;
  if (outcome == Outcome::ignore) {  // counts as read; the bytes never arrive
    auto info = dos_host::info_of(file->fd.get());
    std::uint32_t length = info ? info->size : 0;
    n = length > position ? std::min<long>(size, length - position) : 0;
  } else {
    int error = 0;
    const int fd = file->fd.get();
    outcome = host_call(
        r, file->drive, Access::read, Area::data,
        [&] {
          n = dos_host::read_at(fd, position, record.data(), record.size());
          return n < 0 ? errno : 0;
        },
        &error);
    if (outcome == Outcome::fail) return r.set_al(kEndOfFile);
    file = fcb_file(fcb);
    if (!file) return r.set_al(kEndOfFile);
    if (outcome == Outcome::ignore) {
      auto info = dos_host::info_of(file->fd.get());
      std::uint32_t length = info ? info->size : 0;
      n = length > position ? std::min<long>(size, length - position) : 0;
    }
  }
  if (n <= 0) return r.set_al(kEndOfFile);
  if (outcome == Outcome::proceed)
    m.memory().write_block(dta.linear(), record.data(), record.size());
  next_record(fcb);
  r.set_al(n < size ? kPartialRecord : kDone);
}

// 15h: write the DTA as the current record and step to the next.
void DosFiles::Impl::write_sequential(Registers& r) {
  Fcb& fcb = *fcb_at(m.memory(), FarPtr{r.ds, r.dx}).fcb;
  OpenFile* file = fcb_file(fcb);
  if (!file || !file->can_write) return r.set_al(kEndOfFile);
  const std::uint16_t size = record_size_of(fcb);
  const FarPtr dta = dos.dta();
  if (dta.offset + size > 0x10000) return r.set_al(kDtaWraps);
  Outcome outcome = disk_access(r, file->drive, Access::write, Area::data);
  if (outcome == Outcome::fail) return r.set_al(kEndOfFile);
  file = fcb_file(fcb);
  if (!file) return r.set_al(kEndOfFile);

  const std::uint32_t position = record_position(fcb, size);
  if (outcome == Outcome::proceed) {  // ignored: DOS goes on as if the sector had been written
    std::vector<std::uint8_t> record(size);
    m.memory().read_block(dta.linear(), record.data(), record.size());
    long n = 0;
    int error = 0;
    const int fd = file->fd.get();
    outcome = host_call(
        r, file->drive, Access::write, Area::data,
        [&] {
          n = dos_host::write_at(fd, position, record.data(), record.size());
          return n < 0 ? errno : 0;
        },
        &error);
    if (outcome == Outcome::fail) return r.set_al(kEndOfFile);
    // A full file system: the disk is full (AL 1).
    if (outcome == Outcome::proceed && n != size) return r.set_al(kEndOfFile);
  }
  fcb.file_size = std::max<std::uint32_t>(fcb.file_size, position + size);
  fcb.dos_flags = fcb.dos_flags | fcb_flag::written;
  next_record(fcb);
  r.set_al(kDone);
}

// 16h: create (or empty) the file of FCB DS:DX and open it; an extended FCB's
// read-only attribute makes a read-only file, still open for writing.
void DosFiles::Impl::create_fcb(Registers& r) {
  FcbAt at = fcb_at(m.memory(), FarPtr{r.ds, r.dx});
  Fcb& fcb = *at.fcb;
  r.set_al(kFailed);
  int drive = fcb_drive(fcb.drive);
  auto name = fcb_name(fcb, false);
  if (drive < 0 || !name || dos_names::is_device(*name)) return;
  if (at.attribute & (file_attribute::volume_label | file_attribute::directory)) return;
  auto dir = folder(drive);
  if (!dir) return;
  if (disk_access(r, drive, Access::write, Area::directory) != Outcome::proceed) return;
  auto entry = dir->find(*name);
  if (entry && !entry->regular) return;
  std::string host_name = entry ? entry->host_name : name->text();
  dos_host::Result<dos_host::Fd> fd;
  int error = 0;
  if (host_call(
          r, drive, Access::write, Area::directory,
          [&] {
            fd = dir->create_file(host_name, entry.has_value());
            return fd.error;
          },
          &error) != Outcome::proceed)
    return;
  if (error) return;
  if (at.attribute & file_attribute::read_only) dos_host::set_read_only(fd.value.get(), true);
  auto info = dos_host::info_of(fd.value.get());
  if (!info) return;
  describe_open(fcb, drive, *name, *info);
  attach_fcb(fcb, OpenFile{std::move(fd.value), drive, host_name, true, true});
  r.set_al(kDone);
}

// 17h: rename the files matching FCB DS:DX (name at +1) to the name at +11h,
// where '?' keeps the old character. Stops at a new name that exists.
void DosFiles::Impl::rename_fcb(Registers& r) {
  Memory& mem = m.memory();
  FcbAt at = fcb_at(mem, FarPtr{r.ds, r.dx});
  r.set_al(kFailed);
  int drive = fcb_drive(at.fcb->drive);
  auto pattern = fcb_name(*at.fcb, true);
  std::array<std::uint8_t, 11> new_bytes;
  mem.read_block((at.at + kRenameNewName).linear(), new_bytes.data(), new_bytes.size());
  auto new_pattern = dos_names::from_fcb(new_bytes.data(), true);
  if (drive < 0 || !pattern || !new_pattern) return;
  auto dir = folder(drive);
  if (!dir) return;
  if (disk_access(r, drive, Access::write, Area::directory) != Outcome::proceed) return;
  bool renamed = false;
  for (const dos_host::Entry& e : dir->list()) {
    if (!e.regular || !dos_names::matches(*pattern, e.name)) continue;
    dos_names::FileName target = dos_names::apply_rename(*new_pattern, e.name);
    if (!dos_names::valid(target, false) || dos_names::is_device(target) || dir->find(target))
      return;
    if (dir->rename(e.host_name, target.text()) != 0) return;
    renamed = true;
  }
  if (renamed) r.set_al(kDone);
}

// 29h: parse the text at DS:SI into the FCB at ES:DI. AL: 01h skip one leading
// separator, 02h/04h/08h keep the FCB's drive/name/extension when the text has
// none. -> AL 0, 1 wildcards, FFh bad drive; DS:SI after the name.
void DosFiles::Impl::parse_filename(Registers& r) {
  Memory& mem = m.memory();
  const std::uint8_t options = r.al();
  const FarPtr fcb{r.es, r.di};
  FarPtr s{r.ds, r.si};
  auto peek = [&] { return upper(mem.read8(s)); };
  auto skip_blanks = [&] {
    while (is_blank(mem.read8(s))) s = s + 1;
  };

  if (!(options & kKeepDrive)) mem.write8(fcb, 0);
  for (std::uint16_t i = 0; i < 8; ++i)
    if (!(options & kKeepName)) mem.write8(fcb + static_cast<std::uint16_t>(1 + i), ' ');
  for (std::uint16_t i = 0; i < 3; ++i)
    if (!(options & kKeepExtension)) mem.write8(fcb + static_cast<std::uint16_t>(9 + i), ' ');
  mem.write16(fcb + 0x0C, 0);  // current block and record size
  mem.write16(fcb + 0x0E, 0);

  if (options & kSkipSeparators) {
    skip_blanks();
    if (kSeparators.find(static_cast<char>(mem.read8(s))) != std::string_view::npos) s = s + 1;
  }
  skip_blanks();

  bool bad_drive = false;
  bool wildcards = false;
  if (!is_terminator(peek()) && mem.read8(s + 1) == ':') {
    int drive = peek() - '@';  // 1 = A:
    if (drive < 1 || !drive_exists(drive - 1)) bad_drive = true;
    mem.write8(fcb, static_cast<std::uint8_t>(drive));
    s = s + 2;
  }

  // One field; characters past its size are passed over, '*' fills it with '?'.
  auto field = [&](FarPtr out, std::uint16_t size) {
    std::uint16_t i = 0;
    for (std::uint8_t c = peek(); !is_terminator(c); c = peek()) {
      s = s + 1;
      if (i == size) continue;
      if (c == '*') {
        while (i < size) mem.write8(out + i++, '?');
        wildcards = true;
        continue;
      }
      if (c == '?') wildcards = true;
      mem.write8(out + i++, c);
    }
    while (i < size) mem.write8(out + i++, ' ');
  };
  // A missing name leaves the name field as it is; a dot always gives an extension.
  if (!is_terminator(peek())) field(fcb + 1, 8);
  if (mem.read8(s) == '.') {
    s = s + 1;
    field(fcb + 9, 3);
  }
  r.si = s.offset;
  r.set_al(bad_drive ? 0xFF : wildcards ? 0x01 : 0x00);
}

}  // namespace pc
