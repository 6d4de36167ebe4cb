// The file layer's INT 21h functions: dispatch, drives, names, and critical
// errors for injected disk faults.
#include "pc/dos/dos_files.h"

#include <cerrno>

#include "pc/dos/dos_files_impl.h"

namespace pc {

namespace {

// INT 24h, AH: bit 0 write, bits 1-2 area; from DOS 3 the answers allowed.
constexpr std::uint8_t kCriticalWrite = 0x01;
constexpr std::uint8_t kMayFail = 0x08;
constexpr std::uint8_t kMayRetry = 0x10;
constexpr std::uint8_t kMayIgnore = 0x20;
enum CriticalAnswer : std::uint8_t {
  answer_ignore = 0,
  answer_retry = 1,
  answer_abort = 2,
  answer_fail = 3
};

// The block device header BP:SI points at for a disk error; kept above the
// kernel stack.
constexpr std::uint16_t kDeviceHeaderOffset = 0x0800;

constexpr int kDriveLetters = 3;  // A:, B:, C:

}  // namespace

std::uint16_t dos_error_of(int host_errno) {
  switch (host_errno) {
    case ENOENT:
      return dos_error::file_not_found;
    case EMFILE:
    case ENFILE:
      return dos_error::too_many_open_files;
    default:
      return dos_error::access_denied;
  }
}

DosFiles::DosFiles(Machine& m, Dos& dos)
    : m_(m), dos_(dos), impl_(std::make_unique<Impl>(*this, m, dos)) {
  impl_->install_device_header();
}

DosFiles::~DosFiles() = default;

bool DosFiles::handle(Registers& r) {
  Impl& f = *impl_;
  switch (r.ah()) {
    case 0x0E: {  // select drive DL (0 = A:) -> AL number of drives
      if (f.drive_exists(r.dl())) default_drive_ = r.dl();
      std::uint8_t count = 0;
      for (int d = 0; d < kDriveLetters; ++d)
        if (f.drive_exists(d)) count = static_cast<std::uint8_t>(d + 1);
      r.set_al(count);
      break;
    }
    case 0x19:  // current drive -> AL (0 = A:)
      r.set_al(default_drive_);
      break;
    case 0x0F:  // open FCB at DS:DX -> AL 0, FFh not found
      f.open_fcb(r);
      break;
    case 0x10:  // close FCB at DS:DX -> AL 0, FFh
      f.close_fcb(r);
      break;
    case 0x11:  // search first for FCB at DS:DX -> AL 0 with the entry at the DTA, FFh none
      f.search_first_fcb(r);
      break;
    case 0x12:  // search next for FCB at DS:DX -> AL 0, FFh no more
      f.search_next_fcb(r);
      break;
    case 0x13:  // delete files matching FCB at DS:DX -> AL 0, FFh none deleted
      f.delete_fcb(r);
      break;
    case 0x14:  // sequential read into the DTA -> AL 0, 1 end of file, 2 DTA wraps, 3 partial
                // record
      f.read_sequential(r);
      break;
    case 0x15:  // sequential write from the DTA -> AL 0, 1 disk full, 2 DTA wraps
      f.write_sequential(r);
      break;
    case 0x16:  // create FCB at DS:DX -> AL 0, FFh
      f.create_fcb(r);
      break;
    case 0x17:  // rename: FCB at DS:DX with the new name at +11h -> AL 0, FFh
      f.rename_fcb(r);
      break;
    case 0x29:  // parse DS:SI into FCB ES:DI, AL options -> AL 0, 1 wildcards, FFh bad drive
      f.parse_filename(r);
      break;
    case 0x3C:  // create DS:DX, CX attributes -> AX handle
      f.create_handle(r);
      break;
    case 0x3D:  // open DS:DX, AL access -> AX handle
      f.open_handle(r);
      break;
    case 0x3E:  // close BX
      f.close_handle(r);
      break;
    case 0x3F:  // read CX bytes from BX to DS:DX -> AX count
      f.read_handle(r);
      break;
    case 0x40:  // write CX bytes from DS:DX to BX -> AX count; CX 0 sets the file's end
      f.write_handle(r);
      break;
    case 0x41:  // delete DS:DX
      f.delete_file(r);
      break;
    case 0x42:  // seek BX by CX:DX from AL (0 start, 1 current, 2 end) -> DX:AX position
      f.seek(r);
      break;
    case 0x43:  // attributes of DS:DX: AL 0 get -> CX, AL 1 set CX
      f.attributes(r);
      break;
    case 0x47:  // current directory of drive DL (0 default) into DS:SI
      f.current_directory(r);
      break;
    case 0x4E:  // find first DS:DX, CX attributes -> entry at the DTA
      f.find_first(r);
      break;
    case 0x4F:  // find next for the DTA
      f.find_next(r);
      break;
    case 0x56:  // rename DS:DX to ES:DI
      f.rename_file(r);
      break;
    default:
      return false;
  }
  return true;
}

std::filesystem::path DosFiles::drive_folder(int drive) const {
  const MachineConfig& c = m_.config();
  switch (drive) {
    case 0:
      return c.drive_a;
    case 1:
      return c.drive_b;
    case 2:
      return c.drive_c;
    default:
      return {};
  }
}

std::optional<std::filesystem::path> DosFiles::resolve(const std::string& dos_name) const {
  Impl::Target t;
  if (impl_->parse_path(dos_name, false, &t) != 0) return std::nullopt;
  auto folder = impl_->folder(t.drive);
  if (!folder) return std::nullopt;
  std::filesystem::path base = drive_folder(t.drive);
  auto entry = folder->find(t.name);
  if (!entry) return base / t.name.text();
  if (!entry->regular) return std::nullopt;
  return base / entry->host_name;
}

std::optional<std::vector<std::uint8_t>> DosFiles::read_file(const std::string& dos_name) const {
  Impl::Target t;
  if (impl_->parse_path(dos_name, false, &t) != 0) return std::nullopt;
  auto folder = impl_->folder(t.drive);
  if (!folder) return std::nullopt;
  auto entry = folder->find(t.name);
  if (!entry || !entry->regular) return std::nullopt;
  auto fd = folder->open_file(entry->host_name, false);
  if (!fd) return std::nullopt;
  auto info = dos_host::info_of(fd.value.get());
  if (!info) return std::nullopt;
  std::vector<std::uint8_t> bytes(info->size);
  long n = dos_host::read_at(fd.value.get(), 0, bytes.data(), bytes.size());
  if (n < 0) return std::nullopt;
  bytes.resize(static_cast<std::size_t>(n));
  return bytes;
}

void DosFiles::inject_fault(int drive, DiskFault fault, int attempts, bool on_reads) {
  if (attempts <= 0) {
    impl_->faults.erase(drive);
    return;
  }
  impl_->faults[drive] = {fault, attempts, on_reads};
}

void DosFiles::clear_faults() {
  impl_->faults.clear();
  impl_->host_errors.clear();
}

void DosFiles::close_files_of(std::uint16_t psp) {
  for (auto& h : impl_->handles) {
    if (h && h->owner_psp == psp) h.reset();
  }
}

// ---- drives and names -----------------------------------------------------------------

int DosFiles::Impl::fcb_drive(std::uint8_t code) const {
  int drive = code == 0 ? files.default_drive() : code - 1;
  return drive_exists(drive) ? drive : -1;
}

std::uint16_t DosFiles::Impl::parse_path(const std::string& text, bool wildcards,
                                         Target* out) const {
  std::string_view rest = text;
  int drive = files.default_drive();
  if (rest.size() >= 2 && rest[1] == ':') {
    char letter = static_cast<char>(rest[0] & 0xDF);
    if (letter < 'A' || letter > 'Z') return dos_error::path_not_found;
    drive = letter - 'A';
    rest.remove_prefix(2);
  }
  // A path of any kind could lead out of the folder: only plain names pass.
  if (rest.find_first_of("/\\:") != std::string_view::npos) return dos_error::path_not_found;
  if (!drive_exists(drive)) return dos_error::path_not_found;
  if (!rest.empty() && rest[0] == '.') return dos_error::path_not_found;
  auto name = dos_names::parse(rest, wildcards);
  if (!name) return dos_error::file_not_found;
  if (dos_names::is_device(*name)) return dos_error::access_denied;
  out->drive = drive;
  out->name = *name;
  return 0;
}

// ---- critical errors ----------------------------------------------------------------------

void DosFiles::Impl::install_device_header() {
  // Next driver FFFF:FFFF, attribute 0 (block device), one unit per drive letter.
  Memory& mem = m.memory();
  FarPtr at{layout::dos_segment, kDeviceHeaderOffset};
  mem.write16(at, 0xFFFF);
  mem.write16(at + 2, 0xFFFF);
  mem.write16(at + 4, 0x0000);
  mem.write16(at + 6, 0x0000);
  mem.write16(at + 8, 0x0000);
  mem.write8(at + 10, kDriveLetters);
  mem.fill((at + 11).linear(), 0, 7);
}

DosFiles::Impl::Outcome DosFiles::Impl::disk_access(const Registers& r, int drive, Access access,
                                                    Area area) {
  for (;;) {
    auto it = faults.find(drive);
    if (it == faults.end()) return Outcome::proceed;
    if (access == Access::read && !it->second.on_reads) return Outcome::proceed;
    DiskFault fault = it->second.fault;
    if (--it->second.attempts <= 0) faults.erase(it);
    const Outcome outcome = critical_error(r, drive, access, area, fault);
    if (outcome != Outcome::proceed) return outcome;
  }
}

DosFiles::Impl::Outcome DosFiles::Impl::critical_error(const Registers& r, int drive, Access access,
                                                       Area area, DiskFault fault) {
  const bool dos3 = dos.version().major >= 3;
  // An error in the directory cannot be passed over: Ignore fails the function.
  const bool may_ignore = area == Area::data;
  Registers e = r;
  std::uint8_t ah = static_cast<std::uint8_t>(static_cast<std::uint8_t>(area) << 1);
  if (access == Access::write) ah |= kCriticalWrite;
  if (dos3) ah |= kMayFail | kMayRetry | (may_ignore ? kMayIgnore : 0);
  e.set_ah(ah);
  e.set_al(static_cast<std::uint8_t>(drive));
  e.di = static_cast<std::uint16_t>(fault);
  e.bp = layout::dos_segment;
  e.si = kDeviceHeaderOffset;
  m.interrupt(0x24, e);

  switch (e.al()) {
    case answer_ignore:
      if (may_ignore) return Outcome::ignore;
      return Outcome::fail;
    case answer_retry:
      return Outcome::proceed;
    case answer_fail:
      if (dos3) return Outcome::fail;
      [[fallthrough]];
    case answer_abort:
    default:
      dos.terminate(0);
  }
}

std::uint16_t DosFiles::Impl::fail_code() const {
  return dos.version().major >= 3 ? dos_error::fail_on_int24 : dos_error::access_denied;
}

}  // namespace pc
