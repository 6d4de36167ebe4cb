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
constexpr std::size_t kMaxSetting = 2;  // the longest name of a setting libvterm answers for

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

void VtInputGuard::write(VTerm* vt, std::string_view bytes, RepeatCheck may_repeat,
                         const void* user) {
  pending_.clear();
  repeats_.clear();
  filter(bytes, pending_);
  std::size_t next = 0;  // the next repeat's place
  for (std::size_t at = 0; at < pending_.size();) {
    std::size_t end = std::min(pending_.size(), at + kMaxWrite);
    if (next < repeats_.size() && repeats_[next].offset < end) {
      end = repeats_[next].offset;
    } else {
      // A UTF-8 sequence goes in one write.
      for (std::size_t cut = end; end < pending_.size() && cut > end - 4; --cut) {
        if (!is_continuation(static_cast<std::uint8_t>(pending_[cut]))) {
          end = cut;
          break;
        }
      }
    }
    if (end > at) vterm_input_write(vt, pending_.data() + at, end - at);
    at = end;
    if (next < repeats_.size() && repeats_[next].offset == at) {
      // libvterm repeats a glyph of no width for ever: the sequence is
      // cancelled instead, as it is after DECALN (whose glyphs it does not count).
      const bool repeat = !repeats_[next].after_alignment && (!may_repeat || may_repeat(user));
      vterm_input_write(vt, repeat ? "b" : "\x18", 1);
      ++at;
      ++next;
    }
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
      case State::query:
        state_ = State::query_escape;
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
  if (c == kBel && state_ == State::query) {
    finish_query(out, "\a");
    return;
  }
  if (c < 0x20) {
    // Done at once inside a sequence too; libvterm would ring a bell after
    // ESC in a string without ending the string, which cannot be had here.
    const bool after_escape = state_ == State::string_escape || state_ == State::query_escape;
    if (!ignoring && !(c == kBel && after_escape)) out += static_cast<char>(c);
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
    case State::query:
      query_byte(c, out);
      return;
    case State::query_escape:
      if (c == '\\') {  // ST
        finish_query(out, "\x1b\\");
        return;
      }
      // Any other escape drops the request (libvterm has not seen it).
      state_ = State::escape;
      escape_held_ = true;
      escape_byte(c, out);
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
  if (c == 'P') {  // DCS, whatever intermediates came before it
    if (!first) out += static_cast<char>(kCan);
    escape_held_ = false;
    state_ = State::query;
    query_.clear();
    return;
  }
  if (first) {
    out += static_cast<char>(kEsc);
    escape_intermediates_.clear();
  }
  escape_held_ = false;
  state_ = State::escape;
  out += static_cast<char>(c);
  if (is_intermediate(c) && escape_intermediates_.size() < 2)
    escape_intermediates_ += static_cast<char>(c);
  if (c == '8' && escape_intermediates_ == "#") aligned_ = true;  // DECALN
  if (c == '[') {                                                 // CSI
    state_ = State::csi_leader;
    start_sequence();
  } else if (c == ']') {  // OSC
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
      plain_ = false;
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
  if (is_intermediate(c)) {
    plain_ = false;
    out += static_cast<char>(c);
    return;
  }
  if (c == 'b' && plain_) repeats_.push_back({out.size(), aligned_});  // REP
  out += static_cast<char>(c);
  // The final byte, or one that ends the sequence unfinished (libvterm drops it).
  state_ = State::ground;
}

void VtInputGuard::start_sequence() {
  separators_ = 0;
  plain_ = true;
  end_parameter();
}

// A DCS is held until it shows whether it is "$q" and a setting.
void VtInputGuard::query_byte(std::uint8_t c, std::string& out) {
  if (!utf8_ && c == kC1St) {
    finish_query(out, "\x9c");
    return;
  }
  query_ += static_cast<char>(c);
  const std::string_view request = "$q";
  if (query_.size() <= request.size() && !request.starts_with(query_)) {
    out += "\x1bP" + query_;  // not a request: handed on as it comes
    state_ = State::string;
  } else if (query_.size() > request.size() + kMaxSetting) {
    state_ = State::ignored;  // longer than any setting
  }
}

void VtInputGuard::finish_query(std::string& out, std::string_view terminator) {
  static constexpr std::string_view kAnswered[] = {"$qm", "$qr", "$qs", "$q q", "$q\"q"};
  state_ = State::ground;
  for (std::string_view known : kAnswered) {
    if (query_ != known) continue;
    out += "\x1bP" + query_;
    out += terminator;
    return;
  }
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
    aligned_ = false;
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
      state_ = State::query;
      query_.clear();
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
  aligned_ = false;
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
  aligned_ = false;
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
