// KTVOICE's main screen: the four entries with their PBX and long-distance
// flags, the function-key menu, and its keys.
#include <array>

#include "ktvoice/help_table.h"
#include "ktvoice/ktvoice_window.h"
#include "ktvoice/screens.h"
#include "ktvoice/voice_port.h"
#include "screen/keys.h"
#include "screen/menu.h"
#include "screen/menu_keys.h"
#include "screen/window_ops.h"

namespace voice {

namespace {

constexpr std::array<std::string_view, 6> kMainMenu = {"F1HELP", "F2DIAL", "F3DIAL",
                                                       "F4DIAL", "F5DIAL", "F6 NEW"};
constexpr std::uint16_t kMenuItems = kMainMenu.size();
constexpr std::uint16_t kNewItem = 5;

constexpr std::string_view kTitle = "   VOICE    ";
constexpr std::string_view kStatus = "F1 for Help.  ESC to Exit.";
constexpr std::string_view kDataCallStatus = "Line in use by a data call.";
constexpr std::array<std::string_view, 4> kEntryKeys = {"F2", "F3", "F4", "F5"};
constexpr int kNumberColumn = 4;
constexpr int kPbxColumn = 24;
constexpr int kLongDistanceColumn = 28;
// A long number is cut a blank short of the flags, so that they stay legible.
constexpr std::size_t kNumberShown = kPbxColumn - 1 - kNumberColumn;
// Help for the highlighted item: HELP, the first number, the presets, NEW.
constexpr std::array<int, kMenuItems> kItemHelpPages = {kHelpCommandsPage,   kHelpDialFirstPage,
                                                        kHelpDialPresetPage, kHelpDialPresetPage,
                                                        kHelpDialPresetPage, kHelpNewNumberPage};

std::string_view yes_no(std::uint8_t flag) { return flag ? "Y" : "N"; }

std::string_view status(const VoicePopUp& p) {
  return in_data_call(p.m, p.ds) ? kDataCallStatus : kStatus;
}

void draw(const VoicePopUp& p) {
  const settings::DialSettings& dial = p.d.settings.block.dial;
  screen::clear_window_areas(p.w);
  screen::draw_menu(p.w, kMainMenu, p.d.menu_selection);
  screen::set_title(p.w, kTitle);
  screen::set_status(p.w, status(p));
  screen::window_text(p.w, "PBX LDS", 0, 23);
  for (int n = 0; n < settings::kEntryCount; ++n) {
    const int row = n + 1;
    screen::window_text(p.w, kEntryKeys[n], row, 1);
    work_text(p.w, dial.entry_number[n].view().substr(0, kNumberShown), row, kNumberColumn);
    screen::window_text(p.w, yes_no(dial.entry_pbx[n]), row, kPbxColumn);
    screen::window_text(p.w, yes_no(dial.entry_ld[n]), row, kLongDistanceColumn);
  }
}

void help(const VoicePopUp& p, int page) {
  screen::show_help(p.w, voice_help(), page);
  screen::set_title(p.w, kTitle);
  screen::set_status(p.w, status(p));
}

// Runs item i: help, a dial of entry i - 1, or the new-number entry; nullopt
// when the screen stays.
std::optional<VoiceScreen> run_item(const VoicePopUp& p, std::uint16_t item) {
  if (item == 0) {
    help(p, kHelpCommandsPage);
    return std::nullopt;
  }
  if (item == kNewItem) return VoiceScreen::new_number;
  // Must be set before the dialing screen is returned, since run_screens passes it on as the entry
  // to dial. F4 arrives here as item 3 and selects entry 2.
  p.d.dialed_entry = static_cast<std::uint16_t>(item - 1);
  return VoiceScreen::dialing;
}

// Moves the highlight round the menu. A step back is passed as 5, which keeps the sum unsigned:
// from item 0, (0 + 5) % 6 gives 5, the last item.
void select_item(const VoicePopUp& p, std::uint16_t step) {
  p.d.menu_selection = static_cast<std::uint16_t>((p.d.menu_selection + step) % kMenuItems);
  screen::draw_menu(p.w, kMainMenu, p.d.menu_selection);
}

}  // namespace

VoiceScreen main_screen(const VoicePopUp& p) {
  draw(p);
  for (;;) {
    screen::window_cursor(p.w, kStatusCursorRow, kStatusCursorColumn);
    const std::uint16_t key = screen::read_key(p.m);
    const std::uint8_t scan = screen::key_scan_code(key);
    if (scan == kF1) {
      help(p, kItemHelpPages[p.d.menu_selection % kMenuItems]);
      continue;
    }
    if (scan >= kF2 && scan <= kF6) {
      if (auto next = run_item(p, static_cast<std::uint16_t>(scan - kF1))) return *next;
      continue;
    }
    if (screen::take_menu_key(p.w, key,
                              [&](int step) { select_item(p, step > 0 ? 1 : kMenuItems - 1); }))
      continue;
    if (is_invocation_key(p, key)) leave_with_invocation_key(p);
    switch (screen::key_character(key)) {
      case kCtrlE:
        if (auto next = run_item(p, p.d.menu_selection % kMenuItems)) return *next;
        continue;
      case kEsc:
        leave(p);
      default:
        screen::beep(p.m);
    }
  }
}

}  // namespace voice
