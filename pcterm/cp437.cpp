/*
 * Translates between PC character bytes and Unicode, as single code points and as UTF-8 strings.
 * One byte-indexed glyph table is the source for both directions: the reverse table is built from
 * it and sorted while compiling, so a lookup is a binary search and nothing is set up at run time.
 * The string converters chain the smaller functions, one through the glyph table and the UTF-8
 * encoder, the other through the decoder and the reverse lookup. No call keeps state for the next.
 */
#include "pcterm/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace pcterm {

namespace {

// The position of an entry is its byte, so 'A' must stand at 41h; an entry added or dropped in the
// middle shifts all the later ones.
constexpr std::array<char32_t, 256> kGlyphs = {
    // 00h-1Fh: the pictures the adapter's character ROM holds for the controls.
    U' ',
    U'☺',
    U'☻',
    U'♥',
    U'♦',
    U'♣',
    U'♠',
    U'•',
    U'◘',
    U'○',
    U'◙',
    U'♂',
    U'♀',
    U'♪',
    U'♫',
    U'☼',
    U'►',
    U'◄',
    U'↕',
    U'‼',
    U'¶',
    U'§',
    U'▬',
    U'↨',
    U'↑',
    U'↓',
    U'→',
    U'←',
    U'∟',
    U'↔',
    U'▲',
    U'▼',
    // 20h-7Eh: ASCII; 7Fh the house.
    U' ',
    U'!',
    U'"',
    U'#',
    U'$',
    U'%',
    U'&',
    U'\'',
    U'(',
    U')',
    U'*',
    U'+',
    U',',
    U'-',
    U'.',
    U'/',
    U'0',
    U'1',
    U'2',
    U'3',
    U'4',
    U'5',
    U'6',
    U'7',
    U'8',
    U'9',
    U':',
    U';',
    U'<',
    U'=',
    U'>',
    U'?',
    U'@',
    U'A',
    U'B',
    U'C',
    U'D',
    U'E',
    U'F',
    U'G',
    U'H',
    U'I',
    U'J',
    U'K',
    U'L',
    U'M',
    U'N',
    U'O',
    U'P',
    U'Q',
    U'R',
    U'S',
    U'T',
    U'U',
    U'V',
    U'W',
    U'X',
    U'Y',
    U'Z',
    U'[',
    U'\\',
    U']',
    U'^',
    U'_',
    U'`',
    U'a',
    U'b',
    U'c',
    U'd',
    U'e',
    U'f',
    U'g',
    U'h',
    U'i',
    U'j',
    U'k',
    U'l',
    U'm',
    U'n',
    U'o',
    U'p',
    U'q',
    U'r',
    U's',
    U't',
    U'u',
    U'v',
    U'w',
    U'x',
    U'y',
    U'z',
    U'{',
    U'|',
    U'}',
    U'~',
    U'⌂',
    // 80h-AFh: accented letters, currency, punctuation.
    U'Ç',
    U'ü',
    U'é',
    U'â',
    U'ä',
    U'à',
    U'å',
    U'ç',
    U'ê',
    U'ë',
    U'è',
    U'ï',
    U'î',
    U'ì',
    U'Ä',
    U'Å',
    U'É',
    U'æ',
    U'Æ',
    U'ô',
    U'ö',
    U'ò',
    U'û',
    U'ù',
    U'ÿ',
    U'Ö',
    U'Ü',
    U'¢',
    U'£',
    U'¥',
    U'₧',
    U'ƒ',
    U'á',
    U'í',
    U'ó',
    U'ú',
    U'ñ',
    U'Ñ',
    U'ª',
    U'º',
    U'¿',
    U'⌐',
    U'¬',
    U'½',
    U'¼',
    U'¡',
    U'«',
    U'»',
    // B0h-DFh: shades, box drawing, blocks.
    U'░',
    U'▒',
    U'▓',
    U'│',
    U'┤',
    U'╡',
    U'╢',
    U'╖',
    U'╕',
    U'╣',
    U'║',
    U'╗',
    U'╝',
    U'╜',
    U'╛',
    U'┐',
    U'└',
    U'┴',
    U'┬',
    U'├',
    U'─',
    U'┼',
    U'╞',
    U'╟',
    U'╚',
    U'╔',
    U'╩',
    U'╦',
    U'╠',
    U'═',
    U'╬',
    U'╧',
    U'╨',
    U'╤',
    U'╥',
    U'╙',
    U'╘',
    U'╒',
    U'╓',
    U'╫',
    U'╪',
    U'┘',
    U'┌',
    U'█',
    U'▄',
    U'▌',
    U'▐',
    U'▀',
    // E0h-FFh: Greek and mathematics; FFh the non-breaking space.
    U'α',
    U'ß',
    U'Γ',
    U'π',
    U'Σ',
    U'σ',
    U'µ',
    U'τ',
    U'Φ',
    U'Θ',
    U'Ω',
    U'δ',
    U'∞',
    U'φ',
    U'ε',
    U'∩',
    U'≡',
    U'±',
    U'≥',
    U'≤',
    U'⌠',
    U'⌡',
    U'÷',
    U'≈',
    U'°',
    U'∙',
    U'·',
    U'√',
    U'ⁿ',
    U'²',
    U'■',
    U'\u00A0',
};

// Glyphs people type for the ones the PC draws.
constexpr std::array<std::pair<char32_t, std::uint8_t>, 6> kLookAlikes = {{
    {U'\u03B2', 0xE1},  // Greek beta for the sharp s
    {U'\u03BC', 0xE6},  // Greek mu for the micro sign
    {U'\u2126', 0xEA},  // ohm sign for omega
    {U'\u2211', 0xE4},  // n-ary sum for sigma
    {U'\u03D5', 0xED},  // phi symbol
    {U'\u2208', 0xEE},  // element of, for epsilon
}};

using ReverseEntry = std::pair<char32_t, std::uint8_t>;

// Sorted by code point. 00h is left out: it draws the same blank as 20h, and text
// that holds a space means 20h.
constexpr auto kReverse = [] {
  // 255 glyphs and 6 look-alikes make 261 entries, and the two loops must fill them exactly: a
  // slot left over would stay {0, 0} and sort to the front as a mapping for U+0000.
  std::array<ReverseEntry, 255 + kLookAlikes.size()> table{};
  std::size_t n = 0;
  // The counter is an int because a byte-wide one would wrap before reaching 256 and never end the
  // loop.
  for (int b = 1; b < 256; ++b) table[n++] = {kGlyphs[b], static_cast<std::uint8_t>(b)};
  for (const auto& alike : kLookAlikes) table[n++] = alike;
  std::sort(table.begin(), table.end());
  return table;
}();

// After the sort equal code points are neighbours, so comparing each entry with the one before it
// finds every duplicate. A look-alike that repeats a glyph of the main table therefore stops the
// build.
constexpr bool unique_code_points() {
  for (std::size_t i = 1; i < kReverse.size(); ++i)
    if (kReverse[i - 1].first == kReverse[i].first) return false;
  return true;
}
static_assert(unique_code_points(), "each glyph must name one character byte");

}  // namespace

