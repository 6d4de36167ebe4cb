#include "pcterm/cp437_text.h"

#include "pcterm/cp437.h"

namespace pcterm {

namespace {

void append_cp437(std::string& out, unsigned char byte) {
  append_utf8(out, cp437_to_unicode(byte));
}

// Bytes after a lead byte, 0 for a byte that cannot start a sequence.
std::size_t continuation_bytes(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 1;
  if (lead >= 0xE0 && lead <= 0xEF) return 2;
  if (lead >= 0xF0 && lead <= 0xF4) return 3;
  return 0;
}

// The second byte's range is narrower after some leads (no overlong forms,
// no surrogates, nothing past U+10FFFF).
bool fits(const std::string& pending, unsigned char byte) {
  if (byte < 0x80 || byte > 0xBF) return false;
  if (pending.size() != 1) return true;
  switch (static_cast<unsigned char>(pending[0])) {
    case 0xE0:
      return byte >= 0xA0;
    case 0xED:
      return byte <= 0x9F;
    case 0xF0:
      return byte >= 0x90;
    case 0xF4:
      return byte <= 0x8F;
    default:
      return true;
  }
}

}  // namespace

// ASCII, most of what comes, goes across in runs.
void Cp437Text::convert(std::string_view bytes, std::string& out) {
  for (std::size_t at = 0; at < bytes.size();) {
    if (pending_.empty()) {
      std::size_t end = at;
      while (end < bytes.size() && static_cast<unsigned char>(bytes[end]) < 0x80) ++end;
      out.append(bytes.substr(at, end - at));
      at = end;
      if (at == bytes.size()) break;
    }
    take(static_cast<unsigned char>(bytes[at++]), out);
  }
}

void Cp437Text::flush(std::string& out) {
  for (char c : pending_) append_cp437(out, static_cast<unsigned char>(c));
  pending_.clear();
  needed_ = 0;
}

void Cp437Text::take(unsigned char byte, std::string& out) {
  if (!pending_.empty()) {
    if (!fits(pending_, byte)) {
      flush(out);
      take(byte, out);
      return;
    }
    pending_.push_back(static_cast<char>(byte));
    if (--needed_ > 0) return;
    const char32_t c = decode_utf8(pending_).code_point;
    if (pending_.size() == 2 && !unicode_to_cp437(c)) {
      flush(out);
      return;
    }
    out += pending_;
    pending_.clear();
    return;
  }
  if (byte < 0x80) {
    out.push_back(static_cast<char>(byte));
    return;
  }
  needed_ = continuation_bytes(byte);
  if (needed_ == 0) {
    append_cp437(out, byte);
    return;
  }
  pending_.push_back(static_cast<char>(byte));
}

}  // namespace pcterm
