// INT 21h handle functions: 3Ch-43h, 47h, 56h.
#include <algorithm>
#include <cerrno>
#include <vector>

#include "pc/dos/dos_files_impl.h"

namespace pc {

namespace {

constexpr std::size_t kMaxPath = 128;
constexpr std::uint16_t kLastDevice = 4;  // 0 CON in, 1 CON out, 2 CON err, 3 AUX, 4 PRN

std::string name_at(const Memory& mem, std::uint16_t segment, std::uint16_t offset) {
  return mem.read_asciiz(FarPtr{segment, offset}, kMaxPath);
}

std::uint32_t linear(std::uint16_t segment, std::uint16_t offset) {
  return FarPtr{segment, offset}.linear();
}

}  // namespace

DosFiles::Impl::Handle* DosFiles::Impl::handle_of(std::uint16_t number) {
  if (number < kFirstFileHandle || number >= kFirstFileHandle + kMaxOpenFiles) return nullptr;
  auto& h = handles[number - kFirstFileHandle];
  return h ? &*h : nullptr;
}

std::optional<std::uint16_t> DosFiles::Impl::new_handle(OpenFile file) {
  for (std::size_t i = 0; i < kMaxOpenFiles; ++i) {
    if (!handles[i]) {
      handles[i] = Handle{std::move(file), 0, dos.current_psp()};
      return static_cast<std::uint16_t>(kFirstFileHandle + i);
    }
  }
  return std::nullopt;
}

// 3Ch: create or empty DS:DX with attributes CX -> AX handle, opened read-write
// even when the new file is read-only.
void DosFiles::Impl::create_handle(Registers& r) {
  Target t;
  if (std::uint16_t e = parse_path(name_at(m.memory(), r.ds, r.dx), false, &t))
    return set_error(r, e);
  if (r.cx & (file_attribute::volume_label | file_attribute::directory))
    return set_error(r, dos_error::access_denied);
  if (std::none_of(handles.begin(), handles.end(), [](const auto& h) { return !h; }))
    return set_error(r, dos_error::too_many_open_files);
  auto dir = folder(t.drive);
  if (!dir) return set_error(r, dos_error::path_not_found);
  if (disk_access(r, t.drive, Access::write, Area::directory) != Outcome::proceed)
    return set_error(r, fail_code());

  auto entry = dir->find(t.name);
  if (entry && !entry->regular) return set_error(r, dos_error::access_denied);
  std::string host_name = entry ? entry->host_name : t.name.text();
  dos_host::Result<dos_host::Fd> fd;
  int error = 0;
  if (host_call(
          r, t.drive, Access::write, Area::directory,
          [&] {
            fd = dir->create_file(host_name, entry.has_value());
            return fd.error;
          },
          &error) != Outcome::proceed)
    return set_error(r, fail_code());
  if (error) return set_error(r, dos_error_of(error));
  if (r.cx & file_attribute::read_only) dos_host::set_read_only(fd.value.get(), true);
  r.ax = *new_handle(OpenFile{std::move(fd.value), t.drive, host_name, true, true});
  set_ok(r);
}

// 3Dh: open DS:DX, AL bits 0-2 access (0 read, 1 write, 2 both) -> AX handle.
void DosFiles::Impl::open_handle(Registers& r) {
  const std::uint8_t access = r.al() & 0x07;
  if (access > 2) return set_error(r, dos_error::invalid_access);
  Target t;
  if (std::uint16_t e = parse_path(name_at(m.memory(), r.ds, r.dx), false, &t))
    return set_error(r, e);
  if (std::none_of(handles.begin(), handles.end(), [](const auto& h) { return !h; }))
    return set_error(r, dos_error::too_many_open_files);
  auto dir = folder(t.drive);
  if (!dir) return set_error(r, dos_error::path_not_found);
  if (disk_access(r, t.drive, Access::read, Area::directory) != Outcome::proceed)
    return set_error(r, fail_code());

  auto entry = dir->find(t.name);
  if (!entry || !entry->regular) return set_error(r, dos_error::file_not_found);
  dos_host::Result<dos_host::Fd> fd;
  int error = 0;
  // Opening reads the directory, whatever the access asked for.
  if (host_call(
          r, t.drive, Access::read, Area::directory,
          [&] {
            fd = dir->open_file(entry->host_name, access != 0);
            return fd.error;
          },
          &error) != Outcome::proceed)
    return set_error(r, fail_code());
  if (error) return set_error(r, dos_error_of(error));
  r.ax = *new_handle(
      OpenFile{std::move(fd.value), t.drive, entry->host_name, access != 1, access != 0});
  set_ok(r);
}

// 3Eh: close BX.
void DosFiles::Impl::close_handle(Registers& r) {
  if (r.bx <= kLastDevice) return set_ok(r);
  if (!handle_of(r.bx)) return set_error(r, dos_error::invalid_handle);
  handles[r.bx - kFirstFileHandle].reset();
  set_ok(r);
}

// 3Fh: read CX bytes from BX into DS:DX -> AX bytes read, 0 at the end.
void DosFiles::Impl::read_handle(Registers& r) {
  if (r.bx <= kLastDevice) {  // the console's input is the kernel's; AUX and PRN give none
    r.ax = 0;
    return set_ok(r);
  }
  Handle* h = handle_of(r.bx);
  if (!h) return set_error(r, dos_error::invalid_handle);
  if (!h->file.can_read) return set_error(r, dos_error::access_denied);
  Outcome outcome = disk_access(r, h->file.drive, Access::read, Area::data);
  if (outcome == Outcome::fail) return set_error(r, fail_code());
  h = handle_of(r.bx);
  if (!h) return set_error(r, dos_error::invalid_handle);

  std::vector<std::uint8_t> bytes(r.cx);
  long n = 0;
  if (outcome == Outcome::proceed) {
    int error = 0;
    const int fd = h->file.fd.get();
    const std::uint32_t position = h->position;
    outcome = host_call(
        r, h->file.drive, Access::read, Area::data,
        [&] {
          n = dos_host::read_at(fd, position, bytes.data(), bytes.size());
          return n < 0 ? errno : 0;
        },
        &error);
    if (outcome == Outcome::fail) return set_error(r, fail_code());
    h = handle_of(r.bx);
    if (!h) return set_error(r, dos_error::invalid_handle);
  }
  if (outcome == Outcome::ignore) {  // the bad sector counts as read; its bytes never arrive
    auto info = dos_host::info_of(h->file.fd.get());
    std::uint32_t size = info ? info->size : 0;
    n = size > h->position ? std::min<long>(r.cx, size - h->position) : 0;
  } else {
    if (n < 0) return set_error(r, dos_error::access_denied);
    m.memory().write_block(linear(r.ds, r.dx), bytes.data(), static_cast<std::size_t>(n));
  }
  h->position += static_cast<std::uint32_t>(n);
  r.ax = static_cast<std::uint16_t>(n);
  set_ok(r);
}

// 40h: write CX bytes from DS:DX to BX -> AX bytes written (fewer when the disk
// is full); CX 0 makes the position the file's end.
void DosFiles::Impl::write_handle(Registers& r) {
  if (r.bx <= kLastDevice) {
    // Handles 1 and 2 are the kernel's; CON is handle 0 too, AUX and PRN take all.
    if (r.bx == 0) {
      for (std::uint16_t i = 0; i < r.cx; ++i)
        dos.console_write(m.memory().read8(linear(r.ds, r.dx) + i));
    }
    r.ax = r.cx;
    return set_ok(r);
  }
  Handle* h = handle_of(r.bx);
  if (!h) return set_error(r, dos_error::invalid_handle);
  if (!h->file.can_write) return set_error(r, dos_error::access_denied);
  Outcome outcome = disk_access(r, h->file.drive, Access::write, Area::data);
  if (outcome == Outcome::fail) return set_error(r, fail_code());
  h = handle_of(r.bx);
  if (!h) return set_error(r, dos_error::invalid_handle);

  if (outcome == Outcome::ignore) {  // DOS goes on as if the sector had been written
    h->position += r.cx;
    r.ax = r.cx;
    return set_ok(r);
  }
  if (r.cx == 0) {
    if (dos_host::resize(h->file.fd.get(), h->position) != 0)
      return set_error(r, dos_error::access_denied);
    r.ax = 0;
    return set_ok(r);
  }
  std::vector<std::uint8_t> bytes(r.cx);
  m.memory().read_block(linear(r.ds, r.dx), bytes.data(), bytes.size());
  long n = 0;
  int error = 0;
  const int fd = h->file.fd.get();
  const std::uint32_t position = h->position;
  // A full file system writes less, or nothing: a short count, as DOS gives
  // for a full disk.
  outcome = host_call(
      r, h->file.drive, Access::write, Area::data,
      [&] {
        n = dos_host::write_at(fd, position, bytes.data(), bytes.size());
        return n < 0 ? errno : 0;
      },
      &error);
  if (outcome == Outcome::fail) return set_error(r, fail_code());
  h = handle_of(r.bx);
  if (!h) return set_error(r, dos_error::invalid_handle);
  n = outcome == Outcome::ignore ? r.cx : std::max(0L, n);
  h->position += static_cast<std::uint32_t>(n);
  r.ax = static_cast<std::uint16_t>(n);
  set_ok(r);
}

// 41h: delete DS:DX; read-only files are refused.
void DosFiles::Impl::delete_file(Registers& r) {
  Target t;
  if (std::uint16_t e = parse_path(name_at(m.memory(), r.ds, r.dx), false, &t))
    return set_error(r, e);
  auto dir = folder(t.drive);
  if (!dir) return set_error(r, dos_error::path_not_found);
  if (disk_access(r, t.drive, Access::write, Area::directory) != Outcome::proceed)
    return set_error(r, fail_code());
  auto entry = dir->find(t.name);
  if (!entry || !entry->regular) return set_error(r, dos_error::file_not_found);
  auto info = dir->info(entry->host_name);
  if (!info) return set_error(r, dos_error::file_not_found);
  if (info->read_only) return set_error(r, dos_error::access_denied);
  if (int err = dir->remove(entry->host_name)) return set_error(r, dos_error_of(err));
  set_ok(r);
}

// 42h: move BX's position by the signed CX:DX from AL (0 start, 1 current, 2 end)
// -> DX:AX new position.
void DosFiles::Impl::seek(Registers& r) {
  if (r.al() > 2) return set_error(r, dos_error::invalid_function);
  if (r.bx <= kLastDevice) {
    r.dx = 0;
    r.ax = 0;
    return set_ok(r);
  }
  Handle* h = handle_of(r.bx);
  if (!h) return set_error(r, dos_error::invalid_handle);
  std::int64_t base = 0;
  if (r.al() == 1) base = h->position;
  if (r.al() == 2) {
    auto info = dos_host::info_of(h->file.fd.get());
    if (!info) return set_error(r, dos_error::invalid_handle);
    base = info->size;
  }
  auto offset = static_cast<std::int32_t>((static_cast<std::uint32_t>(r.cx) << 16) | r.dx);
  // Positions are 32 bits and wrap, as DOS keeps them.
  h->position = static_cast<std::uint32_t>(base + offset);
  r.dx = static_cast<std::uint16_t>(h->position >> 16);
  r.ax = static_cast<std::uint16_t>(h->position);
  set_ok(r);
}

// 43h: attributes of DS:DX. AL 0: get -> CX; AL 1: set from CX. Only read-only
// has a place on the host (the write permission); hidden, system and archive
// are accepted and dropped.
void DosFiles::Impl::attributes(Registers& r) {
  const bool set = r.al() == 1;
  if (r.al() > 1) return set_error(r, dos_error::invalid_function);
  Target t;
  if (std::uint16_t e = parse_path(name_at(m.memory(), r.ds, r.dx), false, &t))
    return set_error(r, e);
  if (set && (r.cx & (file_attribute::volume_label | file_attribute::directory)))
    return set_error(r, dos_error::access_denied);
  auto dir = folder(t.drive);
  if (!dir) return set_error(r, dos_error::path_not_found);
  if (disk_access(r, t.drive, set ? Access::write : Access::read, Area::directory) !=
      Outcome::proceed)
    return set_error(r, fail_code());
  auto entry = dir->find(t.name);
  auto info = entry ? dir->info(entry->host_name) : std::nullopt;
  if (!info) return set_error(r, dos_error::file_not_found);
  if (set) {
    bool read_only = (r.cx & file_attribute::read_only) != 0;
    if (read_only != info->read_only && dir->set_read_only(entry->host_name, read_only) != 0)
      return set_error(r, dos_error::access_denied);
  } else {
    r.cx = info->read_only ? file_attribute::read_only : 0;
  }
  set_ok(r);
}

// 47h: current directory of drive DL (0 default, 1 = A:) into DS:SI: always the
// root, an empty text.
void DosFiles::Impl::current_directory(Registers& r) {
  int drive = r.dl() == 0 ? files.default_drive() : r.dl() - 1;
  if (!drive_exists(drive)) return set_error(r, dos_error::invalid_drive);
  m.memory().write8(FarPtr{r.ds, r.si}, 0);
  r.ax = 0x0100;
  set_ok(r);
}

// 56h: rename DS:DX to ES:DI on the same drive; an existing new name is refused.
void DosFiles::Impl::rename_file(Registers& r) {
  Target from, to;
  if (std::uint16_t e = parse_path(name_at(m.memory(), r.ds, r.dx), false, &from))
    return set_error(r, e);
  if (std::uint16_t e = parse_path(name_at(m.memory(), r.es, r.di), false, &to))
    return set_error(r, e);
  if (from.drive != to.drive) return set_error(r, dos_error::not_same_device);
  auto dir = folder(from.drive);
  if (!dir) return set_error(r, dos_error::path_not_found);
  if (disk_access(r, from.drive, Access::write, Area::directory) != Outcome::proceed)
    return set_error(r, fail_code());
  auto entry = dir->find(from.name);
  if (!entry || !entry->regular) return set_error(r, dos_error::file_not_found);
  if (dir->find(to.name)) return set_error(r, dos_error::access_denied);
  if (int err = dir->rename(entry->host_name, to.name.text()))
    return set_error(r, dos_error_of(err));
  set_ok(r);
}

}  // namespace pc
