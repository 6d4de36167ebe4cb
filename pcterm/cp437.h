#pragma once
// Code page 437, the PC's character set, to Unicode and back. The table holds the
// glyphs the video adapter draws, so the control range 01h-1Fh and 7Fh map to
// their pictures (☺, ♥, ↑↓→←, ⌂) and 00h to a blank.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pcterm {

// The glyph the adapter draws for a character byte.
char32_t cp437_to_unicode(std::uint8_t byte);

// The character byte that draws this glyph; none when code page 437 has no such
// glyph. U+0020 gives 20h, never 00h. A few look-alikes are accepted as well
// (Greek β for ß, micro µ and Greek μ, Ω and the ohm sign).
std::optional<std::uint8_t> unicode_to_cp437(char32_t code_point);

// Appends the UTF-8 encoding of a code point (U+FFFD for one outside Unicode).
void append_utf8(std::string& out, char32_t code_point);
std::string utf8(char32_t code_point);

// Reads one UTF-8 sequence from the front of text. Returns the code point and the
// number of bytes used; a malformed or truncated sequence gives U+FFFD over one byte.
struct Utf8Char {
  char32_t code_point;
  std::size_t length;
};
Utf8Char decode_utf8(std::string_view text);

// Screen bytes as they look: every byte through the glyph table.
std::string cp437_to_utf8(std::string_view bytes);

// Text for the PC: ASCII (controls included) stays as it is, other characters
// become their code page 437 byte, and characters code page 437 lacks become
// `replacement`.
std::string utf8_to_cp437(std::string_view text, char replacement = '?');

}  // namespace pcterm
