/*
 * Runs a setup's key loop: function keys, or Return on the highlighted menu item, become item
 * numbers 0 to 5. Item 0 shows help and the others go to the derived class's run_item, whose
 * result decides whether menu and message are drawn again. The highlight is written through a
 * reference to the caller's storage, so it outlasts the object. In full screen the bottom rows are
 * swapped on entry and again on exit, and the two swaps must stay paired.
 */
#include "ktmodem/setups/setup_screen.h"

#include "ktmodem/help_table.h"
#include "ktmodem/ktmodem_window.h"
#include "screen/cells.h"
#include "screen/key_codes.h"
#include "screen/keys.h"
#include "screen/menu.h"
#include "screen/menu_keys.h"
#include "screen/window_ops.h"

namespace modem {

namespace {

using namespace screen::key_codes;

constexpr screen::Rectangle kBottomRows = {screen::kFullMenuRow, 0, screen::kFullStatusRow,
                                           screen::kScreenColumns - 1};
static_assert(kBottomRowsImageSize == 2 * 80 * 2);

}  // namespace

SetupScreen::SetupScreen(pc::Machine& machine, std::uint16_t data_segment, std::string_view title,
                         pc::le16& selection, int help_page)
    : m(machine),
      ds(data_segment),
      d(modem_data(machine, data_segment)),
      w(modem_window(machine, data_segment)),
      title_(title),
      selection_(selection),
      help_page_(help_page) {}

// The exchange is its own inverse, so a second call brings the rows back.
void SetupScreen::swap_bottom_rows() {
  screen::swap_rectangle(w, d.setups.bottom_rows, kBottomRows);
}

void SetupScreen::cursor_to_message_line() {
  if (w.full_screen()) {
    screen::window_cursor(w, screen::kFullStatusRow, 0);
  } else {
    screen::window_cursor(w, screen::kStatusRow, screen::kStatusTextColumn);
  }
}

// Asks for the menu afresh as well, since its labels can change with the settings.
void SetupScreen::draw_message() {
  screen::clear_status_line(w);
  screen::set_status(w, message());
  const SetupMenu items = menu();
  screen::draw_menu(w, items, selection_);
}

void SetupScreen::draw() {
  screen::clear_menu_column(w);
  screen::clear_title(w);
  screen::set_title(w, title_);
  draw_message();
}

void SetupScreen::take_item(int item) {
  if (item == 0) {
    screen::show_help(w, modem_help(), help_page_);
    draw();
    return;
  }
  if (run_item(item)) draw_message();
}

void SetupScreen::run() {
  // Read once, so that the closing swap happens exactly when the opening one did.
  const bool full = w.full_screen();
  // The saved rows come onto the screen for a moment; draw() covers them.
  if (full) swap_bottom_rows();
  draw();
  const auto select = [this](int step) {
    // Wraps both ways: down from 5 gives 6 % 6 = 0, up from 0 gives 5 % 6 = 5.
    selection_ =
        static_cast<std::uint16_t>((selection_ + (step > 0 ? 1 : kSetupItems - 1)) % kSetupItems);
    const SetupMenu items = menu();
    screen::draw_menu(w, items, selection_);
  };
  for (;;) {
    cursor_to_message_line();
    const std::uint16_t key = screen::read_key(m);
    const std::uint8_t scan = screen::key_scan_code(key);
    const std::uint8_t character = screen::key_character(key);
    if (scan >= kF1 && scan <= kF6) {
      take_item(scan - kF1);
    } else if (screen::take_menu_key(w, key, select)) {
      continue;
    } else if (character == kReturn || character == kCtrlE) {
      // The remainder keeps a stored selection above 5 within the menu, for example 7 becomes 1.
      take_item(selection_ % kSetupItems);
    } else if (character == kEsc) {
      break;
    } else {
      screen::beep(m);
    }
  }
  // Clearing comes before the swap, so it cannot touch the rows being restored.
  screen::clear_status_line(w);
  screen::clear_menu_column(w);
  if (full) swap_bottom_rows();
}

}  // namespace modem
