#include "pcterm/vt_input_guard.h"

#include <algorithm>

namespace pcterm {

namespace {

constexpr std::uint8_t kCan = 0x18, kSub = 0x1A, kEsc = 0x1B, kBel = 0x07;
constexpr std::uint8_t kC1Csi = 0x9B, kC1Dcs = 0x90, kC1Osc = 0x9D, kC1St = 0x9C;
constexpr std::uint8_t kC1Sos = 0x98, kC1Pm = 0x9E, kC1Apc = 0x9F;
constexpr char32_t kCodePoints = 0x110000;
constexpr char32_t kFirstMark = 0x300;  // nothing below joins the character before it
constexpr int kMaxZeros = 8;

bool is_continuation(std::uint8_t c) { return c >= 0x80 && c <= 0xBF; }
bool is_intermediate(std::uint8_t c) { return c >= 0x20 && c <= 0x2F; }

// Bytes a UTF-8 sequence has from its first; 0 for a byte that starts none.
int sequence_bytes(std::uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The second byte's narrower range after these leads keeps out overlong
// forms, surrogates and code points past U+10FFFF.
bool second_byte_fits(std::uint8_t lead, std::uint8_t c) {
  switch (lead) {
    case 0xE0:
      return c >= 0xA0;
    case 0xED:
      return c <= 0x9F;
    case 0xF0:
      return c >= 0x90;
    case 0xF4:
      return c <= 0x8F;
    default:
      return true;
  }
}

char32_t decode(const char* bytes, int length) {
  static constexpr std::uint8_t kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t c = static_cast<std::uint8_t>(bytes[0]) & kLeadMask[length];
  for (int i = 1; i < length; ++i) c = c << 6 | (static_cast<std::uint8_t>(bytes[i]) & 0x3F);
  return c;
}

int on_probe_glyph(VTermGlyphInfo* info, VTermPos, void* user) {
  if (info->chars[0] == 'a' && info->chars[1] != 0) *static_cast<bool*>(user) = true;
  return 1;
}

}  // namespace

VtInputGuard::VtInputGuard(bool utf8) : utf8_(utf8) {}

VtInputGuard::~VtInputGuard() {
  if (probe_) vterm_free(probe_);
}

void VtInputGuard::write(VTerm* vt, std::string_view bytes) {
  pending_.clear();
  filter(bytes, pending_);
  for (std::size_t at = 0; at < pending_.size();) {
    std::size_t n = std::min(kMaxWrite, pending_.size() - at);
    // A UTF-8 sequence goes in one write.
    for (std::size_t cut = n; at + n < pending_.size() && cut > n - 4; --cut) {
      if (!is_continuation(static_cast<std::uint8_t>(pending_[at + cut]))) {
        n = cut;
        break;
      }
    }
    vterm_input_write(vt, pending_.data() + at, n);
    at += n;
  }
}

void VtInputGuard::filter(std::string_view bytes, std::string& out) {
  for (char c : bytes) byte(static_cast<std::uint8_t>(c), out);
}

void VtInputGuard::byte(std::uint8_t c, std::string& out) {
  if (sequence_length_ > 0 && !is_continuation(c)) flush_sequence(out);
  const bool ignoring = state_ == State::ignored || state_ == State::ignored_escape;
  if (c == 0x00 || c == 0x7F) return;  // ignored everywhere, and kept out of strings
  if (c == kCan || c == kSub) {        // ends whatever sequence there is
    state_ = State::ground;
    escape_held_ = false;
    out += static_cast<char>(c);
    return;
  }
  if (c == kEsc) {
    switch (state_) {
      case State::string:
        state_ = State::string_escape;
        return;
      case State::ignored:
      case State::ignored_escape:
        state_ = State::ignored_escape;
        return;
      case State::ground:
        break;
      case State::escape:
        if (escape_held_) break;
        [[fallthrough]];
      default:
        // Whatever libvterm is in the middle of is left, as ESC leaves it.
        out += static_cast<char>(kCan);
        break;
    }
    state_ = State::escape;
    escape_held_ = true;
    return;
  }
  if (c == kBel && state_ == State::string) {  // ends an OSC or DCS
    out += static_cast<char>(c);
    state_ = State::ground;
    return;
  }
  if (c < 0x20) {
    // Done at once inside a sequence too; libvterm would ring a bell after
    // ESC in a string without ending the string, which cannot be had here.
    if (!ignoring && !(c == kBel && state_ == State::string_escape)) out += static_cast<char>(c);
    return;
  }
  switch (state_) {
    case State::ground:
      ground_byte(c, out);
      return;
    case State::escape:
    case State::string_escape:
      escape_byte(c, out);
      return;
    case State::csi_leader:
    case State::csi_parameters:
    case State::csi_intermediates:
      csi_byte(c, out);
      return;
    case State::string:
      out += static_cast<char>(c);
      if (!utf8_ && c == kC1St) state_ = State::ground;
      return;
    case State::ignored:
      if (!utf8_ && c == kC1St) state_ = State::ground;
      return;
    case State::ignored_escape:
      if (c == '\\') {  // ST
        state_ = State::ground;
        return;
      }
      // Any other escape ends the string and begins a sequence of its own.
      state_ = State::escape;
      escape_held_ = true;
      escape_byte(c, out);
      return;
  }
}

void VtInputGuard::escape_byte(std::uint8_t c, std::string& out) {
  const bool in_string = state_ == State::string_escape;
  if (in_string && c == '\\') {  // ST
    out += "\x1b\\";
    state_ = State::ground;
    return;
  }
  // A string left by another escape is dropped, as libvterm drops it.
  if (in_string) out += static_cast<char>(kCan);
  const bool first = in_string || escape_held_;
  if (first && (c == 'X' || c == '^' || c == '_')) {  // SOS, PM, APC
    escape_held_ = false;
    state_ = State::ignored;
    return;
  }
  if (first) out += static_cast<char>(kEsc);
  escape_held_ = false;
  state_ = State::escape;
  out += static_cast<char>(c);
  if (c == '[') {  // CSI
    state_ = State::csi_leader;
    start_sequence();
  } else if (c == 'P' || c == ']') {  // DCS, OSC
    state_ = State::string;
  } else if (!is_intermediate(c) && c < 0x7F) {
    state_ = State::ground;
  }
  // libvterm passes over other bytes after ESC and waits on.
}

void VtInputGuard::csi_byte(std::uint8_t c, std::string& out) {
  if (state_ == State::csi_leader) {
    if (c >= 0x3C && c <= 0x3F) {  // private leader: < = > ?
      out += static_cast<char>(c);
      return;
    }
    state_ = State::csi_parameters;
  }
  if (state_ == State::csi_parameters) {
    if (c >= '0' && c <= '9') {
      if (separators_ >= kMaxParameters || capped_) return;
      if (value_ == 0 && c == '0') {  // leading zeros change nothing; a few are kept
        if (zeros_++ < kMaxZeros) out += static_cast<char>(c);
        return;
      }
      if (value_ * 10 + (c - '0') > kMaxParameter) {
        capped_ = true;
        return;
      }
      value_ = value_ * 10 + (c - '0');
      out += static_cast<char>(c);
      return;
    }
    if (c == ';' || c == ':') {
      end_parameter();
      if (separators_ < kMaxParameters - 1) out += static_cast<char>(c);
      separators_ = std::min(separators_ + 1, kMaxParameters);
      return;
    }
    end_parameter();
    state_ = State::csi_intermediates;
  }
  out += static_cast<char>(c);
  // The final byte, or one that ends the sequence unfinished (libvterm drops it).
  if (!is_intermediate(c)) state_ = State::ground;
}

void VtInputGuard::start_sequence() {
  separators_ = 0;
  end_parameter();
}

void VtInputGuard::end_parameter() {
  value_ = 0;
  zeros_ = 0;
  capped_ = false;
}

void VtInputGuard::flush(VTerm* vt) {
  if (!escape_held_) return;
  escape_held_ = false;
  vterm_input_write(vt, "\x1b", 1);
}

void VtInputGuard::ground_byte(std::uint8_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
    marks_ = 0;
    return;
  }
  if (utf8_) {
    utf8_byte(c, out);
    return;
  }
  switch (c) {
    case kC1Csi:
      out += "\x1b[";
      state_ = State::csi_leader;
      start_sequence();
      return;
    case kC1Dcs:
      out += "\x1bP";
      state_ = State::string;
      return;
    case kC1Osc:
      out += "\x1b]";
      state_ = State::string;
      return;
    case kC1Sos:
    case kC1Pm:
    case kC1Apc:
      state_ = State::ignored;
      return;
    default:
      out += static_cast<char>(c);
      return;
  }
}

void VtInputGuard::utf8_byte(std::uint8_t c, std::string& out) {
  if (sequence_length_ > 0) {
    if (sequence_length_ == 1 && !second_byte_fits(static_cast<std::uint8_t>(sequence_[0]), c)) {
      flush_sequence(out);
      replacement(out);
      return;
    }
    sequence_[sequence_length_++] = static_cast<char>(c);
    if (sequence_length_ < sequence_needed_) return;
    const int length = sequence_length_;
    sequence_length_ = 0;
    code_point(decode(sequence_, length),
               std::string_view(sequence_, static_cast<std::size_t>(length)), out);
    return;
  }
  sequence_needed_ = sequence_bytes(c);
  if (sequence_needed_ == 0) {
    replacement(out);
    return;
  }
  sequence_[0] = static_cast<char>(c);
  sequence_length_ = 1;
}

void VtInputGuard::flush_sequence(std::string& out) {
  sequence_length_ = 0;
  replacement(out);
}

void VtInputGuard::replacement(std::string& out) {
  out += "\xEF\xBF\xBD";  // U+FFFD
  marks_ = 0;
}

void VtInputGuard::code_point(char32_t c, std::string_view encoded, std::string& out) {
  // C1 controls sent as UTF-8: a UTF-8 terminal passes over them.
  if (c >= 0x80 && c < 0xA0) return;
  if (c >= kFirstMark && joins_previous(c, encoded)) {
    if (marks_ >= kMaxMarks) return;
    ++marks_;
  } else {
    marks_ = 0;
  }
  out += encoded;
}

// libvterm's table of combining marks is its own: the probe, a terminal of
// one line, is shown "a" and the code point and tells whether they made one
// glyph.
bool VtInputGuard::joins_previous(char32_t c, std::string_view encoded) {
  if (!probe_) {
    probe_ = vterm_new(1, 8);
    vterm_set_utf8(probe_, 1);
    VTermState* state = vterm_obtain_state(probe_);
    static const VTermStateCallbacks callbacks = {.putglyph = &on_probe_glyph};
    vterm_state_set_callbacks(state, &callbacks, &probe_joined_);
    vterm_state_reset(state, 1);
    asked_.assign(kCodePoints / 64, 0);
    joining_.assign(kCodePoints / 64, 0);
  }
  const std::size_t word = c / 64;
  const std::uint64_t bit = std::uint64_t{1} << (c % 64);
  if (!(asked_[word] & bit)) {
    asked_[word] |= bit;
    std::string text = "\ra";
    text += encoded;
    probe_joined_ = false;
    vterm_input_write(probe_, text.data(), text.size());
    if (probe_joined_) joining_[word] |= bit;
  }
  return joining_[word] & bit;
}

}  // namespace pcterm
