/*
 * Picks Kermit packets out of a byte stream and reads names and sizes from their data. feed()
 * moves from idle to length to body, and once wanted_ characters have followed LEN, finish() looks
 * for a block check that matches and returns the type with the data still prefixed. Bytes between
 * packets are ignored, and a packet that matches no check yields nothing. The name and size
 * functions undo the prefixes themselves through kermit_decoded().
 */
#include "host/transfers/kermit_packets.h"

#include <algorithm>
#include <array>

namespace host::transfers {

namespace {

constexpr std::uint8_t kMark = 0x01;  // SOH
constexpr char kControlPrefix = '#';
constexpr char kEighthBitPrefix = '&';
constexpr char kRepeatPrefix = '~';

int unchar(char c) { return static_cast<std::uint8_t>(c) - 32; }
char tochar(int v) { return static_cast<char>(v + 32); }

// Folds the sum's bits 6 and 7 into the low six: a sum of 197 gives 197 + 3 = 200, whose low six
// bits are 8, sent as '('.
std::string check1(const std::string& bytes) {
  unsigned s = 0;
  for (char c : bytes) s += static_cast<std::uint8_t>(c);
  return std::string(1, tochar(static_cast<int>((s + ((s & 0xC0) >> 6)) & 0x3F)));
}

// The low twelve bits of the sum as two characters: 197 gives 3 and 5, sent as '#' and '%'.
std::string check2(const std::string& bytes) {
  unsigned s = 0;
  for (char c : bytes) s += static_cast<std::uint8_t>(c);
  return {tochar(static_cast<int>((s >> 6) & 0x3F)), tochar(static_cast<int>(s & 0x3F))};
}

// CRC-CCITT as Kermit computes it, four bits at a time.
std::string check3(const std::string& bytes) {
  unsigned crc = 0;
  for (char ch : bytes) {
    unsigned c = static_cast<std::uint8_t>(ch);
    unsigned q = (crc ^ c) & 0x0F;
    crc = (crc >> 4) ^ (q * 0x1081);
    q = (crc ^ (c >> 4)) & 0x0F;
    crc = (crc >> 4) ^ (q * 0x1081);
  }
  // The 16 bits are split 4, 6 and 6, so each part fits a printable character.
  return {tochar(static_cast<int>((crc >> 12) & 0x0F)), tochar(static_cast<int>((crc >> 6) & 0x3F)),
          tochar(static_cast<int>(crc & 0x3F))};
}

}  // namespace

std::optional<KermitPacket> KermitPacketReader::feed(std::uint8_t byte) {
  // A mark starts a packet afresh wherever it comes.
  if (byte == kMark) {
    state_ = State::length;
    packet_.clear();
    return std::nullopt;
  }
  switch (state_) {
    case State::idle:
      return std::nullopt;
    case State::length:
      packet_.push_back(static_cast<char>(byte));
      // LEN must be printable; anything else ends the packet, and the reader waits for the next
      // mark.
      if (byte < 32 || byte > 126) {
        state_ = State::idle;
        return std::nullopt;
      }
      // LEN counts what follows it; 0 opens an extended packet, whose
      // header (SEQ, TYPE, LENX1, LENX2, HCHECK) is read first.
      wanted_ = unchar(static_cast<char>(byte)) == 0
                    ? 5
                    : static_cast<std::size_t>(unchar(static_cast<char>(byte)));
      state_ = State::body;
      return std::nullopt;
    case State::body:
      packet_.push_back(static_cast<char>(byte));
      // LEN and the five header characters make six. LENX1 '!' (1) and LENX2 '*' (10) give 1 * 95
      // + 10 = 105 characters still to come, so 110 after LEN.
      if (packet_.size() == 6 && unchar(packet_[0]) == 0) {
        // The extended header is in: its length field counts the rest.
        wanted_ = 5 + static_cast<std::size_t>(unchar(packet_[3]) * 95 + unchar(packet_[4]));
      }
      // packet_ also holds LEN, which does not count itself.
      if (packet_.size() - 1 < wanted_) return std::nullopt;
      state_ = State::idle;
      return finish();
  }
  return std::nullopt;
}

std::optional<KermitPacket> KermitPacketReader::finish() {
  const bool extended = unchar(packet_[0]) == 0;
  // Data follows LEN, SEQ and TYPE, or in an extended packet also LENX1, LENX2 and the header
  // check.
  const std::size_t data_from = extended ? 6 : 3;
  if (packet_.size() < data_from) return std::nullopt;
  for (std::size_t length = 1; length <= 3; ++length) {
    if (packet_.size() < data_from + length) break;
    // The check covers everything from LEN up to itself; the mark is not part of it.
    const std::string covered = packet_.substr(0, packet_.size() - length);
    const std::string check = packet_.substr(packet_.size() - length);
    const std::string expected = length == 1   ? check1(covered)
                                 : length == 2 ? check2(covered)
                                               : check3(covered);
    if (check != expected) continue;
    return KermitPacket{packet_[2], packet_.substr(data_from, packet_.size() - length - data_from)};
  }
  return std::nullopt;
}

// Prefixes are undone in the order repeat, eighth bit, control. "~%&#A" gives a count of 5, the
// high bit, and 'A' turned into 1, so five bytes of 0x81. A prefix with too little after it is
// kept as a plain character.
std::string kermit_decoded(const std::string& data) {
  std::string out;
  for (std::size_t i = 0; i < data.size(); ++i) {
    int repeat = 1;
    if (data[i] == kRepeatPrefix && i + 2 < data.size()) {
      repeat = unchar(data[i + 1]);
      i += 2;
    }
    unsigned char high = 0;
    if (data[i] == kEighthBitPrefix && i + 1 < data.size()) {
      high = 0x80;
      ++i;
    }
    char c = data[i];
    if (c == kControlPrefix && i + 1 < data.size()) {
      c = data[++i];
      const int low = static_cast<std::uint8_t>(c) & 0x7F;
      // Only 63 to 95 stand for control characters; others are quoted prefixes, so "##" gives '#'.
      if (low >= 63 && low <= 95) c = static_cast<char>(c ^ 64);
    }
    out.append(static_cast<std::size_t>(std::max(repeat, 0)),
               static_cast<char>(static_cast<unsigned char>(c) | high));
  }
  return out;
}

bool kermit_name_leaves_folder(const std::string& data) {
  // The data as sent counts too, since decoding can swallow a slash: in "~/A" it is a repeat
  // count.
  return data.find('/') != std::string::npos || kermit_decoded(data).find('/') != std::string::npos;
}

// Each attribute is a tag, a length character and a value: in "1$2048", '$' means 4 characters, so
// the size is 2048.
std::optional<std::uint64_t> kermit_announced_size(const std::string& data) {
  const std::string a = kermit_decoded(data);
  for (std::size_t i = 0; i + 1 < a.size();) {
    const char tag = a[i];
    const std::size_t length = static_cast<std::size_t>(std::max(unchar(a[i + 1]), 0));
    const std::string value = a.substr(i + 2, length);
    if (tag == '1' && !value.empty() && value.find_first_not_of("0123456789") == std::string::npos)
      return std::stoull(value);
    // Steps over other attributes, by at least two characters, so the loop ends even when a length
    // is 0.
    i += 2 + length;
  }
  return std::nullopt;
}

}  // namespace host::transfers
