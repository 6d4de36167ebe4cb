/*
 * Sorts a key word into one of five shared actions and carries it out. menu_key does the sorting
 * for both is_menu_key, which just asks, and take_menu_key, which acts. The highlight belongs to
 * the calling screen and is moved through its callback, while window moves and colour switches
 * work on the window itself.
 */
#include "screen/menu_keys.h"

#include "screen/key_codes.h"
#include "screen/keys.h"
#include "screen/window_ops.h"

namespace screen {

namespace {

using namespace key_codes;

enum class MenuKey { next_item, previous_item, window_back, window_on, colour };

struct ScanKey {
  std::uint8_t scan;
  MenuKey key;
};
constexpr ScanKey kScanKeys[] = {{kNumpadPlus, MenuKey::next_item},
                                 {kNumpadMinus, MenuKey::previous_item},
                                 {kCtrlLeft, MenuKey::window_back},
                                 {kCtrlRight, MenuKey::window_on}};

// Scan codes are compared before the character, so a key that matches the table is never taken for
// CTRL-C.
std::optional<MenuKey> menu_key(std::uint16_t key) {
  for (const ScanKey& k : kScanKeys)
    if (key_scan_code(key) == k.scan) return k.key;
  if (key_character(key) == kCtrlC) return MenuKey::colour;
  return std::nullopt;
}

}  // namespace

bool is_menu_key(std::uint16_t key) { return menu_key(key).has_value(); }

bool take_menu_key(const Window& w, std::uint16_t key, const std::function<void(int step)>& select,
                   std::optional<WindowCursor> cursor) {
  const std::optional<MenuKey> k = menu_key(key);
  if (!k) return false;
  switch (*k) {
    case MenuKey::next_item:
      select(1);
      break;
    case MenuKey::previous_item:
      select(-1);
      break;
    case MenuKey::window_back:
    case MenuKey::window_on:
      // Adding 3 modulo 4 is one step back without going below zero: place 0 goes to 3, and place
      // 2 to 1.
      move_window(w,
                  static_cast<std::uint16_t>(
                      (w.word(w.fields.window_position) + (*k == MenuKey::window_on ? 1 : 3)) % 4));
      // The cursor is given relative to the window, so it can be placed only once the window has
      // its new position.
      if (cursor) window_cursor(w, cursor->row, cursor->column);
      break;
    case MenuKey::colour:
      switch_colour(w);
      break;
  }
  return true;
}

}  // namespace screen
