/*
 * Reduces a libvterm screen cell to the character and attribute byte of a PC text screen. pc_cell
 * takes the character through cp437_for, a chain of fallbacks that ends in '?', and the colours
 * and flags through a colour or a monochrome routine, both resting on cga_colour. Palette colours
 * are answered from a table filled at compile time; RGB colours are searched for when they come.
 * The tables are constant, so nothing carries over from one cell to the next.
 */
#include "pcterm/pc_cell.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "pcterm/cp437.h"

namespace pcterm {

namespace {

struct Rgb {
  int r, g, b;
};

// The CGA's colours in attribute order (brown is dark yellow with half green).
constexpr std::array<Rgb, 16> kCga = {{
    {0x00, 0x00, 0x00},
    {0x00, 0x00, 0xAA},
    {0x00, 0xAA, 0x00},
    {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00},
    {0xAA, 0x00, 0xAA},
    {0xAA, 0x55, 0x00},
    {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55},
    {0x55, 0x55, 0xFF},
    {0x55, 0xFF, 0x55},
    {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55},
    {0xFF, 0x55, 0xFF},
    {0xFF, 0xFF, 0x55},
    {0xFF, 0xFF, 0xFF},
}};

// ANSI colour order (black, red, green, yellow, blue, magenta, cyan, white) to the CGA's.
constexpr std::array<std::uint8_t, 8> kAnsiToCga = {0, 4, 2, 6, 1, 5, 3, 7};

// The smallest squared distance in RGB wins, and the strict comparison gives a tie to the lower
// index. Palette colour 208, (255, 135, 0), is 9725 away from both brown (6) and bright red (12),
// and becomes brown.
constexpr std::uint8_t nearest(Rgb c) {
  std::uint8_t best = 0;
  int best_distance = 1 << 30;
  for (int i = 0; i < 16; ++i) {
    const Rgb& p = kCga[static_cast<std::size_t>(i)];
    int d = (c.r - p.r) * (c.r - p.r) + (c.g - p.g) * (c.g - p.g) + (c.b - p.b) * (c.b - p.b);
    if (d < best_distance) {
      best_distance = d;
      best = static_cast<std::uint8_t>(i);
    }
  }
  return best;
}

// xterm's 256-colour palette beyond the first 16: a 6x6x6 cube, then 24 greys.
constexpr Rgb xterm_rgb(int index) {
  // The index must be 16 or more. The greys run from 8 at 232 to 238 at 255.
  if (index >= 232) {
    int v = 8 + 10 * (index - 232);
    return {v, v, v};
  }
  constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
  // The offset is a number of three base-6 digits, red first: 208 gives 192, digits 5, 2 and 0, so
  // (255, 135, 0).
  int i = index - 16;
  return {kLevels[i / 36], kLevels[(i / 6) % 6], kLevels[i % 6]};
}

// The first 16 are translated by number, not by distance: 1 (red) becomes 4, and 9 (bright red)
// becomes 4 | 8 = 12.
constexpr std::array<std::uint8_t, 256> make_indexed_table() {
  std::array<std::uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i)
    t[static_cast<std::size_t>(i)] =
        i < 8    ? kAnsiToCga[static_cast<std::size_t>(i)]
        : i < 16 ? static_cast<std::uint8_t>(kAnsiToCga[static_cast<std::size_t>(i - 8)] | 8)
                 : nearest(xterm_rgb(i));
  return t;
}

constexpr std::array<std::uint8_t, 256> kIndexed = make_indexed_table();

// U+00C0-U+017F: the letter each accented one is based on.
constexpr std::string_view kLatinBase =
    "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYPsaaaaaaaceeeeiiiidnooooo/ouuuuypy"
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIiIiJjKkkLlLlLlLlLlNnNnNnnNnOoOoOoOoRrRrRrSsSs"
    "SsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";
// The string is indexed by code point less C0h, so one letter too few or too many would give wrong
// bases from there on; the count catches that at compile time.
static_assert(kLatinBase.size() == 0x180 - 0xC0);

// Look-alikes for characters code page 437 lacks, sorted by code point.
constexpr std::pair<char32_t, std::uint8_t> kSubstitutes[] = {
    {U'\u00A6', '|'},  {U'\u00A8', '"'},  {U'\u00A9', 'c'},  {U'\u00AE', 'r'},  {U'\u00AF', '-'},
    {U'\u00B3', '3'},  {U'\u00B4', '\''}, {U'\u00B8', ','},  {U'\u00B9', '1'},  {U'\u2010', '-'},
    {U'\u2011', '-'},  {U'\u2012', '-'},  {U'\u2013', '-'},  {U'\u2014', '-'},  {U'\u2015', '-'},
    {U'\u2016', 0xBA}, {U'\u2018', '\''}, {U'\u2019', '\''}, {U'\u201A', ','},  {U'\u201B', '\''},
    {U'\u201C', '"'},  {U'\u201D', '"'},  {U'\u201E', '"'},  {U'\u2020', '+'},  {U'\u2021', 0xD8},
    {U'\u2023', 0x10}, {U'\u2024', '.'},  {U'\u2026', '.'},  {U'\u2030', '%'},  {U'\u2032', '\''},
    {U'\u2033', '"'},  {U'\u2039', '<'},  {U'\u203A', '>'},  {U'\u2044', '/'},  {U'\u20AC', 'E'},
    {U'\u2122', 'T'},  {U'\u2212', '-'},  {U'\u2215', '/'},  {U'\u2217', '*'},  {U'\u2223', '|'},
    {U'\u22C5', 0xFA}, {U'\u2501', 0xC4}, {U'\u2503', 0xB3}, {U'\u2504', 0xC4}, {U'\u2505', 0xC4},
    {U'\u2506', 0xB3}, {U'\u2507', 0xB3}, {U'\u2508', 0xC4}, {U'\u2509', 0xC4}, {U'\u250A', 0xB3},
    {U'\u250B', 0xB3}, {U'\u250D', 0xDA}, {U'\u250E', 0xDA}, {U'\u250F', 0xDA}, {U'\u2511', 0xBF},
    {U'\u2512', 0xBF}, {U'\u2513', 0xBF}, {U'\u2515', 0xC0}, {U'\u2516', 0xC0}, {U'\u2517', 0xC0},
    {U'\u2519', 0xD9}, {U'\u251A', 0xD9}, {U'\u251B', 0xD9}, {U'\u251D', 0xC3}, {U'\u251E', 0xC3},
    {U'\u251F', 0xC3}, {U'\u2520', 0xC3}, {U'\u2521', 0xC3}, {U'\u2522', 0xC3}, {U'\u2523', 0xC3},
    {U'\u2525', 0xB4}, {U'\u2526', 0xB4}, {U'\u2527', 0xB4}, {U'\u2528', 0xB4}, {U'\u2529', 0xB4},
    {U'\u252A', 0xB4}, {U'\u252B', 0xB4}, {U'\u252D', 0xC2}, {U'\u252E', 0xC2}, {U'\u252F', 0xC2},
    {U'\u2530', 0xC2}, {U'\u2531', 0xC2}, {U'\u2532', 0xC2}, {U'\u2533', 0xC2}, {U'\u2535', 0xC1},
    {U'\u2536', 0xC1}, {U'\u2537', 0xC1}, {U'\u2538', 0xC1}, {U'\u2539', 0xC1}, {U'\u253A', 0xC1},
    {U'\u253B', 0xC1}, {U'\u253D', 0xC5}, {U'\u253E', 0xC5}, {U'\u253F', 0xC5}, {U'\u2540', 0xC5},
    {U'\u2541', 0xC5}, {U'\u2542', 0xC5}, {U'\u2543', 0xC5}, {U'\u2544', 0xC5}, {U'\u2545', 0xC5},
    {U'\u2546', 0xC5}, {U'\u2547', 0xC5}, {U'\u2548', 0xC5}, {U'\u2549', 0xC5}, {U'\u254A', 0xC5},
    {U'\u254B', 0xC5}, {U'\u254C', 0xC4}, {U'\u254D', 0xC4}, {U'\u254E', 0xB3}, {U'\u254F', 0xB3},
    {U'\u256D', 0xDA}, {U'\u256E', 0xBF}, {U'\u256F', 0xD9}, {U'\u2570', 0xC0}, {U'\u2571', '/'},
    {U'\u2572', '\\'}, {U'\u2573', 'X'},  {U'\u2574', 0xC4}, {U'\u2575', 0xB3}, {U'\u2576', 0xC4},
    {U'\u2577', 0xB3}, {U'\u2578', 0xC4}, {U'\u2579', 0xB3}, {U'\u257A', 0xC4}, {U'\u257B', 0xB3},
    {U'\u257C', 0xC4}, {U'\u257D', 0xB3}, {U'\u257E', 0xC4}, {U'\u257F', 0xB3}, {U'\u2581', 0xDC},
    {U'\u2582', 0xDC}, {U'\u2583', 0xDC}, {U'\u2585', 0xDC}, {U'\u2586', 0xDB}, {U'\u2587', 0xDB},
    {U'\u2589', 0xDB}, {U'\u258A', 0xDB}, {U'\u258B', 0xDD}, {U'\u258D', 0xDD}, {U'\u258E', 0xDD},
    {U'\u258F', 0xDD}, {U'\u2594', 0xDF}, {U'\u2595', 0xDE}, {U'\u2596', 0xDC}, {U'\u2597', 0xDC},
    {U'\u2598', 0xDF}, {U'\u2599', 0xDB}, {U'\u259A', 0xB1}, {U'\u259B', 0xDB}, {U'\u259C', 0xDB},
    {U'\u259D', 0xDF}, {U'\u259E', 0xB1}, {U'\u259F', 0xDB}, {U'\u25AA', 0xFE}, {U'\u25AB', 0xFE},
    {U'\u25B4', 0x1E}, {U'\u25B6', 0x10}, {U'\u25B8', 0x10}, {U'\u25BE', 0x1F}, {U'\u25C0', 0x11},
    {U'\u25C2', 0x11}, {U'\u25C6', 0x04}, {U'\u25CF', 0x07}, {U'\u25E6', 0x09}, {U'\u2605', '*'},
    {U'\u2606', '*'},  {U'\u2713', 0xFB}, {U'\u2714', 0xFB}, {U'\u2717', 'x'},  {U'\u2718', 'x'},
    {U'\u276F', '>'},  {U'\u27E8', '<'},  {U'\u27E9', '>'},
};

// Strictly rising, so duplicates fail too. cp437_for searches the table by halves and would miss
// entries that are out of order.
constexpr bool sorted_substitutes() {
  for (std::size_t i = 1; i < std::size(kSubstitutes); ++i)
    if (kSubstitutes[i - 1].first >= kSubstitutes[i].first) return false;
  return true;
}

// Sets bit 7, which both callers leave clear.
std::uint8_t with_blink(std::uint8_t attribute, const VTermScreenCell& cell) {
  return cell.attrs.blink ? static_cast<std::uint8_t>(attribute | 0x80) : attribute;
}

std::uint8_t colour_attribute(const VTermScreenCell& cell) {
  std::uint8_t fg = cga_colour(cell.fg);
  std::uint8_t bg = cga_colour(cell.bg);
  // Bold comes before the swap, so that it belongs to the text colour. In a reversed cell the
  // brightness moves to the background and is masked off there: bold red on black, reversed, is 12
  // and 0, then 0 on 12, and ends as 40h.
  if (cell.attrs.bold) fg |= 0x08;
  if (cell.attrs.reverse) std::swap(fg, bg);
  // The background has the dark half only: a bright one shows as its dark form.
  return with_blink(static_cast<std::uint8_t>((bg & 7) << 4 | fg), cell);
}

// The cell's foreground colour plays no part here; the result is normal, underlined, bright or
// reverse, with blink added.
std::uint8_t monochrome_attribute(const VTermScreenCell& cell) {
  // Takes in colour 8, dark grey, as well as 7 and the bright ones.
  const bool light_background = cga_colour(cell.bg) >= 7;
  // Reverse on a light background cancels out and gives normal text. A cell shown in reverse loses
  // bold and underline, since 70h is returned before they are looked at.
  if (cell.attrs.reverse != light_background) return with_blink(0x70, cell);
  // The underline is the value 1 in place of 7, not a bit added to it; with bold the two become
  // 09h and 0Fh.
  std::uint8_t a = cell.attrs.underline ? 0x01 : 0x07;
  if (cell.attrs.bold) a |= 0x08;
  return with_blink(a, cell);
}

}  // namespace

