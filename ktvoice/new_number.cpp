// The voice new-number entry: the number of entry 0 typed over in place, and
// its PBX and long-distance flags, until F2 or RETURN past the last field
// dials it.
#include <algorithm>
#include <array>

#include "ktvoice/help_table.h"
#include "ktvoice/ktvoice_window.h"
#include "ktvoice/screens.h"
#include "ktvoice/voice_port.h"
#include "screen/key_codes.h"
#include "screen/keys.h"
#include "screen/menu.h"
#include "screen/menu_keys.h"
#include "screen/window_ops.h"

namespace voice {

namespace {

constexpr std::array<std::string_view, 2> kNewMenu = {"F1HELP", "F2DIAL"};
constexpr std::uint16_t kMenuItems = kNewMenu.size();

constexpr std::string_view kTitle = "    NEW";
constexpr std::string_view kNumberPrompt = "Enter #, BLANK, RETURN or ESC";
// As wide as the number's prompt, so that it covers it.
constexpr std::string_view kFlagPrompt = "Press Y, N, RETURN or ESC    ";

// The fields are numbered in the order of their rows: number, PBX, LD access and LD code. The last
// two share the long-distance flag.
constexpr int kNumberField = 0;
constexpr int kPbxField = 1;
constexpr int kLastField = 3;
constexpr int kLabelColumn = 1;
constexpr int kValueColumn = 13;
// Characters go into positions 0 to 16, and position 17 is kept for the zero byte, which together
// make the 18 of kValueWidth.
constexpr std::uint16_t kTypedLimit = 17;
constexpr std::size_t kValueWidth = 18;
constexpr std::string_view kBlankValue = "                  ";
static_assert(kBlankValue.size() == kValueWidth);

using namespace screen::key_codes;
constexpr std::uint8_t kControlBackspace = 0x7F;
constexpr std::uint8_t kLineFeed = 0x0A;
constexpr std::string_view kNumberKeys = "0123456789#*()-, ";

struct NewNumber {
  const VoicePopUp& p;
  // The number as it stood when the entry opened (or was cleared): BACKSPACE
  // puts its character back, so that the field always shows what is stored.
  std::array<pc::u8, settings::kDialTextSize> before{};

