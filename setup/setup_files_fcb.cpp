// The file-control-block functions (DOS 1). The block's records are one byte
// long, so its current block and record are a byte position.
#include <algorithm>

#include "setup/config_file.h"
#include "setup/setup_files.h"

namespace setup {
namespace {

constexpr std::uint16_t kTransferOffset = offsetof(SetupData, transfer);
constexpr std::uint16_t kNameOffset = offsetof(SetupData, file_name);
constexpr std::uint16_t kFcbOffset = offsetof(SetupData, fcb);
constexpr std::uint16_t kNewFcbOffset = offsetof(SetupData, new_fcb);
// A rename FCB carries the new name and extension from this offset on.
constexpr std::uint16_t kRenameNewName = 0x11;
constexpr std::size_t kFcbNameBytes = 11;

constexpr std::uint32_t kRecordsPerBlock = 128;
constexpr std::uint8_t kDone = 0x00;

}  // namespace

bool SetupFiles::parse_fcb(std::string_view name, std::uint16_t fcb_offset) {
  if (!set_name(name)) return false;
  m_.memory().object_at<pc::Fcb>(pc::FarPtr{ds_, fcb_offset}) = pc::Fcb{};
  pc::Registers r = registers();
  r.ax = 0x2900;  // parse DS:SI into the FCB at ES:DI
  r.si = kNameOffset;
  r.di = fcb_offset;
  int21(r);
  return r.al() == 0 && m_.memory().read8(pc::FarPtr{ds_, r.si}) == 0;
}

bool SetupFiles::open_fcb(std::string_view name, bool create) {
  if (!parse_fcb(name, kFcbOffset)) return false;
  pc::Registers r = registers();
  r.ax = create ? 0x1600 : 0x0F00;  // create or open the FCB at DS:DX
  r.dx = kFcbOffset;
  int21(r);
  if (r.al() != kDone) return false;
  data().fcb.record_size = 1;

  r = registers();
  r.ax = 0x1A00;  // the transfer address
  r.dx = kTransferOffset;
  int21(r);
  return true;
}

bool SetupFiles::close_fcb() {
  pc::Registers r = registers();
  r.ax = 0x1000;
  r.dx = kFcbOffset;
  int21(r);
  return r.al() == kDone;
}

bool SetupFiles::read_byte_fcb(std::uint32_t position, std::uint8_t* byte) {
  pc::Fcb& fcb = data().fcb;
  fcb.current_block = static_cast<std::uint16_t>(position / kRecordsPerBlock);
  fcb.current_record = static_cast<std::uint8_t>(position % kRecordsPerBlock);
  pc::Registers r = registers();
  r.ax = 0x1400;  // sequential read
  r.dx = kFcbOffset;
  int21(r);
  if (r.al() != kDone) return false;
  *byte = data().transfer[0];
  return true;
}

bool SetupFiles::write_fcb(std::uint32_t position, std::string_view bytes) {
  pc::Fcb& fcb = data().fcb;
  fcb.current_block = static_cast<std::uint16_t>(position / kRecordsPerBlock);
  fcb.current_record = static_cast<std::uint8_t>(position % kRecordsPerBlock);
  for (char c : bytes) {
    data().transfer[0] = static_cast<pc::u8>(c);
    pc::Registers r = registers();
    r.ax = 0x1500;  // sequential write, stepping to the next record
    r.dx = kFcbOffset;
    int21(r);
    if (r.al() != kDone) return false;
  }
  return true;
}

std::optional<std::string> SetupFiles::read_fcb(std::string_view name) {
  if (!open_fcb(name, false)) return std::nullopt;
  const std::uint32_t size = data().fcb.file_size;
  std::string text;
  for (std::uint8_t byte = 0; text.size() < size && read_byte_fcb(static_cast<std::uint32_t>(text.size()), &byte);)
    text.push_back(static_cast<char>(byte));
  close_fcb();
  return text;
}

bool SetupFiles::create_fcb(std::string_view name, std::string_view bytes) {
  if (!open_fcb(name, true)) return false;
  const bool written = write_fcb(0, bytes);
  return close_fcb() && written;
}

bool SetupFiles::append_fcb(std::string_view name, std::string_view bytes) {
  if (!open_fcb(name, false)) return create_fcb(name, bytes);
  const std::uint32_t size = data().fcb.file_size;
  std::uint32_t position = 0;
  bool ok = true;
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

bool SetupFiles::remove_fcb(std::string_view name) {
  if (!parse_fcb(name, kFcbOffset)) return false;
  pc::Registers r = registers();
  r.ax = 0x1300;  // delete the files the FCB at DS:DX names
  r.dx = kFcbOffset;
  int21(r);
  return r.al() == kDone;
}

bool SetupFiles::rename_fcb(std::string_view from, std::string_view to) {
  if (!parse_fcb(to, kNewFcbOffset) || !parse_fcb(from, kFcbOffset)) return false;
  pc::Memory& mem = m_.memory();
  const pc::FarPtr new_name{ds_,
                            static_cast<std::uint16_t>(kNewFcbOffset + offsetof(pc::Fcb, name))};
  const pc::FarPtr renamed_to{ds_, static_cast<std::uint16_t>(kFcbOffset + kRenameNewName)};
  for (std::uint16_t i = 0; i < kFcbNameBytes; ++i)
    mem.write8(renamed_to + i, mem.read8(new_name + i));
  pc::Registers r = registers();
  r.ax = 0x1700;  // rename: the FCB at DS:DX with the new name at +11h
  r.dx = kFcbOffset;
  int21(r);
  return r.al() == kDone;
}

}  // namespace setup
