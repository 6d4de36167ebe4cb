#pragma once
// The PC keyboard (83 keys, US layout) as the BIOS keyboard service reports it:
// key words with the scan code in the high byte and the character in the low
// byte, and the names tests and help texts use for them ("ALT-M", "F3",
// "CTRL-RIGHT", "ENTER", "KP+"). Standard library only, so that any layer can use it.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace host {

using KeyWord = std::uint16_t;

enum class Modifier { none, shift, ctrl, alt };

// One physical key and the word the BIOS gives for it alone and with SHIFT, CTRL
// or ALT held; 0 where the BIOS gives nothing. HOME, UP, ... are the keypad with
// NUM LOCK off, so SHIFT turns them into digits as on the PC; KP0-KP9 and KP.
// are the same keys with NUM LOCK on.
struct PcKey {
  std::string_view name;
  KeyWord plain;
  KeyWord shift;
  KeyWord ctrl;
  KeyWord alt;

  KeyWord with(Modifier m) const;
};

std::span<const PcKey> pc_keys();

// By its name as listed ("A", "-", "F10", "PGUP", "KP+"); upper case only.
const PcKey* find_pc_key(std::string_view name);

// The main-keyboard key whose unshifted or shifted character is c.
const PcKey* pc_key_typing(char c);

// A key name to its word. A single character names the key that types it
// ("a" 1E61h, "A" 1E41h, "!" 0221h); longer names are case-blind: a key's name,
// or "SHIFT-", "CTRL-" or "ALT-" before a key's name or character ("ALT-M",
// "CTRL-RIGHT", "ALT-=", "SHIFT-TAB"). None for unknown names and for
// combinations the PC does not give ("CTRL-UP").
std::optional<KeyWord> key_word_from_name(std::string_view name);

// The key that types a character. '\n' gives ENTER so that text types as lines;
// bytes 80h-FFh come with scan code 0, as ALT and the keypad digits enter them.
KeyWord key_word_from_char(std::uint8_t c);

// The name of a key word, for messages: a printable character as itself, else
// "ALT-M" style; words no key gives as four hex digits ("00E9h").
std::string key_name(KeyWord word);

}  // namespace host
