// The common part and the handle functions (DOS 2 and later).
#include "setup/setup_files.h"

#include <algorithm>

#include "setup/config_file.h"

namespace setup {
namespace {

// DOS takes segment and offset addresses, so the buffers handed to it are named by their offsets
// in SetupData.
constexpr std::size_t kTransferOffset = offsetof(SetupData, transfer);
constexpr std::size_t kNameOffset = offsetof(SetupData, file_name);
constexpr std::size_t kNewNameOffset = offsetof(SetupData, new_name);

}  // namespace

// dos1_ is worked out from dos_, so dos_ must stay declared before it in the class. The choice
// between handles and file-control blocks is made once, here.
SetupFiles::SetupFiles(pc::Machine& m, std::uint16_t data_segment)
    : m_(m), ds_(data_segment), dos_(m), dos1_(dos_.version_major() < 2) {}

// A view of the program's segment in the machine's memory, so bytes DOS puts there are seen
// through it and names stored through it are seen by DOS.
SetupData& SetupFiles::data() { return m_.memory().object_at<SetupData>(pc::FarPtr{ds_, 0}); }

namespace {

// A name may have at most 15 characters, leaving one of the 16 bytes for the terminating zero. A
// zero inside the name is refused because DOS would stop there and act on a shorter name.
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

std::optional<std::uint16_t> SetupFiles::read_chunk(std::uint16_t handle) {
  // No value means an error, 0 the end of the file. The bytes lie in the shared transfer buffer
  // until the next read or write replaces them.
  return dos_.read(handle, at(kTransferOffset), kSetupTransferSize);
}

// No bytes make no call: to DOS a write of nothing cuts the file there.
bool SetupFiles::write_all(std::uint16_t handle, std::string_view bytes) {
  // Goes out in pieces of at most one buffer: 5000 bytes become writes of 4096 and 904.
  for (std::size_t done = 0; done < bytes.size();) {
    const std::uint16_t n =
        static_cast<std::uint16_t>(std::min(bytes.size() - done, kSetupTransferSize));
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(done), n, data().transfer.begin());
    if (dos_.write(handle, at(kTransferOffset), n) != n)
      return false;  // an error, or the disk is full
    done += n;
  }
  return true;
}

std::optional<std::string> SetupFiles::read_handle(std::string_view name) {
  if (!set_name(name)) return std::nullopt;
  std::optional<std::uint16_t> handle = dos_.open(at(kNameOffset), doslib::kReadOnly);
  if (!handle) return std::nullopt;
  std::string text;
  while (std::optional<std::uint16_t> n = read_chunk(*handle)) {
    if (*n == 0) break;
    text.append(data().transfer.begin(), data().transfer.begin() + *n);
  }
  dos_.close(*handle);
  return text;
}

bool SetupFiles::create_with_handle(std::string_view name, std::string_view bytes) {
  if (!set_name(name)) return false;
  std::optional<std::uint16_t> handle = dos_.create(at(kNameOffset));
  if (!handle) return false;
  const bool written = write_all(*handle, bytes);
  // The close stands first so that the handle is given back even after a failed write; a failed
  // close also makes the result false.
  return dos_.close(*handle) && written;
}

bool SetupFiles::append_with_handle(std::string_view name, std::string_view bytes) {
  if (!set_name(name)) return false;
  std::uint16_t error = 0;
  std::optional<std::uint16_t> handle = dos_.open(at(kNameOffset), doslib::kReadWrite, &error);
  // Only a missing file may lead to creation. Creating empties a file that exists, so after any
  // other open error the old contents are left alone.
  if (!handle) return error == doslib::kFileNotFound && create_with_handle(name, bytes);

  // The position of the first end byte, or the end of the file.
  std::uint32_t position = 0;
  bool found = false;
  bool ok = true;
  while (!found) {
    std::optional<std::uint16_t> n = read_chunk(*handle);
    // A failed read is not the end of the file: the place to write at is then unknown, so nothing
    // is written.
    if (!n) {
      ok = false;
      break;
    }
    if (*n == 0) break;
    auto begin = data().transfer.begin();
    auto end_byte = std::find(begin, begin + *n, static_cast<pc::u8>(kEndOfFile));
    // Without an end byte the whole chunk is added. With one at offset 100 of the second full
    // chunk, position ends as 4096 + 100 = 4196.
    position += static_cast<std::uint32_t>(end_byte - begin);
    found = end_byte != begin + *n;
  }
  // Reading has moved the file pointer past the chunk that holds the end byte, so it must be set
  // back before writing; the first new byte then replaces the end byte.
  ok = ok && dos_.seek(*handle, doslib::kFromStart, position) && write_all(*handle, bytes);
  return dos_.close(*handle) && ok;
}

bool SetupFiles::remove_with_handle(std::string_view name) {
  return set_name(name) && dos_.remove(at(kNameOffset));
}

bool SetupFiles::rename_with_handle(std::string_view from, std::string_view to) {
  // DOS needs both names in memory during the one call, hence a field for each.
  return set_name(from) && set_new_name(to) && dos_.rename(at(kNameOffset), at(kNewNameOffset));
}

}  // namespace setup
