// The common part and the handle functions (DOS 2 and later).
#include "configure/dos_configurator_io.h"

#include <algorithm>

namespace configure {

namespace {

constexpr std::size_t kTransferOffset = offsetof(ConfiguratorData, transfer);
constexpr std::size_t kNameOffset = offsetof(ConfiguratorData, file_name);

using doslib::kFromEnd;
using doslib::kFromStart;

// DOS takes its counts in 16-bit registers and the data passes through the transfer buffer, so
// longer jobs are done in pieces of at most kTransferSize bytes.
std::uint16_t chunk(std::size_t remaining) {
  return static_cast<std::uint16_t>(std::min(remaining, kTransferSize));
}

}  // namespace

DosConfiguratorIo::DosConfiguratorIo(pc::Machine& m, std::uint16_t data_segment)
    : m_(m), ds_(data_segment), dos_(m), dos1_(dos_.version_major() < 2) {}

// The buffers lie at offset 0 of the data segment, inside the machine's memory where DOS can reach
// them. That is why the offsetof constants can be passed to DOS as they are.
ConfiguratorData& DosConfiguratorIo::data() {
  return m_.memory().object_at<ConfiguratorData>(pc::FarPtr{ds_, 0});
}

bool DosConfiguratorIo::set_name(std::string_view name) {
  // The >= leaves room for the closing zero that fill() supplies. A zero inside the name would
  // make DOS open a shorter name than the one asked for.
  if (name.size() >= kDosNameSize || name.find('\0') != std::string_view::npos) return false;
  auto& field = data().file_name;
  field.fill(0);
  std::copy(name.begin(), name.end(), field.begin());
  return true;
}

// ---- the interface -------------------------------------------------------------------

std::optional<std::string> DosConfiguratorIo::read_text_file(std::string_view name) {
  if (!dos1_) return read_text_handle(name);
  // There is one FCB, and it holds the executable while that is open.
  if (open_) return std::nullopt;
  return read_text_fcb(name);
}

bool DosConfiguratorIo::open_executable(std::string_view name) {
  // handle_, size_ and the single FCB belong to one open executable, so a second open is refused
  // before it can overwrite them.
  if (open_) return false;
  open_ = dos1_ ? open_executable_fcb(name) : open_executable_handle(name);
  fcb_written_ = false;
  return open_;
}

std::size_t DosConfiguratorIo::read_executable(std::uint32_t offset,
                                               std::span<std::uint8_t> buffer) {
  if (!open_) return 0;
  return dos1_ ? read_executable_fcb(offset, buffer) : read_executable_handle(offset, buffer);
}

bool DosConfiguratorIo::write_executable(std::uint32_t offset,
                                         std::span<const std::uint8_t> bytes) {
  if (!open_) return false;
  return dos1_ ? write_executable_fcb(offset, bytes) : write_executable_handle(offset, bytes);
}

bool DosConfiguratorIo::truncate_executable(std::uint32_t size) {
  if (!open_) return false;
  return dos1_ ? truncate_executable_fcb(size) : truncate_executable_handle(size);
}

bool DosConfiguratorIo::close_executable() {
  if (!open_) return false;
  open_ = false;
  return dos1_ ? close_fcb(size_) : dos_.close(handle_);
}

void DosConfiguratorIo::print(std::string_view text) {
  if (dos1_) {  // no handles; function 09h would stop at a '$'
    for (char c : text) dos_.put_char(c);
    return;
  }
  for (std::size_t done = 0; done < text.size();) {
    std::uint16_t n = chunk(text.size() - done);
    std::copy_n(text.begin() + static_cast<std::ptrdiff_t>(done), n, data().transfer.begin());
    std::optional<std::uint16_t> written = write_handle(doslib::kStandardOutput, n);
    if (!written || *written != n) return;  // nowhere left to report it
    done += n;
  }
}

// ---- handle calls -----------------------------------------------------------------------

std::optional<std::uint16_t> DosConfiguratorIo::open_handle(std::string_view name,
                                                            std::uint8_t access) {
  if (!set_name(name)) return std::nullopt;
  return dos_.open(at(kNameOffset), access);
}

std::optional<std::uint16_t> DosConfiguratorIo::read_handle(std::uint16_t handle,
                                                            std::uint16_t count) {
  return dos_.read(handle, at(kTransferOffset), count);
}

std::optional<std::uint16_t> DosConfiguratorIo::write_handle(std::uint16_t handle,
                                                             std::uint16_t count) {
  return dos_.write(handle, at(kTransferOffset), count);
}

// ---- the operations through handles --------------------------------------------------------

bool text_complete(std::string& text) {
  // The text is finished once it holds a 1Ah byte or reaches the size limit. The 1Ah itself is
  // kept and what follows is dropped: two letters, 1Ah and two more letters become three bytes.
  std::size_t end = text.find('\x1A');
  if (end != std::string::npos) text.resize(end + 1);
  if (text.size() > kTextFileLimitBytes) text.resize(kTextFileLimitBytes);
  return end != std::string::npos || text.size() == kTextFileLimitBytes;
}

std::optional<std::string> DosConfiguratorIo::read_text_handle(std::string_view name) {
  std::optional<std::uint16_t> handle = open_handle(name, doslib::kReadOnly);
  if (!handle) return std::nullopt;
  std::string text;
  bool whole = true;
  for (;;) {
    std::optional<std::uint16_t> n = read_handle(*handle, kTransferSize);
    if (!n) {
      whole = false;
      break;
    }
    if (*n == 0) break;
    text.append(data().transfer.begin(), data().transfer.begin() + *n);
    if (text_complete(text)) break;
  }
  // Nothing was written through this handle, so a failed close loses nothing.
  dos_.close(*handle);
  // Half a configuration would build a block nobody asked for.
  if (!whole) return std::nullopt;
  return text;
}

bool DosConfiguratorIo::open_executable_handle(std::string_view name) {
  std::optional<std::uint16_t> handle = open_handle(name, doslib::kReadWrite);
  if (!handle) return false;
  std::optional<std::uint32_t> size = dos_.seek(*handle, kFromEnd, 0);
  if (!size) {
    dos_.close(*handle);
    return false;
  }
  handle_ = *handle;
  size_ = *size;
  return true;
}

std::size_t DosConfiguratorIo::read_executable_handle(std::uint32_t offset,
                                                      std::span<std::uint8_t> buffer) {
  if (dos_.seek(handle_, kFromStart, offset) != offset) return 0;
  std::size_t done = 0;
  while (done < buffer.size()) {
    std::uint16_t want = chunk(buffer.size() - done);
    std::optional<std::uint16_t> n = read_handle(handle_, want);
    if (!n || *n == 0) break;
    std::copy_n(data().transfer.begin(), *n, buffer.begin() + static_cast<std::ptrdiff_t>(done));
    done += *n;
    if (*n < want) break;
  }
  return done;
}

// No bytes make no call: to DOS a write of nothing would cut the file.
bool DosConfiguratorIo::write_executable_handle(std::uint32_t offset,
                                                std::span<const std::uint8_t> bytes) {
  if (dos_.seek(handle_, kFromStart, offset) != offset) return false;
  for (std::size_t done = 0; done < bytes.size();) {
    std::uint16_t n = chunk(bytes.size() - done);
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(done), n, data().transfer.begin());
    std::optional<std::uint16_t> written = write_handle(handle_, n);
    if (!written) return false;
    if (*written > 0)
      size_ = std::max<std::uint32_t>(size_, offset + static_cast<std::uint32_t>(done) + *written);
    if (*written != n) return false;  // the disk is full
    done += n;
  }
  return true;
}

bool DosConfiguratorIo::truncate_executable_handle(std::uint32_t size) {
  if (dos_.seek(handle_, kFromStart, size) != size) return false;
  if (write_handle(handle_, 0) != 0) return false;
  size_ = size;
  return true;
}

}  // namespace configure
