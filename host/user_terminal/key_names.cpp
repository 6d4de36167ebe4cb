/*
 * Answers lookups between key names, characters and BIOS key words by scanning one constant table
 * from the top. There is no other state, so the calls need no order, and the pointers handed out
 * refer to the table itself and stay valid for the whole run. The first match wins, so the order
 * of the rows decides which key a shared character or word belongs to. A word of 0 in a row marks
 * a combination that gives nothing.
 */
#include "host/user_terminal/key_names.h"

#include <array>
#include <cstdio>

namespace host {

namespace {

// Both parts must fit in a byte, since a character above FFh would spill into the scan code.
constexpr KeyWord word(int scan, int character) {
  return static_cast<KeyWord>(scan << 8 | character);
}

// All four words follow from name[0], which must be a capital letter: lower case lies 20h above
// it, the control code 40h below, and ALT gives the bare scan code. "A" with 1Eh becomes 1E61h,
// 1E41h, 1E01h and 1E00h.
constexpr PcKey letter(std::string_view name, int scan) {
  int upper = name[0];
  return {name, word(scan, upper + 0x20), word(scan, upper), word(scan, upper - 0x40),
          word(scan, 0)};
}

// n runs from 1 to 10. Each modifier has its own run of ten scan codes with character 0: F1 gives
// 3B00h, 5400h, 5E00h and 6800h, F10 gives 4400h, 5D00h, 6700h and 7100h.
constexpr PcKey function_key(std::string_view name, int n) {
  return {name, word(0x3A + n, 0), word(0x53 + n, 0), word(0x5D + n, 0), word(0x67 + n, 0)};
}

// Main keyboard first, so that a character finds the key that types it there
// rather than on the keypad; the navigation keys before the keypad digits that
// share their scan codes, so that names come out as "CTRL-RIGHT", not "CTRL-KP6".
constexpr std::array kKeys = {
    PcKey{"ESC", 0x011B, 0x011B, 0x011B, 0},
    PcKey{"1", 0x0231, 0x0221, 0, 0x7800},
    PcKey{"2", 0x0332, 0x0340, 0x0300, 0x7900},
    PcKey{"3", 0x0433, 0x0423, 0, 0x7A00},
    PcKey{"4", 0x0534, 0x0524, 0, 0x7B00},
    PcKey{"5", 0x0635, 0x0625, 0, 0x7C00},
    PcKey{"6", 0x0736, 0x075E, 0x071E, 0x7D00},
    PcKey{"7", 0x0837, 0x0826, 0, 0x7E00},
    PcKey{"8", 0x0938, 0x092A, 0, 0x7F00},
    PcKey{"9", 0x0A39, 0x0A28, 0, 0x8000},
    PcKey{"0", 0x0B30, 0x0B29, 0, 0x8100},
    PcKey{"-", 0x0C2D, 0x0C5F, 0x0C1F, 0x8200},
    PcKey{"=", 0x0D3D, 0x0D2B, 0, 0x8300},
    PcKey{"BACKSPACE", 0x0E08, 0x0E08, 0x0E7F, 0},
    PcKey{"TAB", 0x0F09, 0x0F00, 0, 0},
    letter("Q", 0x10),
    letter("W", 0x11),
    letter("E", 0x12),
    letter("R", 0x13),
    letter("T", 0x14),
    letter("Y", 0x15),
    letter("U", 0x16),
    letter("I", 0x17),
    letter("O", 0x18),
    letter("P", 0x19),
    PcKey{"[", 0x1A5B, 0x1A7B, 0x1A1B, 0},
    PcKey{"]", 0x1B5D, 0x1B7D, 0x1B1D, 0},
    PcKey{"ENTER", 0x1C0D, 0x1C0D, 0x1C0A, 0},
    letter("A", 0x1E),
    letter("S", 0x1F),
    letter("D", 0x20),
    letter("F", 0x21),
    letter("G", 0x22),
    letter("H", 0x23),
    letter("J", 0x24),
    letter("K", 0x25),
    letter("L", 0x26),
    PcKey{";", 0x273B, 0x273A, 0, 0},
    PcKey{"'", 0x2827, 0x2822, 0, 0},
    PcKey{"`", 0x2960, 0x297E, 0, 0},
    PcKey{"\\", 0x2B5C, 0x2B7C, 0x2B1C, 0},
    letter("Z", 0x2C),
    letter("X", 0x2D),
    letter("C", 0x2E),
    letter("V", 0x2F),
    letter("B", 0x30),
    letter("N", 0x31),
    letter("M", 0x32),
    PcKey{",", 0x332C, 0x333C, 0, 0},
    PcKey{".", 0x342E, 0x343E, 0, 0},
    PcKey{"/", 0x352F, 0x353F, 0, 0},
    PcKey{"SPACE", 0x3920, 0x3920, 0x3920, 0x3920},
    function_key("F1", 1),
    function_key("F2", 2),
    function_key("F3", 3),
    function_key("F4", 4),
    function_key("F5", 5),
    function_key("F6", 6),
    function_key("F7", 7),
    function_key("F8", 8),
    function_key("F9", 9),
    function_key("F10", 10),
    // SHIFT-KP* is print screen and gives no word; CTRL-KP* is CTRL-PRTSC.
    PcKey{"KP*", 0x372A, 0, 0x7200, 0},
    PcKey{"KP-", 0x4A2D, 0x4A2D, 0, 0},
    PcKey{"KP+", 0x4E2B, 0x4E2B, 0, 0},
    PcKey{"HOME", 0x4700, 0x4737, 0x7700, 0},
    PcKey{"UP", 0x4800, 0x4838, 0, 0},
    PcKey{"PGUP", 0x4900, 0x4939, 0x8400, 0},
    PcKey{"LEFT", 0x4B00, 0x4B34, 0x7300, 0},
    PcKey{"RIGHT", 0x4D00, 0x4D36, 0x7400, 0},
    PcKey{"END", 0x4F00, 0x4F31, 0x7500, 0},
    PcKey{"DOWN", 0x5000, 0x5032, 0, 0},
    PcKey{"PGDN", 0x5100, 0x5133, 0x7600, 0},
    PcKey{"INS", 0x5200, 0x5230, 0, 0},
    PcKey{"DEL", 0x5300, 0x532E, 0, 0},
    PcKey{"KP7", 0x4737, 0x4700, 0x7700, 0},
    PcKey{"KP8", 0x4838, 0x4800, 0, 0},
    PcKey{"KP9", 0x4939, 0x4900, 0x8400, 0},
    PcKey{"KP4", 0x4B34, 0x4B00, 0x7300, 0},
    PcKey{"KP5", 0x4C35, 0, 0, 0},
    PcKey{"KP6", 0x4D36, 0x4D00, 0x7400, 0},
    PcKey{"KP1", 0x4F31, 0x4F00, 0x7500, 0},
    PcKey{"KP2", 0x5032, 0x5000, 0, 0},
    PcKey{"KP3", 0x5133, 0x5100, 0x7600, 0},
    PcKey{"KP0", 0x5230, 0x5200, 0, 0},
    PcKey{"KP.", 0x532E, 0x5300, 0, 0},
};

constexpr std::array<std::pair<std::string_view, Modifier>, 3> kModifierPrefixes = {{
    {"SHIFT-", Modifier::shift},
    {"CTRL-", Modifier::ctrl},
    {"ALT-", Modifier::alt},
}};

// Changes ASCII letters only; other bytes pass through whatever the locale.
std::string upper_case(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
  return out;
}

std::uint8_t character_of(KeyWord w) { return static_cast<std::uint8_t>(w & 0xFF); }

// Space is left out so that key_name() says "SPACE" rather than returning a blank.
bool printable(std::uint8_t c) { return c > 0x20 && c < 0x7F; }

}  // namespace

KeyWord PcKey::with(Modifier m) const {
  switch (m) {
    case Modifier::none:
      return plain;
    case Modifier::shift:
      return shift;
    case Modifier::ctrl:
      return ctrl;
    case Modifier::alt:
      return alt;
  }
  return 0;
}

std::span<const PcKey> pc_keys() { return kKeys; }

const PcKey* find_pc_key(std::string_view name) {
  for (const PcKey& k : kKeys)
    if (k.name == name) return &k;
  return nullptr;
}

const PcKey* pc_key_typing(char c) {
  auto ch = static_cast<std::uint8_t>(c);
  // Keys without a character have 0 in the low byte, so a search for 0 would stop at SHIFT-TAB
  // (0F00h) and return TAB.
  if (ch == 0) return nullptr;
  for (const PcKey& k : kKeys)
    if (character_of(k.plain) == ch || character_of(k.shift) == ch) return &k;
  return nullptr;
}

std::optional<KeyWord> key_word_from_name(std::string_view name) {
  // Must come before the upper-casing, since "a" and "A" are different words.
  if (name.size() == 1) return key_word_from_char(static_cast<std::uint8_t>(name[0]));
  std::string upper = upper_case(name);
  std::string_view rest = upper;
  Modifier modifier = Modifier::none;
  // Only one prefix is taken off: "CTRL-ALT-X" leaves "ALT-X", which is no key's name, so combined
  // modifiers give nullopt.
  for (const auto& [prefix, m] : kModifierPrefixes) {
    // "KP-" and "ALT--": a prefix needs a key name after it.
    if (rest.size() > prefix.size() && rest.starts_with(prefix)) {
      rest.remove_prefix(prefix.size());
      modifier = m;
      break;
    }
  }
  const PcKey* key = find_pc_key(rest);
  // After a prefix a key may also be named by its shifted character: no key is called "!", but "1"
  // types it, so "ALT-!" gives 7800h.
  if (!key && modifier != Modifier::none && rest.size() == 1) key = pc_key_typing(rest[0]);
  if (!key) return std::nullopt;
  KeyWord w = key->with(modifier);
  // The key exists but has no word with this modifier; 0 passed on would look like a real key
  // word.
  if (w == 0) return std::nullopt;
  return w;
}

// Searches the plain and shifted words of the whole table before any CTRL word, so a control code
// with a key of its own gets that key: 08h is BACKSPACE (0E08h), not CTRL-H (2308h). The others
// fall to the second pass, as 01h does to CTRL-A (1E01h).
KeyWord key_word_from_char(std::uint8_t c) {
  // The search below would find CTRL-ENTER (1C0Ah) instead. The pointer is used unchecked here and
  // in the next line, so the table must keep its rows "ENTER" and "2".
  if (c == '\n') return find_pc_key("ENTER")->plain;
  // Without this the first pass would return SHIFT-TAB (0F00h), whose low byte is 0 too.
  if (c == 0) return find_pc_key("2")->ctrl;
  if (c >= 0x80) return c;
  for (const PcKey& k : kKeys)
    for (KeyWord w : {k.plain, k.shift})
      if (w != 0 && character_of(w) == c) return w;
  for (const PcKey& k : kKeys)
    if (k.ctrl != 0 && character_of(k.ctrl) == c) return k.ctrl;
  return c;  // not reached: every byte below 80h is on some key of the table
}

std::string key_name(KeyWord w) {
  // 0 would match the empty slots of the table, so it goes straight to the hex form.
  if (w != 0) {
    // With the modifier as the outer loop, an unmodified key wins where rows share a word: 4700h
    // is "HOME" and not "SHIFT-KP7", 4737h is "KP7" and not "SHIFT-HOME".
    for (Modifier m : {Modifier::none, Modifier::shift, Modifier::ctrl, Modifier::alt})
      for (const PcKey& k : kKeys) {
        if (k.with(m) != w) continue;
        // A character names the main keyboard's key; "KP*" stays a key name.
        std::uint8_t c = character_of(w);
        // The character must lead back to the same word: 092Ah comes out as "*", but 372Ah does
        // not, because '*' maps to 092Ah.
        if (printable(c) && key_word_from_char(c) == w) return std::string(1, static_cast<char>(c));
        switch (m) {
          case Modifier::none:
            return std::string(k.name);
          case Modifier::shift:
            return "SHIFT-" + std::string(k.name);
          case Modifier::ctrl:
            return "CTRL-" + std::string(k.name);
          case Modifier::alt:
            return "ALT-" + std::string(k.name);
        }
      }
  }
  char hex[8];
  std::snprintf(hex, sizeof hex, "%04Xh", w);
  return hex;
}

}  // namespace host
