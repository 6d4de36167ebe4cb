// The common part and the handle functions (DOS 2 and later).
#include "setup/setup_files.h"

#include <algorithm>

#include "setup/config_file.h"

namespace setup {
namespace {

constexpr std::uint16_t kTransferOffset = offsetof(SetupData, transfer);
constexpr std::uint16_t kNameOffset = offsetof(SetupData, file_name);
constexpr std::uint16_t kNewNameOffset = offsetof(SetupData, new_name);

constexpr std::uint8_t kReadOnly = 0;
constexpr std::uint8_t kReadWrite = 2;
constexpr std::uint16_t kFileNotFound = 2;

}  // namespace

SetupFiles::SetupFiles(pc::Machine& m, std::uint16_t data_segment) : m_(m), ds_(data_segment) {
  pc::Registers r = registers();
  r.ax = 0x3000;  // DOS version -> AL major
  int21(r);
  dos1_ = r.al() < 2;
}

SetupData& SetupFiles::data() { return m_.memory().object_at<SetupData>(pc::FarPtr{ds_, 0}); }

pc::Registers SetupFiles::registers() const {
  pc::Registers r = m_.registers();
  r.ds = ds_;
  r.es = ds_;
  return r;
}

void SetupFiles::int21(pc::Registers& r) { m_.interrupt(0x21, r); }

namespace {

bool put_name(std::array<pc::u8, kSetupNameSize>& field, std::string_view name) {
  if (name.size() >= kSetupNameSize || name.find('\0') != std::string_view::npos) return false;
  field.fill(0);
  std::copy(name.begin(), name.end(), field.begin());
  return true;
}

}  // namespace

bool SetupFiles::set_name(std::string_view name) { return put_name(data().file_name, name); }

bool SetupFiles::set_new_name(std::string_view name) { return put_name(data().new_name, name); }

std::optional<std::string> SetupFiles::read(std::string_view name) {
  return dos1_ ? read_fcb(name) : read_handle(name);
}

bool SetupFiles::create(std::string_view name, std::string_view bytes) {
  return dos1_ ? create_fcb(name, bytes) : create_with_handle(name, bytes);
}

bool SetupFiles::append(std::string_view name, std::string_view bytes) {
  return dos1_ ? append_fcb(name, bytes) : append_with_handle(name, bytes);
}

bool SetupFiles::remove(std::string_view name) {
  return dos1_ ? remove_fcb(name) : remove_with_handle(name);
}

bool SetupFiles::rename(std::string_view from, std::string_view to) {
  return dos1_ ? rename_fcb(from, to) : rename_with_handle(from, to);
}

// ---- handle calls ------------------------------------------------------------------------

std::optional<std::uint16_t> SetupFiles::open_handle(std::uint8_t access, std::uint16_t* error) {
  pc::Registers r = registers();
  r.ax = static_cast<std::uint16_t>(0x3D00 | access);  // open DS:DX
  r.dx = kNameOffset;
  int21(r);
  if (r.cf()) {
    if (error) *error = r.ax;
    return std::nullopt;
  }
  return r.ax;
}

std::optional<std::uint16_t> SetupFiles::create_handle() {
  pc::Registers r = registers();
  r.ax = 0x3C00;  // create DS:DX with attributes CX
  r.cx = 0;
  r.dx = kNameOffset;
  int21(r);
  if (r.cf()) return std::nullopt;
  return r.ax;
}

bool SetupFiles::close_handle(std::uint16_t handle) {
  pc::Registers r = registers();
  r.ax = 0x3E00;
  r.bx = handle;
  int21(r);
  return !r.cf();
}

std::optional<std::uint16_t> SetupFiles::read_chunk(std::uint16_t handle) {
  pc::Registers r = registers();
  r.ax = 0x3F00;  // read CX bytes to DS:DX -> AX
  r.bx = handle;
  r.cx = kSetupTransferSize;
  r.dx = kTransferOffset;
  int21(r);
  if (r.cf() || r.ax > kSetupTransferSize) return std::nullopt;
  return r.ax;
}

// No bytes make no call: to DOS a write of nothing cuts the file there.
bool SetupFiles::write_all(std::uint16_t handle, std::string_view bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const std::uint16_t n = static_cast<std::uint16_t>(std::min(bytes.size() - done, kSetupTransferSize));
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(done), n, data().transfer.begin());
    pc::Registers r = registers();
    r.ax = 0x4000;  // write CX bytes from DS:DX -> AX
    r.bx = handle;
    r.cx = n;
    r.dx = kTransferOffset;
    int21(r);
    if (r.cf() || r.ax != n) return false;  // an error, or the disk is full
    done += n;
  }
  return true;
}

std::optional<std::string> SetupFiles::read_handle(std::string_view name) {
  if (!set_name(name)) return std::nullopt;
  std::optional<std::uint16_t> handle = open_handle(kReadOnly, nullptr);
  if (!handle) return std::nullopt;
  std::string text;
  while (std::optional<std::uint16_t> n = read_chunk(*handle)) {
    if (*n == 0) break;
    text.append(data().transfer.begin(), data().transfer.begin() + *n);
  }
  close_handle(*handle);
  return text;
}

bool SetupFiles::create_with_handle(std::string_view name, std::string_view bytes) {
  if (!set_name(name)) return false;
  std::optional<std::uint16_t> handle = create_handle();
  if (!handle) return false;
  const bool written = write_all(*handle, bytes);
  return close_handle(*handle) && written;
}

bool SetupFiles::append_with_handle(std::string_view name, std::string_view bytes) {
  if (!set_name(name)) return false;
  std::uint16_t error = 0;
  std::optional<std::uint16_t> handle = open_handle(kReadWrite, &error);
  if (!handle) return error == kFileNotFound && create_with_handle(name, bytes);

  // The position of the first end byte, or the end of the file.
  std::uint32_t position = 0;
  bool found = false;
  bool ok = true;
  while (!found) {
    std::optional<std::uint16_t> n = read_chunk(*handle);
    if (!n) {
      ok = false;
      break;
    }
    if (*n == 0) break;
    auto begin = data().transfer.begin();
    auto end_byte = std::find(begin, begin + *n, static_cast<pc::u8>(kEndOfFile));
    position += static_cast<std::uint32_t>(end_byte - begin);
    found = end_byte != begin + *n;
  }
  if (ok) {
    pc::Registers r = registers();
    r.ax = 0x4200;  // seek from the start to CX:DX
    r.bx = *handle;
    r.cx = static_cast<std::uint16_t>(position >> 16);
    r.dx = static_cast<std::uint16_t>(position);
    int21(r);
    ok = !r.cf() && write_all(*handle, bytes);
  }
  return close_handle(*handle) && ok;
}

bool SetupFiles::remove_with_handle(std::string_view name) {
  if (!set_name(name)) return false;
  pc::Registers r = registers();
  r.ax = 0x4100;  // delete DS:DX
  r.dx = kNameOffset;
  int21(r);
  return !r.cf();
}

bool SetupFiles::rename_with_handle(std::string_view from, std::string_view to) {
  if (!set_name(from) || !set_new_name(to)) return false;
  pc::Registers r = registers();
  r.ax = 0x5600;  // rename DS:DX to ES:DI
  r.dx = kNameOffset;
  r.di = kNewNameOffset;
  int21(r);
  return !r.cf();
}

}  // namespace setup