  settings::DialSettings& dial() const { return p.d.settings.block.dial; }
  std::array<pc::u8, settings::kDialTextSize>& number() const {
    return dial().entry_number[settings::kNewNumberEntry].bytes;
  }
  std::uint8_t& pbx_flag() const { return dial().entry_pbx[settings::kNewNumberEntry]; }
  std::uint8_t& ld_flag() const { return dial().entry_ld[settings::kNewNumberEntry]; }
};

// Writes the prefix when the flag is on but erases nothing when it is off; set_flag blanks the row
// first.
void show_pbx(const NewNumber& s) {
  const settings::DialSettings& dial = s.dial();
  if (s.pbx_flag() != 0) work_text(s.p.w, dial.pbx_prefix.view(), 2, kValueColumn);
}

void show_long_distance(const NewNumber& s) {
  const settings::DialSettings& dial = s.dial();
  // With no access code set, the user code is not shown either, even if the flag is on.
  if (s.ld_flag() == 0 || dial.access_code.view().empty()) return;
  work_text(s.p.w, dial.access_code.view(), 3, kValueColumn);
  work_text(s.p.w, dial.user_code.view(), 4, kValueColumn);
}

// The number's field drawn afresh: what is stored, up to the first zero byte.
void show_number(const NewNumber& s) {
  screen::window_text(s.p.w, kBlankValue, 1, kValueColumn);
  work_text(s.p.w, s.dial().entry_number[settings::kNewNumberEntry].view(), 1, kValueColumn);
}

void draw(const NewNumber& s) {
  const VoicePopUp& p = s.p;
  screen::clear_window_areas(p.w);
  screen::draw_menu(p.w, kNewMenu, p.d.new_menu_selection);
  screen::set_title(p.w, kTitle);
  screen::window_text(p.w, "Number   :", 1, kLabelColumn);
  screen::window_text(p.w, "PBX      :", 2, kLabelColumn);
  screen::window_text(p.w, "LD Access:", 3, kLabelColumn);
  screen::window_text(p.w, "LD Code  :", 4, kLabelColumn);
  show_number(s);
  show_pbx(s);
  show_long_distance(s);
}

// Converts to window coordinates: work-area row 1, column 13 is window row 4, column 14. In the
// flag fields the typing position is 0, so the cursor stays at the start of the value.
void cursor_at_typing_position(const NewNumber& s) {
  screen::window_cursor(s.p.w, s.p.d.edit_field + 4, s.p.d.edit_position + 14);
}

// A character of the number stored and shown at the typing position.
void type_character(const NewNumber& s, std::uint8_t k) {
  KtVoiceData& d = s.p.d;
  if (d.edit_position >= kTypedLimit) {
    screen::beep(s.p.m);
    return;
  }
  cursor_at_typing_position(s);
  screen::write_char_at_cursor(s.p.w, k);
  s.number()[d.edit_position] = k;
  d.edit_position = static_cast<std::uint16_t>(d.edit_position + 1);
}

// BACKSPACE takes the last typed character back: the one stored there before
// comes back in the number and on the screen (a zero byte as a blank cell).
void type_into_number(const NewNumber& s, std::uint8_t k) {
  KtVoiceData& d = s.p.d;
  if (k != kBackspace) {
    type_character(s, k);
    return;
  }
  if (d.edit_position == 0) return;
  d.edit_position = static_cast<std::uint16_t>(d.edit_position - 1);
  const pc::u8 old = s.before[d.edit_position];
  s.number()[d.edit_position] = old;
  cursor_at_typing_position(s);
  screen::write_char_at_cursor(s.p.w, old == 0 ? ' ' : old);
  cursor_at_typing_position(s);
}

// RETURN cuts the number behind what was typed, and the field shows it so.
void end_number(const NewNumber& s) {
  KtVoiceData& d = s.p.d;
  if (d.edit_position == 0) return;
  s.number()[d.edit_position] = 0;
  d.edit_position = 0;
  show_number(s);
}

void clear_number(NewNumber& s) {
  s.number().fill(0);
  s.before = s.number();
  s.p.d.edit_position = 0;
  screen::window_text(s.p.w, kBlankValue, 1, kValueColumn);
}

// Expects one of the flag fields to be current. Any field other than PBX sets the long-distance
// flag, and both of its rows are blanked because that one flag governs both values.
void set_flag(const NewNumber& s, bool on) {
  if (s.p.d.edit_field == kPbxField) {
    s.pbx_flag() = on ? 1 : 0;
    screen::window_text(s.p.w, kBlankValue, 2, kValueColumn);
    show_pbx(s);
    return;
  }
  s.ld_flag() = on ? 1 : 0;
  screen::window_text(s.p.w, kBlankValue, 3, kValueColumn);
  screen::window_text(s.p.w, kBlankValue, 4, kValueColumn);
  show_long_distance(s);
}

void help(const NewNumber& s) {
  // Whichever item is highlighted, what is being done is a new number.
  screen::show_help(s.p.w, voice_help(), kHelpNewNumberPage);
  screen::set_title(s.p.w, kTitle);
}

std::optional<VoiceScreen> dial_entry_zero(const NewNumber& s) {
  s.p.d.dialed_entry = settings::kNewNumberEntry;
  return VoiceScreen::dialing;
}

std::optional<VoiceScreen> next_field(const NewNumber& s) {
  KtVoiceData& d = s.p.d;
  if (d.edit_field == kNumberField) end_number(s);
  d.edit_field = static_cast<std::uint16_t>(d.edit_field + 1);
  if (d.edit_field > kLastField) return dial_entry_zero(s);
  return std::nullopt;
}

std::optional<VoiceScreen> take_character(NewNumber& s, std::uint8_t k) {
  const bool in_number = s.p.d.edit_field == kNumberField;
  if (k == kBackspace ||
      (k != 0 && kNumberKeys.find(static_cast<char>(k)) != std::string_view::npos)) {
    if (in_number) {
      type_into_number(s, k);
    } else {
      screen::beep(s.p.m);
    }
    return std::nullopt;
  }
  switch (k) {
    case 'Y':
    case 'y':
    case 'N':
    case 'n':
      if (in_number) {
        screen::beep(s.p.m);
      } else {
        set_flag(s, k == 'Y' || k == 'y');
      }
      return std::nullopt;
    case kControlBackspace:
      if (in_number) {
        clear_number(s);
      } else {
        screen::beep(s.p.m);
      }
      return std::nullopt;
    case kReturn:
    case kLineFeed:
      return next_field(s);
    case kCtrlE:
      if (s.p.d.new_menu_selection % kMenuItems != 0) return dial_entry_zero(s);
      help(s);
      return std::nullopt;
    case kEsc:
      leave(s.p);
    default:
      screen::beep(s.p.m);
      return std::nullopt;
  }
}

std::optional<VoiceScreen> take_key(NewNumber& s, std::uint16_t key) {
  const VoicePopUp& p = s.p;
  const std::uint8_t scan = screen::key_scan_code(key);
  switch (scan) {
    case kF1:
      help(s);
      return std::nullopt;
    case kF2:
      return dial_entry_zero(s);
    default:
      break;
  }
  // Two items: numpad + and - both go to the other one.
  if (screen::take_menu_key(p.w, key, [&](int) {
        p.d.new_menu_selection =
            static_cast<std::uint16_t>((p.d.new_menu_selection + 1) % kMenuItems);
        screen::draw_menu(p.w, kNewMenu, p.d.new_menu_selection);
      }))
    return std::nullopt;
  if (is_invocation_key(p, key)) leave_with_invocation_key(p);
  return take_character(s, screen::key_character(key));
}

}  // namespace

VoiceScreen voice_new_number(const VoicePopUp& p) {
  NewNumber s{.p = p};
  // What a capture or an earlier RETURN left behind the number's zero byte
  // would come back when typed over; it is not part of the number.
  auto& number = s.number();
  std::fill(std::find(number.begin(), number.end(), pc::u8{0}), number.end(), pc::u8{0});
  s.before = number;
  // A call being dialed is dropped.
  voice_hang_up(p.m, p.ds);
  p.d.edit_field = kNumberField;
  p.d.edit_position = 0;
  draw(s);
  p.d.dialed_number = entry_number_offset(settings::kNewNumberEntry);
  for (;;) {
    screen::set_status(p.w, p.d.edit_field == kNumberField ? kNumberPrompt : kFlagPrompt);
    cursor_at_typing_position(s);
    if (auto next = take_key(s, screen::read_key(p.m))) return *next;
  }
}

}  // namespace voice
