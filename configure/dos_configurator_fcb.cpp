// The file-control-block functions (DOS 1). Any byte position is reached by
// setting the block's current block and record; a write that covers part of a
// record reads the record first and writes it back whole.
#include <algorithm>

#include "configure/dos_configurator_io.h"

namespace configure {

namespace {

constexpr std::uint16_t kTransferOffset = offsetof(ConfiguratorData, transfer);
constexpr std::uint16_t kNameOffset = offsetof(ConfiguratorData, file_name);
constexpr std::uint16_t kFcbOffset = offsetof(ConfiguratorData, fcb);

constexpr std::uint32_t kRecordsPerBlock = 128;

// Results in AL.
constexpr std::uint8_t kDone = 0x00;
constexpr std::uint8_t kPartialRecord = 0x03;  // a read that met the end of the file

bool record_read(std::uint8_t result) { return result == kDone || result == kPartialRecord; }

}  // namespace

bool DosConfiguratorIo::open_fcb(std::string_view name) {
  if (!set_name(name)) return false;
  data().fcb = pc::Fcb{};
  pc::Registers r = registers();
  r.ax = 0x2900;  // parse the name into the FCB
  r.si = kNameOffset;
  r.di = kFcbOffset;
  int21(r);
  // FFh is a bad drive, 01h wildcards; and the whole name must have been taken.
  if (r.al() != 0 || m_.memory().read8(pc::FarPtr{ds_, r.si}) != 0) return false;

  r = registers();
  r.ax = 0x0F00;
  r.dx = kFcbOffset;
  int21(r);
  if (r.al() != kDone) return false;
  data().fcb.record_size = kFcbRecordSize;

  r = registers();
  r.ax = 0x1A00;  // the records come and go through the transfer buffer
  r.dx = kTransferOffset;
  int21(r);
  return true;
}

bool DosConfiguratorIo::close_fcb(std::uint32_t length) {
  // DOS 1 writes the FCB's length into the directory: the length this program
  // made, which also cuts off the tail of a last record written whole.
  data().fcb.file_size = length;
  pc::Registers r = registers();
  r.ax = 0x1000;
  r.dx = kFcbOffset;
  int21(r);
  return r.al() == kDone;
}

std::uint8_t DosConfiguratorIo::read_record(std::uint32_t record) {
  pc::Fcb& fcb = data().fcb;
  fcb.current_block = static_cast<std::uint16_t>(record / kRecordsPerBlock);
  fcb.current_record = static_cast<std::uint8_t>(record % kRecordsPerBlock);
  pc::Registers r = registers();
  r.ax = 0x1400;
  r.dx = kFcbOffset;
  int21(r);
  return r.al();
}

std::uint8_t DosConfiguratorIo::write_record(std::uint32_t record) {
  pc::Fcb& fcb = data().fcb;
  fcb.current_block = static_cast<std::uint16_t>(record / kRecordsPerBlock);
  fcb.current_record = static_cast<std::uint8_t>(record % kRecordsPerBlock);
  pc::Registers r = registers();
  r.ax = 0x1500;
  r.dx = kFcbOffset;
  int21(r);
  return r.al();
}

bool DosConfiguratorIo::read_record_for_rewrite(std::uint32_t record) {
  const std::uint32_t start = record * kFcbRecordSize;
  std::size_t kept = 0;
  if (start < size_) {
    if (!record_read(read_record(record))) return false;
    kept = std::min<std::size_t>(kFcbRecordSize, size_ - start);
  }
  std::fill(data().transfer.begin() + static_cast<std::ptrdiff_t>(kept),
            data().transfer.begin() + kFcbRecordSize, 0);
  return true;
}

std::optional<std::string> DosConfiguratorIo::read_text_fcb(std::string_view name) {
  if (!open_fcb(name)) return std::nullopt;
  const std::uint32_t size = data().fcb.file_size;
  std::string text;
  bool whole = true;
  for (std::uint32_t record = 0; text.size() < size; ++record) {
    std::uint8_t result = read_record(record);
    if (!record_read(result)) {  // the end came before the length the directory gave
      whole = false;
      break;
    }
    std::size_t n = std::min<std::size_t>(kFcbRecordSize, size - text.size());
    text.append(data().transfer.begin(), data().transfer.begin() + static_cast<std::ptrdiff_t>(n));
    if (result == kPartialRecord || text_complete(text)) break;
  }
  // Nothing was written, so a failed close loses nothing.
  close_fcb(size);
  if (!whole) return std::nullopt;
  return text;
}

bool DosConfiguratorIo::open_executable_fcb(std::string_view name) {
  if (!open_fcb(name)) return false;
  size_ = data().fcb.file_size;
  return true;
}

std::size_t DosConfiguratorIo::read_executable_fcb(std::uint32_t offset,
                                                   std::span<std::uint8_t> buffer) {
  if (offset >= size_) return 0;
  // Past the length lie only the zeros of a last record written whole.
  const std::size_t want = std::min<std::size_t>(buffer.size(), size_ - offset);
  std::size_t done = 0;
  while (done < want) {
    const std::uint32_t position = offset + static_cast<std::uint32_t>(done);
    const std::size_t in_record = position % kFcbRecordSize;
    if (!record_read(read_record(position / kFcbRecordSize))) break;
    std::size_t n = std::min(kFcbRecordSize - in_record, want - done);
    std::copy_n(data().transfer.begin() + static_cast<std::ptrdiff_t>(in_record), n,
                buffer.begin() + static_cast<std::ptrdiff_t>(done));
    done += n;
  }
  return done;
}

bool DosConfiguratorIo::write_executable_fcb(std::uint32_t offset,
                                             std::span<const std::uint8_t> bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const std::uint32_t position = offset + static_cast<std::uint32_t>(done);
    const std::uint32_t record = position / kFcbRecordSize;
    const std::size_t in_record = position % kFcbRecordSize;
    const std::size_t n = std::min(kFcbRecordSize - in_record, bytes.size() - done);
    if (n < kFcbRecordSize && !read_record_for_rewrite(record)) return false;
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(done), n,
                data().transfer.begin() + static_cast<std::ptrdiff_t>(in_record));
    if (write_record(record) != kDone) return false;
    fcb_written_ = true;
    size_ = std::max<std::uint32_t>(size_, position + static_cast<std::uint32_t>(n));
    done += n;
  }
  return true;
}

bool DosConfiguratorIo::truncate_executable_fcb(std::uint32_t size) {
  // The length is set at close; DOS takes it only from a file written to, so an
  // unwritten file gets the record at its new end written back as it is.
  if (size < size_ && !fcb_written_) {
    const std::uint32_t record = size / kFcbRecordSize;
    if (!read_record_for_rewrite(record) || write_record(record) != kDone) return false;
    fcb_written_ = true;
  }
  size_ = size;
  return true;
}

}  // namespace configure
