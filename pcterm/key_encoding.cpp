/*
 * Turns a PC key word, scan code in the high byte and character in the low one, into terminal
 * input. send_key settles the special words first, then looks up words without a character in two
 * tables built at compile time, then tries the keypad, BACKSPACE and ENTER, and last sends the
 * character itself. Named keys go through t.key, so that the terminal's modes shape their bytes;
 * ready bytes go through t.send. No state is kept between calls.
 */
#include "pcterm/key_encoding.h"

#include <array>
#include <optional>
#include <string_view>

#include "pcterm/cp437.h"

namespace pcterm {

namespace {

constexpr std::uint8_t kBackspaceScan = 0x0E;
constexpr std::uint8_t kEnterScan = 0x1C;
// Also stands in the scan code's place in the words of the keypad's ENTER and slash, as kKeypad
// has them.
constexpr std::uint8_t kEnhancedPrefix = 0xE0;  // the character of the grey keys' words
constexpr std::uint16_t kDummyKey = 0xFF00;

struct ScanKey {
  std::uint8_t scan;
  VTermKey key;
  VTermModifier modifiers;
};

// Extended keys (character 0) by scan code.
constexpr auto kExtendedKeys = [] {
  // Room for 111 entries, of which 79 are filled: 30 for navigation, 48 for function keys and
  // SHIFT-TAB. The rest stay zero, so a search must stop at n.
  std::array<ScanKey, 2 * 30 + 20 * 2 + 10 + 1> t{};
  std::size_t n = 0;
  // Navigation alone, with CTRL and with ALT (the last two from enhanced keyboards).
  constexpr VTermKey kNavigation[10] = {
      VTERM_KEY_HOME, VTERM_KEY_UP,   VTERM_KEY_PAGEUP,   VTERM_KEY_LEFT, VTERM_KEY_RIGHT,
      VTERM_KEY_END,  VTERM_KEY_DOWN, VTERM_KEY_PAGEDOWN, VTERM_KEY_INS,  VTERM_KEY_DEL};
  constexpr std::uint8_t kPlain[10] = {0x47, 0x48, 0x49, 0x4B, 0x4D, 0x4F, 0x50, 0x51, 0x52, 0x53};
  constexpr std::uint8_t kCtrl[10] = {0x77, 0x8D, 0x84, 0x73, 0x74, 0x75, 0x91, 0x76, 0x92, 0x93};
  constexpr std::uint8_t kAlt[10] = {0x97, 0x98, 0x99, 0x9B, 0x9D, 0x9F, 0xA0, 0xA1, 0xA2, 0xA3};
  // The four arrays run in the same order, so one index is one key: index 1 is UP, with 48h alone,
  // 8Dh with CTRL and 98h with ALT.
  for (int i = 0; i < 10; ++i) {
    t[n++] = {kPlain[i], kNavigation[i], VTERM_MOD_NONE};
    t[n++] = {kCtrl[i], kNavigation[i], VTERM_MOD_CTRL};
    t[n++] = {kAlt[i], kNavigation[i], VTERM_MOD_ALT};
  }
  // F1-F10 alone, with SHIFT, CTRL and ALT; F11 and F12 likewise.
  constexpr VTermModifier kModifiers[4] = {VTERM_MOD_NONE, VTERM_MOD_SHIFT, VTERM_MOD_CTRL,
                                           VTERM_MOD_ALT};
  for (int m = 0; m < 4; ++m) {
    // F1-F10 take ten codes in a row for each modifier: F1 is 3Bh alone, 54h with SHIFT (3Ah + 1 +
    // 19h), 5Eh with CTRL and 68h with ALT.
    for (int f = 1; f <= 10; ++f)
      t[n++] = {static_cast<std::uint8_t>(0x3A + f + (m == 0 ? 0 : 0x19 + 10 * (m - 1))),
                static_cast<VTermKey>(VTERM_KEY_FUNCTION(f)), kModifiers[m]};
    // F11 and F12 came with codes of their own, two for each modifier: 85h and 86h alone, up to
    // 8Bh and 8Ch with ALT.
    for (int f = 11; f <= 12; ++f)
      t[n++] = {static_cast<std::uint8_t>(0x85 + 2 * m + f - 11),
                static_cast<VTermKey>(VTERM_KEY_FUNCTION(f)), kModifiers[m]};
  }
  t[n++] = {0x0F, VTERM_KEY_TAB, VTERM_MOD_SHIFT};
  return std::pair{t, n};
}();

// ALT and a character key: the scan codes of the PC's ALT words and the
// character each stands for.
struct AltKey {
  std::uint8_t scan;
  char character;
};
constexpr auto kAltKeys = [] {
  std::array<AltKey, 64> t{};
  std::size_t n = 0;
  auto row = [&](std::uint8_t first, std::string_view letters) {
    for (char c : letters) t[n++] = {first++, c};
  };
  // Each row counts up from its first scan code, so the order of the letters matters: q is 10h and
  // ] is 1Bh. A letter left out would shift all those after it.
  row(0x10, "qwertyuiop[]");
  row(0x1E, "asdfghjkl;'`");
  row(0x2B, "\\zxcvbnm,./");
  row(0x78, "1234567890-=");
  t[n++] = {0x01, '\x1b'};
  t[n++] = {kBackspaceScan, '\x7f'};
  t[n++] = {kEnterScan, '\r'};
  t[n++] = {0xA5, '\t'};
  return std::pair{t, n};
}();

// The keypad's keys with NUM LOCK on, and its signs, by scan code and character.
struct KeypadKey {
  std::uint8_t scan;
  std::uint8_t character;
  VTermKey key;
};
// Scan code and character must both match: 4838h is the keypad's 8, while 4800h, the same key
// without a character, is UP from the extended table.
constexpr KeypadKey kKeypad[] = {
    {0x47, '7', VTERM_KEY_KP_7},
    {0x48, '8', VTERM_KEY_KP_8},
    {0x49, '9', VTERM_KEY_KP_9},
    {0x4B, '4', VTERM_KEY_KP_4},
    {0x4C, '5', VTERM_KEY_KP_5},
    {0x4D, '6', VTERM_KEY_KP_6},
    {0x4F, '1', VTERM_KEY_KP_1},
    {0x50, '2', VTERM_KEY_KP_2},
    {0x51, '3', VTERM_KEY_KP_3},
    {0x52, '0', VTERM_KEY_KP_0},
    {0x53, '.', VTERM_KEY_KP_PERIOD},
    {0x37, '*', VTERM_KEY_KP_MULT},
    {0x4A, '-', VTERM_KEY_KP_MINUS},
    {0x4E, '+', VTERM_KEY_KP_PLUS},
    {kEnhancedPrefix, '\r', VTERM_KEY_KP_ENTER},
    {kEnhancedPrefix, '/', VTERM_KEY_KP_DIVIDE},
};

std::optional<ScanKey> extended_key(std::uint8_t scan) {
  const auto& [table, size] = kExtendedKeys;
  for (std::size_t i = 0; i < size; ++i)
    if (table[i].scan == scan) return table[i];
  return std::nullopt;
}

// The codes here and those of kExtendedKeys do not overlap, so it makes no difference which table
// is searched first; a new entry should keep it so.
std::optional<char> alt_character(std::uint8_t scan) {
  const auto& [table, size] = kAltKeys;
  for (std::size_t i = 0; i < size; ++i)
    if (table[i].scan == scan) return table[i].character;
  return std::nullopt;
}

}  // namespace

KeyOutcome send_key(CellTerminal& t, std::uint16_t word) {
  const std::uint8_t scan = static_cast<std::uint8_t>(word >> 8);
  std::uint8_t character = static_cast<std::uint8_t>(word);
  // Has to come before the test for character 0, where this word would end as a dropped key.
  if (word == 0x0000) return KeyOutcome::ctrl_break;
  if (word == kDummyKey) return KeyOutcome::dropped;
  // Grey keys of an enhanced keyboard come with E0h for the character.
  if (character == kEnhancedPrefix && scan != 0 && extended_key(scan)) character = 0;

  // A grey UP, 48E0h, has become 4800h by now. E0h stays a character when the scan code is 0 or
  // not in the table, and is then sent as the code page 437 letter.
  if (character == 0) {
    if (scan == 0x03) {  // CTRL-2: NUL
      // The length is given because a string made from "\0" alone would end at the NUL and be
      // empty.
      t.send(std::string_view("\0", 1));
      return KeyOutcome::sent;
    }
    if (auto k = extended_key(scan)) {
      t.key(k->key, k->modifiers);
      return KeyOutcome::sent;
    }
    if (auto c = alt_character(scan)) {
      t.send(std::string{'\x1b', *c});
      return KeyOutcome::sent;
    }
    return KeyOutcome::dropped;
  }

  // Scan code 0 names no key, so such a word skips these tests and goes out as its character.
  if (scan != 0) {
    for (const KeypadKey& k : kKeypad) {
      if (k.scan == scan && k.character == character) {
        t.key(k.key);
        return KeyOutcome::sent;
      }
    }
    // The two codes change places: the PC's 08h goes out as 7Fh, and its 7Fh, from CTRL-BACKSPACE,
    // as 08h.
    if (scan == kBackspaceScan && (character == 0x08 || character == 0x7F)) {
      t.send(character == 0x08 ? "\x7f" : "\x08");
      return KeyOutcome::sent;
    }
    // Only the ENTER key itself goes to the encoder. A 0Dh with another scan code is sent below as
    // a plain byte.
    if (scan == kEnterScan && character == '\r') {
      t.key(VTERM_KEY_ENTER);
      return KeyOutcome::sent;
    }
  }
  if (character < 0x80) {
    t.send(std::string(1, static_cast<char>(character)));
  } else {
    // The byte is code page 437, not Latin-1: 82h is é and goes out as C3h A9h.
    t.send(utf8(cp437_to_unicode(character)));
  }
  return KeyOutcome::sent;
}

}  // namespace pcterm