char32_t cp437_to_unicode(std::uint8_t byte) { return kGlyphs[byte]; }

std::optional<std::uint8_t> unicode_to_cp437(char32_t code_point) {
  // Pairs compare by code point first, and byte 0 is below every byte stored, so the search lands
  // on the entry itself when there is one and on the next higher code point when not.
  auto it = std::lower_bound(kReverse.begin(), kReverse.end(), ReverseEntry{code_point, 0});
  if (it == kReverse.end() || it->first != code_point) return std::nullopt;
  return it->second;
}

void append_utf8(std::string& out, char32_t cp) {
  // Surrogates have no UTF-8 form either, so they too come out as U+FFFD, the bytes EF BF BD.
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  auto put = [&out](std::uint32_t v) { out.push_back(static_cast<char>(v)); };
  if (cp < 0x80) {
    put(cp);
  } else if (cp < 0x800) {
    put(0xC0 | (cp >> 6));
    put(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // For U+2500 the three bytes are E0|2 = E2, 80|14 = 94 and 80|00 = 80 (hex).
    put(0xE0 | (cp >> 12));
    put(0x80 | ((cp >> 6) & 0x3F));
    put(0x80 | (cp & 0x3F));
  } else {
    put(0xF0 | (cp >> 18));
    put(0x80 | ((cp >> 12) & 0x3F));
    put(0x80 | ((cp >> 6) & 0x3F));
    put(0x80 | (cp & 0x3F));
  }
}

std::string utf8(char32_t code_point) {
  std::string s;
  append_utf8(s, code_point);
  return s;
}

Utf8Char decode_utf8(std::string_view text) {
  constexpr Utf8Char bad{0xFFFD, 1};
  // Length 0 is returned for empty text alone; any other input uses at least one byte, which is
  // what lets a caller's loop end.
  if (text.empty()) return {0xFFFD, 0};
  auto byte = [&text](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  std::uint8_t lead = byte(0);
  if (lead < 0x80) return {lead, 1};
  std::size_t length;
  char32_t cp;
  // C0 and C1 could begin nothing but overlong forms, and F5 and up nothing below U+110000, so
  // they fall to the last branch with the stray continuation bytes.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
  } else {
    return bad;
  }
  // A sequence cut off by the end of the text counts as malformed, so a caller reading in pieces
  // has to hold back an unfinished tail itself.
  if (text.size() < length) return bad;
  for (std::size_t i = 1; i < length; ++i) {
    // One byte is given up, not the whole sequence: in E2 94 41 the first two bytes each turn into
    // U+FFFD and the 'A' survives.
    if ((byte(i) & 0xC0) != 0x80) return bad;
    cp = (cp << 6) | (byte(i) & 0x3F);
  }
  // Overlong forms, surrogates and code points past U+10FFFF.
  constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
  // E0 80 80 gives 0, below the 800h minimum for three bytes; ED A0 80 gives D800h; F4 90 80 80
  // gives 110000h.
  if (cp < kMinimum[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return bad;
  return {cp, length};
}

std::string cp437_to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  // The cast comes first because a signed char would make bytes from 80h up negative indexes. A
  // line feed becomes its picture here, so line breaks do not survive.
  for (char c : bytes) append_utf8(out, kGlyphs[static_cast<std::uint8_t>(c)]);
  return out;
}

std::string utf8_to_cp437(std::string_view text, char replacement) {
  std::string out;
  // Each pass takes at least one byte and adds exactly one, so the result never outgrows this.
  out.reserve(text.size());
  while (!text.empty()) {
    Utf8Char c = decode_utf8(text);
    text.remove_prefix(c.length);
    // ASCII bypasses the lookup because the reverse table has no control codes: a line feed would
    // come out as the replacement. The picture for 0Ah also gives 0Ah, so the two cannot be told
    // apart afterwards.
    if (c.code_point < 0x80) {
      out.push_back(static_cast<char>(c.code_point));
    } else if (auto b = unicode_to_cp437(c.code_point)) {
      out.push_back(static_cast<char>(*b));
    } else {
      out.push_back(replacement);
    }
  }
  return out;
}

}  // namespace pcterm
