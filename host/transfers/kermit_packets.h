#pragma once
// Kermit packets read off a byte stream, as far as the desk needs them: the
// file header (F) with the name the sender offers, and the attributes (A) with
// the file's size. gkermit would create a file with the name as offered, "../x"
// included, so a receive holds each packet until it is whole and drops the
// header of a name that leaves the folder before gkermit sees it.
//
// A packet: MARK (SOH), LEN, SEQ, TYPE, DATA, CHECK, with every field after the
// mark a printable character (tochar: value + 32). LEN 0 opens an extended
// packet: LENX1, LENX2 and a header check follow TYPE. The block check is 1, 2
// or 3 characters as the two sides agreed; the reader tries each and takes the
// one that matches, since a packet no check matches is refused by gkermit too.
#include <cstdint>
#include <optional>
#include <string>

namespace host::transfers {

struct KermitPacket {
  char type = 0;
  std::string data;  // as sent (prefixed), the check taken off
};

class KermitPacketReader {
 public:
  // A byte of the stream; a packet when it ends one that checks.
  std::optional<KermitPacket> feed(std::uint8_t byte);
  // Inside a packet: its bytes so far are held.
  bool in_packet() const { return state_ != State::idle; }

 private:
  enum class State { idle, length, body };
  std::optional<KermitPacket> finish();

  State state_ = State::idle;
  std::string packet_;  // from LEN on
  std::size_t wanted_ = 0;
};

// The data of a packet with the control, eighth-bit and repeat prefixes undone.
std::string kermit_decoded(const std::string& data);
// Whether a file header's name would leave the folder: a '/' anywhere in it,
// as sent or decoded.
bool kermit_name_leaves_folder(const std::string& data);
// The size in bytes an attribute packet announces (attribute '1'), if any.
std::optional<std::uint64_t> kermit_announced_size(const std::string& data);

}  // namespace host::transfers
