// The file-control-block functions (DOS 1). Any byte position is reached by
// setting the block's current block and record; a write that covers part of a
// record reads the record first and writes it back whole.
#include <algorithm>

#include "configure/dos_configurator_io.h"

namespace configure {

namespace {

constexpr std::size_t kTransferOffset = offsetof(ConfiguratorData, transfer);
constexpr std::size_t kNameOffset = offsetof(ConfiguratorData, file_name);
constexpr std::size_t kFcbOffset = offsetof(ConfiguratorData, fcb);

using doslib::kFcbDone;
using doslib::kFcbPartialRecord;

bool record_read(std::uint8_t result) { return result == kFcbDone || result == kFcbPartialRecord; }

}  // namespace

bool DosConfiguratorIo::open_fcb(std::string_view name) {
  if (!set_name(name)) return false;
  data().fcb = pc::Fcb{};
  const doslib::Parsed parsed = dos_.parse_name(at(kNameOffset), at(kFcbOffset));
  // FFh is a bad drive, 01h wildcards; and the whole name must have been taken.
  if (parsed.result != 0 || m_.memory().read8(parsed.end) != 0) return false;
  if (dos_.fcb_open(at(kFcbOffset)) != kFcbDone) return false;
  data().fcb.record_size = kFcbRecordSize;
  // The records come and go through the transfer buffer.
  dos_.set_transfer(at(kTransferOffset));
  return true;
}

bool DosConfiguratorIo::close_fcb(std::uint32_t length) {
  // DOS 1 writes the FCB's length into the directory: the length this program
  // made, which also cuts off the tail of a last record written whole.
  data().fcb.file_size = length;
  return dos_.fcb_close(at(kFcbOffset)) == kFcbDone;
}

std::uint8_t DosConfiguratorIo::read_record(std::uint32_t record) {
  doslib::DosCalls::set_record(data().fcb, record);
  return dos_.fcb_read(at(kFcbOffset));
}

std::uint8_t DosConfiguratorIo::write_record(std::uint32_t record) {
  doslib::DosCalls::set_record(data().fcb, record);
  return dos_.fcb_write(at(kFcbOffset));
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
    if (result == kFcbPartialRecord || text_complete(text)) break;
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
    if (write_record(record) != kFcbDone) return false;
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
    if (!read_record_for_rewrite(record) || write_record(record) != kFcbDone) return false;
    fcb_written_ = true;
  }
  size_ = size;
  return true;
}

}  // namespace configure
