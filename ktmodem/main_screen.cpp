/*
 * Runs the main menu of the pop-up: it draws the directory and menu, then reads keys until one of
 * them leaves the pop-up. Each key is offered first as a function or menu key, then as the
 * invocation key, then as a character, and one that nobody takes beeps. Commands go through the
 * kItems table, which pairs a function with the repair the screen needs afterwards. The selected
 * item is kept in the data segment as menu_selection, which drawing, help and Enter all read.
 */
#include "ktmodem/main_screen.h"

#include <array>

#include "ktmodem/dialing/dialing.h"
#include "ktmodem/dialing/dialing_entry.h"
#include "ktmodem/dialing/entry_display.h"
#include "ktmodem/help_table.h"
#include "ktmodem/ktmodem_window.h"
#include "ktmodem/new_number.h"
#include "ktmodem/online/online.h"
#include "ktmodem/setups/setups.h"
#include "resident/reslib.h"
#include "screen/key_codes.h"
#include "screen/keys.h"
#include "screen/menu.h"
#include "screen/menu_keys.h"
#include "screen/window_ops.h"

namespace modem {

namespace {

// The order is fixed by the function keys: position n belongs to F(n+1) and must match position n
// of kItems.
constexpr std::array<std::string_view, 8> kMainMenu = {"F1HELP", "F2 NEW", "F3DIAL", "F4DIAL",
                                                       "F5DIAL", "F6ONLN", "F7SETC", "F8SETD"};
constexpr std::uint16_t kMenuItems = kMainMenu.size();

// Drawn from column 4, so PHONE at character 11 lands in column 15, where draw_directory puts the
// numbers. Moving a heading means moving its column there too.
constexpr std::string_view kHeader =
    "NAME       PHONE NUMBER                   PBX LDS BAUD PARITY";
// Indexed by entry number, so it needs at least settings::kEntryCount elements.
constexpr std::array<std::string_view, 4> kEntryKeys = {"F2", "F3", "F4", "F5"};
constexpr int kStatusRow = 10;
constexpr int kStatusColumn = 2;

// The texts in both tables are padded to four characters, so a shorter one covers a longer one
// drawn in the same place.
struct CodeText {
  std::uint8_t code;
  std::string_view text;
};
// Every speed a configurator stores (settings::kSpeedCodes), and AUTO.
constexpr std::array<CodeText, 9> kBaudTexts = {{{0x00, "110 "},
                                                 {0x20, "150 "},
                                                 {0x40, "300 "},
                                                 {0x60, "600 "},
                                                 {0x80, "1200"},
                                                 {0xA0, "2400"},
                                                 {0xC0, "4800"},
                                                 {0xE0, "9600"},
                                                 {0xFF, "AUTO"}}};
constexpr std::array<CodeText, 2> kParityTexts = {{{0x1A, "Even"}, {0x0A, "Odd "}}};

// Built anew for each call and passed to the functions below. d refers to the live data segment,
// so what a command changes there is seen by the next draw.
struct MainScreen {
  pc::Machine& m;
  std::uint16_t ds;
  KtModemData& d;
  screen::Window w;
};

std::string_view yes_no(std::uint8_t flag) { return flag ? "Y" : "N"; }

void draw_directory(const MainScreen& s) {
  const settings::ModemSettingsBlock& b = s.d.settings.block;
  screen::window_text(s.w, kHeader, 0, 4);
  for (int n = 0; n < settings::kEntryCount; ++n) screen::window_text(s.w, kEntryKeys[n], n + 1, 1);
  for (int n = 0; n < settings::kEntryCount; ++n) {
    const int row = n + 1;
    screen::window_text(s.w, b.dial.entry_number[n].view(), row, 15);
    screen::window_text(s.w, yes_no(b.dial.entry_pbx[n]), row, 47);
    screen::window_text(s.w, yes_no(b.dial.entry_ld[n]), row, 51);
    screen::window_text(s.w, baud_text(b.entry_baud[n]), row, 54);
    screen::window_text(s.w, parity_text(b.entry_parity[n]), row, 60);
    screen::window_text(s.w, b.entry_name[n].view(), row, 4);
  }
}

void draw_menu(const MainScreen& s) { screen::draw_menu(s.w, kMainMenu, s.d.menu_selection); }

// Clearing has to come first, as the menu and directory are drawn onto the cleared areas.
void draw(const MainScreen& s) {
  screen::clear_window_areas(s.w);
  draw_menu(s);
  screen::set_title(s.w, kMainTitle);
  screen::set_status(s.w, kMainStatus);
  draw_directory(s);
  screen::window_cursor(s.w, kStatusRow, kStatusColumn);
}

// ---- items --------------------------------------------------------------------

enum class Afterwards {
  next_key,          // the screen stands as it is
  small_and_redraw,  // back from a screen that may have shown the full-screen view
  redraw,
};

// The page follows the selected item, not the key: F1 does not move the selection, so pressing it
// while F7SETC is selected asks for the page of that item. No redraw follows, so title and status
// are put back here.
void help_item(const MainScreen& s) {
  screen::show_help(s.w, modem_help(), main_menu_help_page(s.d.menu_selection));
  screen::set_title(s.w, kMainTitleAfterHelp);
  screen::set_status(s.w, kMainStatus);
}

void new_number_item(const MainScreen& s) { new_number_entry(s.m, s.ds); }

// The codes set here are used by the next on-line command; dialing an entry
// replaces them with the entry's own.
void comm_setup_item(const MainScreen& s) { comm_setup(s.m, s.ds); }

// The pop-up is always in the window here, so a switch request means FULL.
void display_setup_item(const MainScreen& s) { s.d.current_screen_mode = display_setup(s.m, s.ds); }

// The preset is a template argument because kItems holds plain functions of one signature; F3 to
// F5 become presets 1 to 3.
template <int preset>
void dial_item(const MainScreen& s) {
  dial_screen(s.m, s.ds, preset);
}

// On line without dialing, with entry 0's display settings and login: there
// may be no call at all (typing to the modem itself), so no carrier is watched.
void online_item(const MainScreen& s) {
  select_entry_display(s.m, s.ds, settings::kNewNumberEntry);
  // Set before the modem is initialised and cleared once on-line mode returns; left set, it would
  // carry over into later calls that were dialed.
  s.d.online.carrier_check_off = 1;
  modem_init(s.m, s.ds);
  online_mode(s.m, s.ds, pc::FarPtr{s.ds, entry_login_offset(settings::kNewNumberEntry)});
  s.d.online.carrier_check_off = 0;
}

struct Item {
  void (*run)(const MainScreen&);
  Afterwards afterwards;
};

constexpr std::array<Item, 8> kItems = {{
    {help_item, Afterwards::next_key},
    {new_number_item, Afterwards::small_and_redraw},
    {dial_item<1>, Afterwards::small_and_redraw},
    {dial_item<2>, Afterwards::small_and_redraw},
    {dial_item<3>, Afterwards::small_and_redraw},
    {online_item, Afterwards::small_and_redraw},
    {comm_setup_item, Afterwards::redraw},
    {display_setup_item, Afterwards::redraw},
}};

void run_item(const MainScreen& s, std::uint16_t item) {
  // The remainder keeps the index inside the table whatever menu_selection holds.
  const Item& it = kItems[item % kMenuItems];
  it.run(s);
  switch (it.afterwards) {
    case Afterwards::next_key:
      return;
    case Afterwards::small_and_redraw:
      // The command may have left the full-screen view on. draw lays out the small window, so the
      // flag is cleared and that window shown before it runs.
      if (s.w.full_screen()) {
        s.w.set_full_screen(false);
        screen::show_small_window(s.w);
      }
      draw(s);
      return;
    case Afterwards::redraw:
      draw(s);
      return;
  }
}

// ---- keys ---------------------------------------------------------------------

using namespace screen::key_codes;

void select_item(const MainScreen& s, std::uint16_t step) {
  // The step is unsigned, so moving back is adding 7: from item 3, (3 + 7) % 8 is 2, and from item
  // 0 it wraps to 7.
  s.d.menu_selection = static_cast<std::uint16_t>((s.d.menu_selection + step) % kMenuItems);
  draw_menu(s);
}

// Scan codes are looked at first, so that an invocation key on one of them
// runs its command here. After a move the cursor goes along with the status line.
bool scan_code_key(const MainScreen& s, std::uint16_t key) {
  const std::uint8_t scan = screen::key_scan_code(key);
  // The scan codes of F1 to F8 are consecutive, so the difference is the table index: F3 gives 2,
  // the first dialing item. The selection stays where it was.
  if (scan >= kF1 && scan <= kF8) {
    run_item(s, static_cast<std::uint16_t>(scan - kF1));
    return true;
  }
  return screen::take_menu_key(s.w, key,
                               [&](int step) { select_item(s, step > 0 ? 1 : kMenuItems - 1); },
                               {{kStatusRow, kStatusColumn}});
}

bool character_key(const MainScreen& s, std::uint8_t character) {
  switch (character) {
    // Port and window are closed before control leaves. The case relies on return_to_application
    // not coming back, since control would otherwise run on into kReturn and start the selected
    // item.
    case kEsc:
      close_modem_window(s.m, s.ds);
      resident::return_to_application(s.m, s.ds);
    case kReturn:
    case kCtrlE:
      run_item(s, s.d.menu_selection);
      return true;
    default:
      return false;
  }
}

}  // namespace

// An unknown code gives an empty text, so its BAUD column stays blank.
std::string_view baud_text(std::uint8_t speed_code) {
  for (const CodeText& c : kBaudTexts)
    if (c.code == speed_code) return c.text;
  return {};
}

// Every code outside the table counts as no parity, so the result is never empty and parity_letter
// always has a first character: E, O or N.
std::string_view parity_text(std::uint8_t line_code) {
  for (const CodeText& c : kParityTexts)
    if (c.code == line_code) return c.text;
  return "None";
}

std::string_view parity_letter(std::uint8_t line_code) {
  return parity_text(line_code).substr(0, 1);
}

void draw_main_screen(pc::Machine& m, std::uint16_t ds) {
  draw({m, ds, modem_data(m, ds), modem_window(m, ds)});
}

void run_main_screen(pc::Machine& m, std::uint16_t ds) {
  const MainScreen s{m, ds, modem_data(m, ds), modem_window(m, ds)};
  draw(s);
  // The loop has no exit of its own; the pop-up is left through Esc or the invocation key.
  for (;;) {
    const std::uint16_t key = screen::read_key(m);
    const std::uint8_t scan = screen::key_scan_code(key);
    const std::uint8_t character = screen::key_character(key);
    if (scan_code_key(s, key)) continue;
    // An Alt combination arrives with character 0, which tells it from the plain key: Alt-M is
    // scan code 50 with character 0, while m has the same scan code with its letter.
    if (character == 0 && scan == s.d.reslib.invocation_scan_code) {
      close_modem_window(m, ds);
      resident::feed_invocation_key_and_return(m, ds);
    }
    if (character_key(s, character)) continue;
    screen::beep(m);
  }
}

}  // namespace modem