static_assert(sorted_substitutes());

std::uint8_t cga_colour(const VTermColor& c) {
  // The default flags are tested first because libvterm sets them beside the colour's type: a
  // default colour would otherwise be matched by the value it carries.
  if (VTERM_COLOR_IS_DEFAULT_FG(&c)) return 7;
  if (VTERM_COLOR_IS_DEFAULT_BG(&c)) return 0;
  if (VTERM_COLOR_IS_INDEXED(&c)) return kIndexed[c.indexed.idx];
  return nearest({c.rgb.red, c.rgb.green, c.rgb.blue});
}

std::uint8_t cp437_for(char32_t c) {
  if (c >= 0x20 && c < 0x7F) return static_cast<std::uint8_t>(c);
  // An empty cell has 0, and FFFFFFFFh is libvterm's mark for the right half of a wide character;
  // both show as blanks, as control characters do.
  if (c == 0 || c < 0x20 || c == 0x7F || c == 0xFFFFFFFF) return ' ';
  // Before the base letters, so that an accented letter with a glyph of its own, such as é, keeps
  // its accent.
  if (auto b = unicode_to_cp437(c)) return *b;
  if (c >= 0xC0 && c < 0x180) {
    // U+0142 (ł) has index 82h in the string and becomes a plain l.
    std::uint8_t base = static_cast<std::uint8_t>(kLatinBase[c - 0xC0]);
    if (auto b = unicode_to_cp437(base)) return *b;
  }
  // U+FF21, the wide A, less FEE0h is 41h.
  if (c >= 0xFF01 && c <= 0xFF5E) return static_cast<std::uint8_t>(c - 0xFEE0);  // full-width ASCII
  // lower_bound gives the first entry not below c, which may be a later character or the end;
  // hence both tests after it. The 0 in the pair only fills the place, as just the code points are
  // compared.
  auto it = std::lower_bound(std::begin(kSubstitutes), std::end(kSubstitutes),
                             std::pair<char32_t, std::uint8_t>{c, 0},
                             [](const auto& a, const auto& b) { return a.first < b.first; });
  if (it != std::end(kSubstitutes) && it->first == c) return it->second;
  return '?';
}

PcCell pc_cell(const VTermScreenCell& cell, PcDisplay display) {
  PcCell out;
  // Only the first code point counts; combining marks kept after it in the cell are not shown.
  out.character = cp437_for(cell.chars[0]);
  out.attribute =
      display == PcDisplay::colour ? colour_attribute(cell) : monochrome_attribute(cell);
  return out;
}

}  // namespace pcterm
