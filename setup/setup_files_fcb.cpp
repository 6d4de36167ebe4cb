// The file-control-block functions (DOS 1). The block's records are one byte
// long, so its current block and record are a byte position.
#include <algorithm>

#include "setup/config_file.h"
#include "setup/setup_files.h"

namespace setup {
namespace {

constexpr std::size_t kTransferOffset = offsetof(SetupData, transfer);
constexpr std::size_t kNameOffset = offsetof(SetupData, file_name);
constexpr std::size_t kFcbOffset = offsetof(SetupData, fcb);
constexpr std::size_t kNewFcbOffset = offsetof(SetupData, new_fcb);
// Eight bytes of name and three of extension, without the drive byte.
constexpr std::size_t kFcbNameBytes = 11;

}  // namespace

// The block is zeroed first so that no position or size of an earlier file stays in it. A name
// passes only if it has no wildcards and parsing stopped at its terminating zero; "A B" is refused
// because parsing ends at the blank.
bool SetupFiles::parse_fcb(std::string_view name, std::size_t fcb_offset) {
  if (!set_name(name)) return false;
  m_.memory().object_at<pc::Fcb>(at(fcb_offset)) = pc::Fcb{};
  const doslib::Parsed parsed = dos_.parse_name(at(kNameOffset), at(fcb_offset));
  return parsed.result == 0 && m_.memory().read8(parsed.end) == 0;
}

bool SetupFiles::open_fcb(std::string_view name, bool create) {
  if (!parse_fcb(name, kFcbOffset)) return false;
  const pc::FarPtr fcb = at(kFcbOffset);
  if ((create ? dos_.fcb_create(fcb) : dos_.fcb_open(fcb)) != doslib::kFcbDone) return false;
  // Must come after the open or create call, since DOS sets the record size to 128 bytes there.
  data().fcb.record_size = 1;
  dos_.set_transfer(at(kTransferOffset));
  return true;
}

bool SetupFiles::close_fcb() { return dos_.fcb_close(at(kFcbOffset)) == doslib::kFcbDone; }

bool SetupFiles::read_byte_fcb(std::uint32_t position, std::uint8_t* byte) {
  // With one-byte records the position is the record number, and the byte read arrives at the
  // start of the transfer buffer.
  doslib::DosCalls::set_record(data().fcb, position);
  if (dos_.fcb_read(at(kFcbOffset)) != doslib::kFcbDone) return false;
  *byte = data().transfer[0];
  return true;
}

bool SetupFiles::write_fcb(std::uint32_t position, std::string_view bytes) {
  // Set once for the whole run: each sequential write moves the block on to the next record, here
  // the next byte.
  doslib::DosCalls::set_record(data().fcb, position);
  for (char c : bytes) {
    data().transfer[0] = static_cast<pc::u8>(c);
    if (dos_.fcb_write(at(kFcbOffset)) != doslib::kFcbDone) return false;
  }
  return true;
}

std::optional<std::string> SetupFiles::read_fcb(std::string_view name) {
  if (!open_fcb(name, false)) return std::nullopt;
  const std::uint32_t size = data().fcb.file_size;
  std::string text;
  for (std::uint8_t byte = 0;
       text.size() < size && read_byte_fcb(static_cast<std::uint32_t>(text.size()), &byte);)
    text.push_back(static_cast<char>(byte));
  close_fcb();
  return text;
}

bool SetupFiles::create_fcb(std::string_view name, std::string_view bytes) {
  if (!open_fcb(name, true)) return false;
  const bool written = write_fcb(0, bytes);
  // The close comes first so that it happens after a failed write too; DOS records the file's new
  // size in the directory at that point.
  return close_fcb() && written;
}

bool SetupFiles::append_fcb(std::string_view name, std::string_view bytes) {
  // This open tells only done or not done, so any failure is treated as a missing file. A name
  // that does not parse fails again in create_fcb.
  if (!open_fcb(name, false)) return create_fcb(name, bytes);
  const std::uint32_t size = data().fcb.file_size;
  std::uint32_t position = 0;
  bool ok = true;
  // Stops at the first end byte or at the size: in a file of 300 bytes with an end byte at 250,
  // writing starts at 250, and without one at 300.
  for (std::uint8_t byte = 0; position < size; ++position) {
    if (!read_byte_fcb(position, &byte)) {
      ok = false;
      break;
    }
    if (byte == static_cast<std::uint8_t>(kEndOfFile)) break;
  }
  ok = ok && write_fcb(position, bytes);
  return close_fcb() && ok;
}

// Since parse_fcb refuses wildcards, the delete call, which accepts patterns, cannot match several
// files.
bool SetupFiles::remove_fcb(std::string_view name) {
  return parse_fcb(name, kFcbOffset) && dos_.fcb_remove(at(kFcbOffset)) == doslib::kFcbDone;
}

bool SetupFiles::rename_fcb(std::string_view from, std::string_view to) {
  if (!parse_fcb(to, kNewFcbOffset) || !parse_fcb(from, kFcbOffset)) return false;
  pc::Memory& mem = m_.memory();
  const pc::FarPtr new_name = at(kNewFcbOffset + offsetof(pc::Fcb, name));
  // The rename call takes both names in a single block, so the new name, parsed in a block of its
  // own, is copied into the old name's block. This must follow both parses, as parsing clears the
  // block.
  const pc::FarPtr renamed_to = at(kFcbOffset + doslib::kFcbRenameTo + 1);
  for (std::uint16_t i = 0; i < kFcbNameBytes; ++i)
    mem.write8(renamed_to + i, mem.read8(new_name + i));
  return dos_.fcb_rename(at(kFcbOffset)) == doslib::kFcbDone;
}

}  // namespace setup
