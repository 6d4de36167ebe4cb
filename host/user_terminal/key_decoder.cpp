/*
 * Turns the byte stream of a terminal into PC key words and desk commands. KeyDecoder is a state
 * machine: take() handles a byte by the current state, pending_ holds an unfinished escape
 * sequence or UTF-8 character, and whole sequences are looked up by resolve(). Decoded keys go
 * through emit(), which applies an armed prefix: the next key then becomes a command, a fallback
 * key or itself. Since a lone ESC looks like the start of a sequence, time decides: the caller
 * must call expire() once deadline() has come, or the held bytes wait until the next feed().
 */
#include "host/user_terminal/key_decoder.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <stdexcept>

#include "pcterm/cp437.h"

namespace host {

namespace {

using M = Modifier;

// Unmodified keys and the fixed modified forms; xterm's parameter forms
// (CSI 1;5C, CSI 5;5~, SS3 5P) are derived from these by resolve().
constexpr std::array kSequences = {
    // xterm, tmux and screen in normal cursor mode; all of them for SHIFT-TAB.
    TerminalSequence{"\x1b[A", "UP", M::none},
    TerminalSequence{"\x1b[B", "DOWN", M::none},
    TerminalSequence{"\x1b[C", "RIGHT", M::none},
    TerminalSequence{"\x1b[D", "LEFT", M::none},
    TerminalSequence{"\x1b[H", "HOME", M::none},
    TerminalSequence{"\x1b[F", "END", M::none},
    TerminalSequence{"\x1b[Z", "TAB", M::shift},
    // VT220 editing keys (tmux, screen, Linux console; 7~ and 8~ from rxvt).
    TerminalSequence{"\x1b[1~", "HOME", M::none},
    TerminalSequence{"\x1b[2~", "INS", M::none},
    TerminalSequence{"\x1b[3~", "DEL", M::none},
    TerminalSequence{"\x1b[4~", "END", M::none},
    TerminalSequence{"\x1b[5~", "PGUP", M::none},
    TerminalSequence{"\x1b[6~", "PGDN", M::none},
    TerminalSequence{"\x1b[7~", "HOME", M::none},
    TerminalSequence{"\x1b[8~", "END", M::none},
    // Function keys: VT220 numbers, Linux console F1-F5, SS3 F1-F4.
    TerminalSequence{"\x1b[11~", "F1", M::none},
    TerminalSequence{"\x1b[12~", "F2", M::none},
    TerminalSequence{"\x1b[13~", "F3", M::none},
    TerminalSequence{"\x1b[14~", "F4", M::none},
    TerminalSequence{"\x1b[15~", "F5", M::none},
    TerminalSequence{"\x1b[17~", "F6", M::none},
    TerminalSequence{"\x1b[18~", "F7", M::none},
    TerminalSequence{"\x1b[19~", "F8", M::none},
    TerminalSequence{"\x1b[20~", "F9", M::none},
    TerminalSequence{"\x1b[21~", "F10", M::none},
    TerminalSequence{"\x1b[[A", "F1", M::none},
    TerminalSequence{"\x1b[[B", "F2", M::none},
    TerminalSequence{"\x1b[[C", "F3", M::none},
    TerminalSequence{"\x1b[[D", "F4", M::none},
    TerminalSequence{"\x1b[[E", "F5", M::none},
    TerminalSequence{"\x1bOP", "F1", M::none},
    TerminalSequence{"\x1bOQ", "F2", M::none},
    TerminalSequence{"\x1bOR", "F3", M::none},
    TerminalSequence{"\x1bOS", "F4", M::none},
    // Application cursor mode.
    TerminalSequence{"\x1bOA", "UP", M::none},
    TerminalSequence{"\x1bOB", "DOWN", M::none},
    TerminalSequence{"\x1bOC", "RIGHT", M::none},
    TerminalSequence{"\x1bOD", "LEFT", M::none},
    TerminalSequence{"\x1bOH", "HOME", M::none},
    TerminalSequence{"\x1bOF", "END", M::none},
    // Application keypad mode. ESC O l is the VT keypad comma, which PuTTY sends
    // for the key in the PC's + position.
    TerminalSequence{"\x1bOk", "KP+", M::none},
    TerminalSequence{"\x1bOl", "KP+", M::none},
    TerminalSequence{"\x1bOm", "KP-", M::none},
    TerminalSequence{"\x1bOj", "KP*", M::none},
    TerminalSequence{"\x1bOo", "/", M::none},
    TerminalSequence{"\x1bOM", "ENTER", M::none},
    TerminalSequence{"\x1bOX", "=", M::none},
    TerminalSequence{"\x1bOn", "KP.", M::none},
    TerminalSequence{"\x1bOp", "KP0", M::none},
    TerminalSequence{"\x1bOq", "KP1", M::none},
    TerminalSequence{"\x1bOr", "KP2", M::none},
    TerminalSequence{"\x1bOs", "KP3", M::none},
    TerminalSequence{"\x1bOt", "KP4", M::none},
    TerminalSequence{"\x1bOu", "KP5", M::none},
    TerminalSequence{"\x1bOv", "KP6", M::none},
    TerminalSequence{"\x1bOw", "KP7", M::none},
    TerminalSequence{"\x1bOx", "KP8", M::none},
    TerminalSequence{"\x1bOy", "KP9", M::none},
    // rxvt: SHIFT and CTRL arrows, "$" SHIFT and "^" CTRL endings. CTRL with UP,
    // DOWN, INS and DEL is left out: the PC has no word for it.
    TerminalSequence{"\x1b[a", "UP", M::shift},
    TerminalSequence{"\x1b[b", "DOWN", M::shift},
    TerminalSequence{"\x1b[c", "RIGHT", M::shift},
    TerminalSequence{"\x1b[d", "LEFT", M::shift},
    TerminalSequence{"\x1bOc", "RIGHT", M::ctrl},
    TerminalSequence{"\x1bOd", "LEFT", M::ctrl},
    TerminalSequence{"\x1b[2$", "INS", M::shift},
    TerminalSequence{"\x1b[3$", "DEL", M::shift},
    TerminalSequence{"\x1b[5$", "PGUP", M::shift},
    TerminalSequence{"\x1b[6$", "PGDN", M::shift},
    TerminalSequence{"\x1b[7$", "HOME", M::shift},
    TerminalSequence{"\x1b[8$", "END", M::shift},
    TerminalSequence{"\x1b[5^", "PGUP", M::ctrl},
    TerminalSequence{"\x1b[6^", "PGDN", M::ctrl},
    TerminalSequence{"\x1b[7^", "HOME", M::ctrl},
    TerminalSequence{"\x1b[8^", "END", M::ctrl},
    TerminalSequence{"\x1b[11^", "F1", M::ctrl},
    TerminalSequence{"\x1b[12^", "F2", M::ctrl},
    TerminalSequence{"\x1b[13^", "F3", M::ctrl},
    TerminalSequence{"\x1b[14^", "F4", M::ctrl},
    TerminalSequence{"\x1b[15^", "F5", M::ctrl},
    TerminalSequence{"\x1b[17^", "F6", M::ctrl},
    TerminalSequence{"\x1b[18^", "F7", M::ctrl},
    TerminalSequence{"\x1b[19^", "F8", M::ctrl},
    TerminalSequence{"\x1b[20^", "F9", M::ctrl},
    TerminalSequence{"\x1b[21^", "F10", M::ctrl},
};

// Single bytes whose terminal meaning differs from the PC character they equal.
constexpr std::array<std::pair<std::uint8_t, std::string_view>, 3> kByteOverrides = {{
    {0x7F, "BACKSPACE"},
    {0x08, "CTRL-BACKSPACE"},
    {0x0A, "CTRL-J"},  // the PC's character table would make it ENTER
}};

// The two columns of a row are expanded side by side and must give equally many names. Letters
// stand here as capitals because emit() folds small letters before it looks here.
constexpr std::array kFallbacks = {
    Fallback{"A..Z", "ALT-A..ALT-Z"},
    Fallback{"0..9", "ALT-0..ALT-9"},
    Fallback{"-", "ALT--"},
    Fallback{"=", "ALT-="},
    Fallback{"+", "KP+"},
    Fallback{"_", "KP-"},
    Fallback{"*", "KP*"},
    Fallback{"F1..F10", "ALT-F1..ALT-F10"},
    Fallback{"LEFT", "CTRL-LEFT"},
    Fallback{"RIGHT", "CTRL-RIGHT"},
    Fallback{"HOME", "CTRL-HOME"},
    Fallback{"END", "CTRL-END"},
    Fallback{"PGUP", "CTRL-PGUP"},
    Fallback{"PGDN", "CTRL-PGDN"},
    Fallback{"BACKSPACE", "CTRL-BACKSPACE"},
    Fallback{"ENTER", "CTRL-ENTER"},
    Fallback{"TAB", "SHIFT-TAB"},
};

// These are matched before the fallbacks and by exact case: after the prefix "s" sends files,
// while "S" is no command and gives ALT-S. A new small letter here therefore takes away only the
// unshifted way to that ALT key.
constexpr std::array kPrefixCommands = {
    PrefixCommand{'q', DeskCommand::quit, "quit dwpc (asks first while a call is up)"},
    PrefixCommand{'s', DeskCommand::send,
                  "send files (ZMODEM, YMODEM, XMODEM, Kermit) on a COM line"},
    PrefixCommand{'r', DeskCommand::receive, "receive files into the drive folder"},
    PrefixCommand{'b', DeskCommand::send_break,
                  "a break on the COM line (the one with a carrier first)"},
    PrefixCommand{'c', DeskCommand::ctrl_break,
                  "CTRL-BREAK to the PC (INT 1Bh and the key word 0000h)"},
    PrefixCommand{'?', DeskCommand::help, "this list, over the PC's screen until a key"},
};

constexpr std::uint8_t kEsc = 0x1B;
// Counts the whole held sequence, with ESC and the byte after it.
constexpr std::size_t kLongestSequence = 16;

// A name the key table does not know is a mistake in the tables here, not in the input, hence an
// exception rather than an empty result.
KeyWord named(std::string_view name) {
  auto w = key_word_from_name(name);
  if (!w) throw std::logic_error("key table names an unknown key: " + std::string(name));
  return *w;
}

// The overrides must come first: 0x7F and 0x08 are what terminals send for the backspace key, and
// the plain character lookup would not tell them apart that way.
KeyWord terminal_byte(std::uint8_t b) {
  for (const auto& [byte, name] : kByteOverrides)
    if (byte == b) return named(name);
  return key_word_from_char(b);
}

// None for control bytes, DEL and bytes from 0x80 up, for a character no key types, and for a key
// whose ALT word is 0.
std::optional<KeyWord> alt_of(std::uint8_t c) {
  if (c < 0x20 || c > 0x7E) return std::nullopt;
  const PcKey* key = pc_key_typing(static_cast<char>(c));
  if (!key || key->alt == 0) return std::nullopt;
  return key->alt;
}

// xterm's modifier parameter: 1 + (1 SHIFT, 2 ALT, 4 CTRL, 8 META). The PC's
// BIOS lets ALT win over CTRL and CTRL over SHIFT.
Modifier from_parameter(std::string_view p) {
  // "5" leaves bits 4 and gives CTRL; "6" leaves 5, CTRL with SHIFT, and gives CTRL as well. An
  // empty text or "1" leaves no bits and gives none.
  int m = 0;
  for (char c : p) {
    // The bound is tested before the multiplication, so m never passes 2559 and a long run of
    // digits cannot overflow it.
    if (c < '0' || c > '9' || m > 255) return Modifier::none;
    m = m * 10 + (c - '0');
  }
  int bits = m - 1;
  if (bits <= 0) return Modifier::none;
  if (bits & (2 | 8)) return Modifier::alt;
  if (bits & 4) return Modifier::ctrl;
  return Modifier::shift;
}

const TerminalSequence* find_sequence(std::string_view bytes) {
  for (const TerminalSequence& s : kSequences)
    if (s.bytes == bytes) return &s;
  return nullptr;
}

// A complete CSI or SS3 sequence to its key; none for a sequence the PC has no
// key for.
std::optional<KeyWord> resolve(std::string_view seq) {
  // An exact match carries its own modifier. Only a sequence not in the table is taken apart as a
  // parameter form below.
  const TerminalSequence* entry = find_sequence(seq);
  Modifier modifier = entry ? entry->modifier : Modifier::none;
  if (!entry) {
    // Needs at least three bytes, which take_sequence() ensures: two to introduce the sequence and
    // one to end it. ESC [1;5C splits into first "1", parameter "5" and final byte C.
    char intro = seq[1];
    char final_byte = seq.back();
    std::string_view body = seq.substr(2, seq.size() - 3);
    std::string_view first = body;
    std::string_view parameter;
    if (auto semicolon = body.find(';'); semicolon != std::string_view::npos) {
      first = body.substr(0, semicolon);
      parameter = body.substr(semicolon + 1);
    } else if (intro == 'O') {
      first = {};
      parameter = body;  // SS3 5P: older xterm's CTRL-F1
    }
    // Without a modifier parameter there is nothing to derive, so the sequence is unknown.
    if (parameter.empty()) return std::nullopt;
    modifier = from_parameter(parameter);
    std::string base = "\x1b[";
    if (final_byte == '~') {
      // With "~" the number names the key and must stay: ESC [5;5~ is looked up as ESC [5~, PGUP,
      // and gets CTRL.
      base += first;
    } else if (!first.empty() && first != "1") {
      // With a letter the letter names the key, and the number before it may only be the filler 1.
      return std::nullopt;
    }
    base += final_byte;
    entry = find_sequence(base);
    // F1 to F4 stand in the table with ESC O, so ESC [1;5P finds nothing as ESC [P and is found as
    // ESC OP.
    if (!entry) entry = find_sequence("\x1bO" + std::string(1, final_byte));
    if (!entry) return std::nullopt;
  }
  const PcKey* key = find_pc_key(entry->key);
  if (!key) throw std::logic_error("sequence table names an unknown key");
  KeyWord w = key->with(modifier);
  // A word of 0 means the PC has no such combination; passing it on would type a key that does not
  // exist.
  if (w == 0) return std::nullopt;
  return w;
}

// "A..Z" and "F1..F10" to the names they stand for; a plain name to itself.
std::vector<std::string> expand(std::string_view spec) {
  auto dots = spec.find("..");
  if (dots == std::string_view::npos) return {std::string(spec)};
  std::string_view from = spec.substr(0, dots);
  std::string_view to = spec.substr(dots + 2);
  // The index where the digits at the end of a name begin, or its size when it has none: 1 for
  // "F10", 1 for "A".
  auto digits_at = [](std::string_view s) {
    std::size_t i = s.size();
    while (i > 0 && s[i - 1] >= '0' && s[i - 1] <= '9') --i;
    return i;
  };
  std::size_t fd = digits_at(from);
  std::size_t td = digits_at(to);
  std::vector<std::string> names;
  // Numbers are counted as numbers, since "F1..F10" ends in names of unequal length. "0..9" comes
  // here too, with nothing before the digits.
  if (fd < from.size() && td < to.size() && from.substr(0, fd) == to.substr(0, td)) {
    int first = std::stoi(std::string(from.substr(fd)));
    int last = std::stoi(std::string(to.substr(td)));
    for (int n = first; n <= last; ++n)
      names.push_back(std::string(from.substr(0, fd)) + std::to_string(n));
  } else if (!from.empty() && from.size() == to.size() &&
             from.substr(0, from.size() - 1) == to.substr(0, to.size() - 1)) {
    // Otherwise only the last character may differ: "ALT-A..ALT-Z" runs from A to Z behind "ALT-".
    for (char c = from.back(); c <= to.back(); ++c)
      names.push_back(std::string(from.substr(0, from.size() - 1)) + c);
  }
  // Ends of different shape leave the list empty, and so does a range that runs backwards.
  if (names.empty()) throw std::logic_error("bad key range: " + std::string(spec));
  return names;
}

// The length of the UTF-8 sequence a byte begins; 0 for a byte that begins none.
std::size_t utf8_sequence_length(std::uint8_t lead) {
  // 0xC0 and 0xC1 could only begin overlong forms, and 0xF5 and up would lie beyond U+10FFFF, so
  // they count as no lead byte.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Reads the character from the low byte of the key word; a word without a small letter there comes
// back unchanged.
KeyWord upper_case_letter(KeyWord w) {
  auto c = static_cast<std::uint8_t>(w);
  if (c >= 'a' && c <= 'z') return key_word_from_char(static_cast<std::uint8_t>(c - 0x20));
  return w;
}

}  // namespace

// The spans refer to constant tables that live as long as the program, so callers may keep them.
std::span<const TerminalSequence> terminal_sequences() { return kSequences; }
std::span<const Fallback> fallbacks() { return kFallbacks; }
std::span<const PrefixCommand> prefix_commands() { return kPrefixCommands; }

// Takes "ctrl-a", "C-a" and "^a" alike and gives 0x01 for each. Exactly one character must follow
// the lead, so "CTRL-AB" gives none.
std::optional<std::uint8_t> prefix_from_name(std::string_view name) {
  std::string upper;
  for (char c : name)
    upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  for (std::string_view lead : {"CTRL-", "C-", "^"}) {
    if (upper.size() != lead.size() + 1 || upper.compare(0, lead.size(), lead) != 0) continue;
    const char key = upper.back();
    // ESC cannot serve as the prefix because take() tests for it first, as the start of a
    // sequence. The range from @ to _ is the one whose low five bits give the control codes 0x00
    // to 0x1F.
    if (key < '@' || key > '_' || key == '[') return std::nullopt;  // CTRL-[ is ESC
    return static_cast<std::uint8_t>(key & 0x1F);
  }
  return std::nullopt;
}

std::string prefix_name(std::uint8_t byte) { return key_name(terminal_byte(byte)); }

// Expands the fallback table once into pairs of key words, so that "F1..F10" beside
// "ALT-F1..ALT-F10" maps F3 to ALT-F3. A bad row throws here, when the decoder is made, not at a
// key press.
KeyDecoder::KeyDecoder(KeyDecoderOptions options) : options_(options) {
  for (const Fallback& f : kFallbacks) {
    std::vector<std::string> after = expand(f.after);
    std::vector<std::string> gives = expand(f.gives);
    if (after.size() != gives.size()) throw std::logic_error("fallback ranges differ in length");
    for (std::size_t i = 0; i < after.size(); ++i)
      fallback_map_.emplace_back(named(after[i]), named(gives[i]));
  }
}

std::vector<KeyWord> KeyDecoder::feed(std::string_view bytes, pc::Nanos now) {
  // Held bytes whose time is up must be settled before the new ones are read; otherwise an ESC
  // typed long ago would join the next key as ALT.
  std::vector<KeyWord> out = expire(now);
  for (char c : bytes) {
    take(static_cast<std::uint8_t>(c), out);
    last_byte_ = now;
  }
  return out;
}

std::vector<KeyWord> KeyDecoder::feed_byte(std::uint8_t byte, pc::Nanos now) {
  return feed(std::string_view(reinterpret_cast<const char*>(&byte), 1), now);
}

// Counted from the last byte, not the first, so a sequence that arrives slowly stays together as
// long as no single gap reaches the timeout.
pc::Nanos KeyDecoder::deadline() const {
  return state_ == State::ground ? pc::kNever : last_byte_ + options_.escape_timeout;
}

std::vector<KeyWord> KeyDecoder::expire(pc::Nanos now) {
  std::vector<KeyWord> out;
  if (now >= deadline()) flush(out);
  return out;
}

// Gets called again from the other steps to read a byte afresh. They set the state to ground
// before that, or the byte would come back to the same step.
void KeyDecoder::take(std::uint8_t b, std::vector<KeyWord>& out) {
  switch (state_) {
    case State::escape:
      return take_escaped(b, out);
    case State::csi:
    case State::ss3:
      return take_sequence(b, out);
    case State::utf8:
      return take_utf8(b, out);
    case State::ground:
      break;
  }
  if (b == kEsc) {
    state_ = State::escape;
    pending_.assign(1, static_cast<char>(b));
  } else if (b >= 0x80) {
    std::size_t length = utf8_sequence_length(b);
    // In UTF-8 mode a lead byte begins a character. Any other high byte is a key with the eighth
    // bit set for ALT: 0xE1 without UTF-8 becomes 0x61, "a", and so ALT-A.
    if (options_.high_bit == HighBitInput::utf8 && length > 0) {
      state_ = State::utf8;
      utf8_length_ = length;
      pending_.assign(1, static_cast<char>(b));
    } else {
      meta(static_cast<std::uint8_t>(b & 0x7F), out);
    }
  } else if (options_.prefix && b == *options_.prefix && !prefix_armed_) {
    // Stays armed while a sequence is collected, so the prefix also works before an arrow or
    // function key. A sequence without a PC key does not use it up.
    prefix_armed_ = true;
  } else if (options_.prefix && b == *options_.prefix) {
    prefix_armed_ = false;  // the prefix twice gives the prefix key itself
    out.push_back(terminal_byte(b));
  } else {
    emit(terminal_byte(b), out);
  }
}

// "[" and "O" may introduce a sequence or be ALT with that key; the following bytes or the timeout
// decide. Any other byte settles the ESC at once.
void KeyDecoder::take_escaped(std::uint8_t b, std::vector<KeyWord>& out) {
  if (b == '[' || b == 'O') {
    state_ = b == '[' ? State::csi : State::ss3;
    pending_.push_back(static_cast<char>(b));
    return;
  }
  state_ = State::ground;
  pending_.clear();
  if (b == kEsc) {
    // Of two ESCs the first was a key of its own, and the second may begin a sequence, so it is
    // read anew.
    emit(named("ESC"), out);
    take(b, out);
  } else {
    alt_or_escape(b, out);
  }
}

// Collects up to the final byte, then resolves the whole. A sequence the PC has no key for is
// swallowed, so its bytes are not typed as characters.
void KeyDecoder::take_sequence(std::uint8_t b, std::vector<KeyWord>& out) {
  // The Linux console's F1-F5 are ESC [ [ and one letter.
  bool linux_function_key = pending_ == "\x1b[[";
  // "$" lies in the parameter range but ends rxvt's SHIFT forms such as ESC [2$, so it is moved
  // over to the final bytes.
  bool parameter = b >= 0x20 && b <= 0x3F && b != '$';
  bool final_byte = (b >= 0x40 && b <= 0x7E) || b == '$';
  if (state_ == State::csi && pending_.size() == 2 && b == '[') {
    // "[" would otherwise count as a final byte and end the Linux form ESC [[A one byte early.
    pending_.push_back(static_cast<char>(b));
  } else if (final_byte || (linux_function_key && b >= 0x20 && b <= 0x7E)) {
    pending_.push_back(static_cast<char>(b));
    std::string seq = std::move(pending_);
    pending_.clear();
    state_ = State::ground;
    if (auto w = resolve(seq)) emit(*w, out);
  } else if (parameter && pending_.size() < kLongestSequence) {
    pending_.push_back(static_cast<char>(b));
  } else if (parameter) {
    pending_.clear();  // runaway sequence: nothing a key sends
    state_ = State::ground;
  } else {
    // A control byte or ESC cuts the sequence short: what came was typed.
    flush(out);
    take(b, out);
  }
}

void KeyDecoder::take_utf8(std::uint8_t b, std::vector<KeyWord>& out) {
  // Each byte after the first must have the form 10xxxxxx. If not, the held bytes become ALT keys
  // and this one is read on its own.
  if ((b & 0xC0) != 0x80) {
    flush(out);
    take(b, out);
    return;
  }
  pending_.push_back(static_cast<char>(b));
  if (pending_.size() < utf8_length_) return;
  pcterm::Utf8Char c = pcterm::decode_utf8(pending_);
  if (c.length != pending_.size()) {
    flush(out);  // overlong or out of range: the bytes were meta keys after all
    return;
  }
  state_ = State::ground;
  pending_.clear();
  // C3 A9 is U+00E9 and gives the byte 0x82. A character outside code page 437 gives no key.
  if (auto byte = pcterm::unicode_to_cp437(c.code_point)) emit(*byte, out);
}

void KeyDecoder::flush(std::vector<KeyWord>& out) {
  // State and bytes are taken out before anything is replayed, because the replay goes through
  // take() and may itself begin a new sequence.
  State state = state_;
  std::string held = std::move(pending_);
  pending_.clear();
  state_ = State::ground;
  switch (state) {
    case State::ground:
      return;
    case State::escape:
      return emit(named("ESC"), out);
    case State::csi:
    case State::ss3:
      // held[1] exists in these states, as they are entered with ESC and "[" or "O" held. For ESC
      // [ 1 cut short this settles ESC and "[", and the loop types the "1".
      alt_or_escape(static_cast<std::uint8_t>(held[1]), out);
      for (std::size_t i = 2; i < held.size(); ++i) take(static_cast<std::uint8_t>(held[i]), out);
      return;
    case State::utf8:
      // The eighth bit is stripped from each held byte, which gives one ALT key per byte where the
      // PC has one.
      for (char c : held) meta(static_cast<std::uint8_t>(c & 0x7F), out);
      return;
  }
}

// When c has no ALT word, ESC and c come as two keys. c goes through take(), so the prefix byte or
// a UTF-8 lead right after ESC keeps its meaning.
void KeyDecoder::alt_or_escape(std::uint8_t c, std::vector<KeyWord>& out) {
  if (auto alt = alt_of(c)) return emit(*alt, out);
  emit(named("ESC"), out);
  take(c, out);
}

void KeyDecoder::meta(std::uint8_t c, std::vector<KeyWord>& out) {
  // An ALT the PC has no word for gives nothing, as the BIOS does.
  if (auto alt = alt_of(c)) emit(*alt, out);
}

// Commands are kept in commands_, apart from the keys in out, so a caller must collect both.
void KeyDecoder::emit(KeyWord w, std::vector<KeyWord>& out) {
  if (!prefix_armed_) {
    out.push_back(w);
    return;
  }
  // Cleared before the lookup, so the prefix holds for one key whether or not that key has an
  // entry.
  prefix_armed_ = false;
  for (const PrefixCommand& c : kPrefixCommands)
    if (w == key_word_from_char(static_cast<std::uint8_t>(c.after))) {
      commands_.push_back(c.command);
      return;
    }
  // Folded only after the commands have been compared: "x" then finds the entry of "X" and gives
  // ALT-X.
  KeyWord lookup = upper_case_letter(w);
  for (const auto& [after, gives] : fallback_map_)
    if (after == lookup) {
      out.push_back(gives);
      return;
    }
  if (w != named("ESC")) {
    // A key without an entry is passed on as typed, here with w and not the folded letter, so its
    // case is kept.
    out.push_back(w);
  } else {
    commands_.push_back(DeskCommand::cancel);  // ESC cancels the prefix, and a transfer
  }
}

std::string KeyDecoder::fallback_help() const {
  std::string text;
  if (options_.prefix) {
    std::string prefix = key_name(terminal_byte(*options_.prefix));
    text += "Keys a terminal may not send, and dwpc's own: press " + prefix + ", then\n";
    for (const Fallback& f : kFallbacks) {
      std::string after(f.after);
      // Pads to a column of 12 but never cuts a longer name.
      after.resize(std::max<std::size_t>(after.size(), 12), ' ');
      text += "  " + after + "for " + std::string(f.gives) + "\n";
    }
    for (const PrefixCommand& c : kPrefixCommands) {
      std::string after(1, c.after);
      after.resize(12, ' ');
      text += "  " + after + std::string(c.what) + "\n";
    }
    std::string twice = prefix;
    twice.resize(std::max<std::size_t>(twice.size(), 12), ' ');
    text += "  " + twice + "for " + prefix +
            " itself; ESC cancels (a running transfer too), other keys come as they are\n";
  }
  // Printed with or without a prefix, since the timeout rule holds in both cases.
  text += "ESC alone is ESC after " + std::to_string(options_.escape_timeout / pc::kMillisecond) +
          " ms; ESC followed by a key at once is ALT and that key.\n";
  return text;
}

}  // namespace host
