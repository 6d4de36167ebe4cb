// Directory searches: FCB functions 11h and 12h, handle functions 4Eh and 4Fh.
#include <algorithm>

#include "pc/dos/dos_files_impl.h"

namespace pc {

namespace {

constexpr std::uint8_t kFound = 0x00;
constexpr std::uint8_t kNone = 0xFF;
constexpr std::size_t kMaxPath = 128;

std::uint8_t attribute_of(const dos_host::FileInfo& info) {
  return info.read_only ? file_attribute::read_only : 0;
}

}  // namespace

std::uint32_t DosFiles::Impl::start_search(int drive, const dos_names::FileName& pattern,
                                           const dos_host::Folder& folder) {
  Search s;
  s.serial = next_serial++;
  s.drive = drive;
  for (const dos_host::Entry& e : folder.list()) {
    if (e.regular && dos_names::matches(pattern, e.name)) s.host_names.push_back(e.host_name);
  }
  searches.push_back(std::move(s));
  if (searches.size() > kMaxSearches) searches.pop_front();
  return searches.back().serial;
}

std::optional<FoundFile> DosFiles::Impl::next_found(std::uint32_t serial) {
  auto it = std::find_if(searches.begin(), searches.end(),
                         [&](const Search& s) { return s.serial == serial; });
  if (it == searches.end()) return std::nullopt;
  auto dir = folder(it->drive);
  while (dir && it->next < it->host_names.size()) {
    const std::string& host_name = it->host_names[it->next++];
    auto name = dos_names::from_host(host_name);
    auto info = dir->info(host_name);
    if (name && info) return FoundFile{*name, *info};  // else deleted since the search began
  }
  searches.erase(it);
  return std::nullopt;
}

// ---- FCB searches ----------------------------------------------------------------------------

namespace {

// The entry found goes to the DTA as an FCB: drive byte and directory entry,
// behind an extended prefix when the search FCB had one.
void put_fcb_result(Memory& mem, FarPtr dta, const FcbAt& search, int drive,
                    const FoundFile& found) {
  FarPtr at = dta;
  if (search.extended) {
    ExtendedFcbPrefix& prefix = mem.object_at<ExtendedFcbPrefix>(at);
    prefix.marker = kExtendedFcbMarker;
    prefix.reserved.fill(0);
    prefix.attribute = attribute_of(found.info);
    at = at + sizeof(ExtendedFcbPrefix);
  }
  mem.write8(at, static_cast<std::uint8_t>(drive + 1));
  DirEntry& e = mem.object_at<DirEntry>(at + 1);
  std::copy(found.name.chars.begin(), found.name.chars.begin() + 8, e.name.begin());
  std::copy(found.name.chars.begin() + 8, found.name.chars.end(), e.ext.begin());
  e.attribute = attribute_of(found.info);
  e.reserved.fill(0);
  e.time = found.info.time;
  e.date = found.info.date;
  e.first_cluster = 0;
  e.size = found.info.size;
}

}  // namespace

// 11h: first file matching FCB DS:DX ('?' wildcards) -> AL 0 with the entry at
// the DTA, FFh none. The search continues from the same FCB.
void DosFiles::Impl::search_first_fcb(Registers& r) {
  Memory& mem = m.memory();
  FcbAt at = fcb_at(mem, FarPtr{r.ds, r.dx});
  Fcb& fcb = *at.fcb;
  r.set_al(kNone);
  int drive = fcb_drive(fcb.drive);
  auto pattern = fcb_name(fcb, true);
  if (drive < 0 || !pattern) return;
  if (at.extended && at.attribute == file_attribute::volume_label)
    return;  // no disk has a label here
  auto dir = folder(drive);
  if (!dir) return;
  if (disk_access(r, drive, Access::read, Area::directory) != Outcome::proceed) return;
  fcb.open_slot = 0;
  fcb.serial = start_search(drive, *pattern, *dir);
  fcb.dos_flags = fcb_flag::searching;
  auto found = next_found(fcb.serial);
  if (!found) return;
  put_fcb_result(mem, dos.dta(), at, drive, *found);
  r.set_al(kFound);
}

// 12h: next match of the search begun with FCB DS:DX -> AL 0, FFh no more.
void DosFiles::Impl::search_next_fcb(Registers& r) {
  Memory& mem = m.memory();
  FcbAt at = fcb_at(mem, FarPtr{r.ds, r.dx});
  Fcb& fcb = *at.fcb;
  r.set_al(kNone);
  int drive = fcb_drive(fcb.drive);
  if (drive < 0 || !(fcb.dos_flags & fcb_flag::searching)) return;
  if (disk_access(r, drive, Access::read, Area::directory) != Outcome::proceed) return;
  auto found = next_found(fcb.serial);
  if (!found) return;
  put_fcb_result(mem, dos.dta(), at, drive, *found);
  r.set_al(kFound);
}

// ---- handle searches ---------------------------------------------------------------------------

namespace {

void put_find_result(FindData& data, const FoundFile& found) {
  data.attribute = attribute_of(found.info);
  data.time = found.info.time;
  data.date = found.info.date;
  data.size = found.info.size;
  data.name.fill(0);
  std::string text = found.name.text();
  std::copy(text.begin(), text.end(), data.name.begin());
}

}  // namespace

// 4Eh: first file matching DS:DX ("C:*.TXT"), CX attributes -> entry at the
// DTA; the DTA's first 21 bytes carry the search on.
void DosFiles::Impl::find_first(Registers& r) {
  Memory& mem = m.memory();
  Target t;
  std::uint16_t e = parse_path(mem.read_asciiz(FarPtr{r.ds, r.dx}, kMaxPath), true, &t);
  if (e == dos_error::access_denied)
    return set_error(r, dos_error::no_more_files);  // a device name
  if (e) return set_error(r, e);
  // A search for the volume label alone finds nothing: these disks have none.
  if (r.cl() == file_attribute::volume_label) return set_error(r, dos_error::no_more_files);
  auto dir = folder(t.drive);
  if (!dir) return set_error(r, dos_error::path_not_found);
  if (disk_access(r, t.drive, Access::read, Area::directory) != Outcome::proceed)
    return set_error(r, fail_code());
  FindData& data = mem.object_at<FindData>(dos.dta());
  data.drive = static_cast<std::uint8_t>(t.drive + 1);
  std::copy(t.name.chars.begin(), t.name.chars.end(), data.pattern.begin());
  data.search_attribute = r.cl();
  data.serial = start_search(t.drive, t.name, *dir);
  data.reserved.fill(0);
  auto found = next_found(data.serial);
  if (!found) return set_error(r, dos_error::no_more_files);
  put_find_result(data, *found);
  set_ok(r);
}

// 4Fh: next match of the search in the DTA.
void DosFiles::Impl::find_next(Registers& r) {
  FindData& data = m.memory().object_at<FindData>(dos.dta());
  int drive = data.drive - 1;
  if (!drive_exists(drive)) return set_error(r, dos_error::no_more_files);
  if (disk_access(r, drive, Access::read, Area::directory) != Outcome::proceed)
    return set_error(r, fail_code());
  auto found = next_found(data.serial);
  if (!found) return set_error(r, dos_error::no_more_files);
  put_find_result(data, *found);
  set_ok(r);
}

}  // namespace pc
