#pragma once
// The keys every pop-up screen takes alike beside its own: numpad + and -
// step the menu's highlight, CTRL-LEFT and CTRL-RIGHT move the window round
// its four places, CTRL-C switches the colours. The first three by scan code
// (a screen looks at them with its own scan codes, before an invocation key
// that may share one), CTRL-C by its character.
#include <cstdint>
#include <functional>
#include <optional>

#include "screen/window.h"

namespace screen {

struct WindowCursor {
  int row;
  int column;
};

bool is_menu_key(std::uint16_t key);
// Takes a shared key: `select` moves the screen's highlight (+1 for numpad +,
// -1 for numpad -); the window moves or switches its colours itself, and a
// screen with a cursor of its own has it put back at `cursor` after a move.
// False when `key` is none of them.
bool take_menu_key(const Window& w, std::uint16_t key, const std::function<void(int step)>& select,
                   std::optional<WindowCursor> cursor = std::nullopt);

}  // namespace screen
