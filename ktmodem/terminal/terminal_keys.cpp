/*
 * Turns PC key words into the byte sequences of a VT52 or VT100 and hands them out one byte per
 * read. key_translation picks a key's text from two tables by terminal type and keypad modes;
 * term_read_key then finds that text in one constant character pool, returns its first byte and
 * keeps the position of the next in key_sequence. Until that position is back at 0, term_key_ready
 * reports a key and further reads take from the pool, not the keyboard. Under other terminal types
 * keys pass straight through.
 */
#include "ktmodem/terminal/terminal_keys.h"

#include <array>

namespace modem {

namespace {

// An empty `shifted` means the key has no shifted form: the alternate or the
// plain text applies.
struct KeyTexts {
  std::string_view shifted;
  std::string_view shifted_inserting;  // in insert mode, when it differs
  std::string_view alternate;
  std::string_view plain;
};

// A key whose text depends on the keypad modes. The key word has the scan code in its high byte
// and the character in its low byte, so 0x4E2B is scan code 4E with '+'.
struct ModalKey {
  std::uint16_t key;
  KeyTexts vt100;
  KeyTexts vt52;
};

// A key that sends the same text whatever the keypad modes are.
struct FixedKey {
  std::uint16_t key;
  std::string_view vt100;
  std::string_view vt52;
};

constexpr std::array<ModalKey, 14> kModalKeys = {{
    {0x5000, {"\033[B", {}, "\033Or", "2"}, {"\033B", {}, "\033?r", "2"}},               // down
    {0x4800, {"\033[A", {}, "\033Ox", "8"}, {"\033A", {}, "\033?x", "8"}},               // up
    {0x4B00, {"\033[D", {}, "\033Ot", "4"}, {"\033D", {}, "\033?t", "4"}},               // left
    {0x4D00, {"\033[C", {}, "\033Ov", "6"}, {"\033C", {}, "\033?v", "6"}},               // right
    {0x4700, {"\033[4h", "\033[4l", "\033Ow", "7"}, {"\033@", "\033O", "\033?w", "7"}},  // Home
    {0x4900, {"\033[P", {}, "\033Oy", "9"}, {"\033N", {}, "\033?y", "9"}},               // PgUp
    {0x4F00, {"\033[L", {}, "\033Oq", "1"}, {"\033L", {}, "\033?q", "1"}},               // End
    {0x5100, {"\033[M", {}, "\033Os", "3"}, {"\033M", {}, "\033?s", "3"}},               // PgDn
    {0x7700, {"\033[H", {}, "\033Ou", "5"}, {"\033H", {}, "\033?u", "5"}},  // Ctrl-Home
    {0x5200, {{}, {}, "\033Op", "0"}, {{}, {}, "\033?p", "0"}},             // Ins
    {0x5300, {{}, {}, "\033On", "."}, {{}, {}, "\033?n", "."}},             // Del
    {0x4E2B, {{}, {}, "\033Ol", ","}, {{}, {}, "\033?l", ","}},             // keypad +
    {0x4A2D, {{}, {}, "\033Om", "-"}, {{}, {}, "\033?m", "-"}},             // keypad -
    {0x372A, {{}, {}, "\033OM", "\r"}, {{}, {}, "\033?M", "\r"}},           // keypad *
}};

constexpr std::array<FixedKey, 16> kFixedKeys = {{
    {0x5032, "\033[B", "\033B"},  // keypad 2 with Num Lock
    {0x4838, "\033[A", "\033A"},  // keypad 8
    {0x4B34, "\033[D", "\033D"},  // keypad 4
    {0x4D36, "\033[C", "\033C"},  // keypad 6
    {0x7800, "\033OP", "\033P"},  // Alt-1
    {0x7900, "\033OQ", "\033Q"},
    {0x7A00, "\033OR", "\033R"},
    {0x7B00, "\033OS", "\033S"},
    {0x7C00, "\033OT", "\033T"},  // Alt-5
    {0x7D00, "\033OU", "\033U"},
    {0x7E00, "\033OV", "\033V"},
    {0x7F00, "\033OW", "\033W"},
    {0x8000, "\033OX", "\033X"},   // Alt-9
    {0x8100, "\033[~", "\033~"},   // Alt-0
    {0x8200, "\033[H", "\033H"},   // Alt--
    {0x8300, "\033[2J", "\033E"},  // Alt-=
}};

// Every text once, each ending in NUL, after a leading NUL: `key_sequence`
// holds a position here, 0 meaning nothing left.
constexpr std::size_t pool_size() {
  std::size_t n = 1;
  for (const ModalKey& k : kModalKeys) {
    for (const KeyTexts& t : {k.vt100, k.vt52}) {
      // The 4 counts one NUL for each text, empty ones included, because add writes a NUL for
      // those too.
      n += t.shifted.size() + t.shifted_inserting.size() + t.alternate.size() + t.plain.size() + 4;
    }
  }
  for (const FixedKey& k : kFixedKeys) n += k.vt100.size() + k.vt52.size() + 2;
  return n;
}

constexpr std::array<char, pool_size()> kPool = [] {
  std::array<char, pool_size()> pool{};
  std::size_t at = 1;
  auto add = [&](std::string_view text) {
    for (char c : text) pool[at++] = c;
    pool[at++] = '\0';
  };
  // Must visit the same texts as pool_size counts, or the pool's length no longer fits its
  // contents.
  for (const ModalKey& k : kModalKeys) {
    for (const KeyTexts& t : {k.vt100, k.vt52}) {
      add(t.shifted);
      add(t.shifted_inserting);
      add(t.alternate);
      add(t.plain);
    }
  }
  for (const FixedKey& k : kFixedKeys) {
    add(k.vt100);
    add(k.vt52);
  }
  return pool;
}();

// Position of a text's copy in the pool (with its NUL).
std::uint16_t pool_position(std::string_view text) {
  const std::string_view pool(kPool.data(), kPool.size());
  // The search starts at 1 because position 0 means nothing left. The first match may be another
  // key's equal text or the tail of a longer one; either serves, since the bytes up to the NUL are
  // the same.
  for (std::size_t at = 1; at + text.size() < pool.size(); ++at) {
    if (pool.compare(at, text.size(), text) == 0 && pool[at + text.size()] == '\0')
      return static_cast<std::uint16_t>(at);
  }
  return 0;
}

bool translating(std::uint16_t current_terminal) {
  return current_terminal == kTerminalVt52 || current_terminal == kTerminalVt100;
}

// The shifted form wins over the alternate keypad. Home on a VT100 with keypad_shifted gives ESC [
// 4 h, or ESC [ 4 l in insert mode; without it, ESC O w or "7". Ins has no shifted form, so
// keypad_shifted makes no difference to it.
std::string_view modal_text(const TerminalState& s, const KeyTexts& t) {
  if (s.keypad_shifted && !t.shifted.empty()) {
    return s.insert_mode && !t.shifted_inserting.empty() ? t.shifted_inserting : t.shifted;
  }
  return s.alternate_keypad ? t.alternate : t.plain;
}

}  // namespace

std::string_view key_translation(const TerminalState& s, std::uint16_t current_terminal,
                                 std::uint16_t key) {
  if (!translating(current_terminal)) return {};
  const bool vt100 = current_terminal == kTerminalVt100;
  for (const ModalKey& k : kModalKeys) {
    if (k.key == key) return modal_text(s, vt100 ? k.vt100 : k.vt52);
  }
  for (const FixedKey& k : kFixedKeys) {
    if (k.key == key) return vt100 ? k.vt100 : k.vt52;
  }
  return {};
}

bool term_key_ready(const TerminalState& s, std::uint16_t current_terminal, TerminalKeys& keys) {
  if (translating(current_terminal) && s.key_sequence != 0) return true;
  return keys.key_waiting();
}

std::uint16_t term_read_key(TerminalState& s, std::uint16_t current_terminal, TerminalKeys& keys) {
  if (!translating(current_terminal)) return keys.read_key();
  std::uint16_t at = s.key_sequence;
  // A position of 0, past the pool or on a NUL has no byte to give, so a new key is read. The
  // range test must come before the pool is indexed.
  if (at == 0 || at >= kPool.size() || kPool[at] == '\0') {
    const std::uint16_t key = keys.read_key();
    const std::string_view text = key_translation(s, current_terminal, key);
    if (text.empty()) return key;
    at = pool_position(text);
  }
  const auto c = static_cast<std::uint8_t>(kPool[at]);
  const std::uint16_t next = static_cast<std::uint16_t>(at + 1);
  // The pool ends in a NUL, so the position after a text byte is always inside it. Down on a VT100
  // with keypad_shifted gives ESC, '[' and 'B' on three reads; after 'B' comes the NUL, and
  // key_sequence returns to 0.
  s.key_sequence = kPool[next] != '\0' ? next : 0;
  return c;
}

}  // namespace modem
