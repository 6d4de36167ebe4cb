#include "ktmodem/new_number.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ktmodem/dialing/dialing.h"
#include "ktmodem/help_table.h"
#include "ktmodem/ktmodem_window.h"
#include "ktmodem/main_screen.h"
#include "resident/reslib.h"
#include "screen/key_codes.h"
#include "screen/keys.h"
#include "screen/menu.h"
#include "screen/menu_keys.h"
#include "screen/window_ops.h"

namespace modem {

namespace {

// The order matters: run_item takes index 0 as help and index 1 as dial.
constexpr std::array<std::string_view, 2> kMenu = {"F1HELP", "F2DIAL"};
constexpr std::uint16_t kMenuItems = kMenu.size();
constexpr std::string_view kTitle = "  NEW";

constexpr int kLabelColumn = 4;
constexpr int kValueColumn = 19;
constexpr int kParityLabelColumn = 40;
constexpr int kParityValueColumn = 54;
// A value is blanked from its column to the end of the work area, so that a
// stored text longer than what can be typed leaves nothing behind.
constexpr int kValueWidth = 71 - kValueColumn;
constexpr std::size_t kLoginShown = 50;

// The order is the order in which RETURN visits the fields, and each value indexes kFields.
// kPastLast is both the number of fields and the sign that the form is finished.
enum Field : int { kNumber, kPbx, kLdAccess, kLdCode, kBaud, kParity, kLogin, kPastLast };

constexpr std::string_view kTypingPrompt = "Enter value, CONTROL-BACKSPACE to clear, RETURN or ESC";
constexpr std::string_view kPbxPrompt = "Y or N to use PBX, RETURN or ESC.";
constexpr std::string_view kLongDistancePrompt = "Y or N to use Long Distance, RETURN or ESC.";
constexpr std::string_view kSpacePrompt = "SPACE to change value, RETURN or ESC.";

struct FieldText {
  std::string_view label;
  int row;
  std::string_view prompt;
};
constexpr std::array<FieldText, kPastLast> kFields = {{
    {"Number   :", 0, kTypingPrompt},
    {"PBX      :", 1, kPbxPrompt},
    {"LD Access:", 2, kLongDistancePrompt},
    {"LD Code  :", 3, kLongDistancePrompt},
    {"Baud Rate:", 4, kSpacePrompt},
    {"Parity   :", 4, kSpacePrompt},
    {"Login    :", 5, kTypingPrompt},
}};

// SPACE steps the speed and the parity through these; a code not listed
// starts again at the first.
constexpr std::array<std::uint8_t, 4> kSpeedSteps = {0x40, 0x80, 0xA0, 0xFF};
constexpr std::array<std::uint8_t, 3> kParitySteps = {0x03, 0x1A, 0x0A};

// Steps to the code after the given one and wraps at the end. With the speeds, 40h gives 80h, FFh
// gives 40h, and an unlisted 00h also gives 40h.
std::uint8_t next_code(std::span<const std::uint8_t> steps, std::uint8_t code) {
  const auto it = std::find(steps.begin(), steps.end(), code);
  if (it == steps.end() || it + 1 == steps.end()) return steps.front();
  return *(it + 1);
}

bool number_character(std::uint8_t c) {
  constexpr std::string_view kSigns = "#*()-, ";
  return (c >= '0' && c <= '9') || kSigns.find(static_cast<char>(c)) != std::string_view::npos;
}

bool login_character(std::uint8_t c) { return c >= 0x20 && c <= 0x7E; }

struct Entry {
  pc::Machine& m;
  std::uint16_t ds;
  KtModemData& d;
  screen::Window w;
  int field = kNumber;
  // Characters typed since the field was entered or cleared, and so the index of the next one.
  // While it is 0, RETURN leaves the stored text as it is.
  std::size_t typed = 0;
  // The typed field as it stood when it was entered (or cleared): BACKSPACE
  // puts its byte back, so that what is typed and erased again changes nothing.
  std::array<std::uint8_t, settings::kLoginTextSize> before{};

  // A const Entry still hands out a writable block, because the settings live in the data segment
  // and not in the Entry.
  settings::ModemSettingsBlock& block() const { return d.settings.block; }
  pc::le16& selection() const { return d.setups.new_number_selection; }
};

// ---- the fields' texts ----------------------------------------------------------

bool typing_field(int field) { return field == kNumber || field == kLogin; }

// Any field but kNumber yields the login text, so callers check typing_field first or know that
// they are in a typing field.
std::span<std::uint8_t> typed_text(const Entry& e) {
  if (e.field == kNumber) return e.block().dial.entry_number[0].bytes;
  return e.block().entry_login[0].bytes;
}

// The text needs one byte more than this limit, since end_typing puts the closing zero at index
// `typed`, which can reach 20 or 50.
std::size_t typing_limit(int field) { return field == kNumber ? 20 : 50; }

void blank_value(const Entry& e, int row) {
  screen::window_text(e.w, std::string(kValueWidth, ' '), row, kValueColumn);
}

void show_number(const Entry& e) {
  blank_value(e, 0);
  screen::window_text(e.w, e.block().dial.entry_number[0].view(), 0, kValueColumn);
}

void show_login(const Entry& e) {
  blank_value(e, 5);
  screen::window_text(e.w, e.block().entry_login[0].view().substr(0, kLoginShown), 5, kValueColumn);
}

void show_pbx(const Entry& e) {
  blank_value(e, 1);
  const settings::DialSettings& dial = e.block().dial;
  if (dial.entry_pbx[0] != 0) screen::window_text(e.w, dial.pbx_prefix.view(), 1, kValueColumn);
}

// One flag governs both long-distance rows, so Y or N in either field shows or blanks the two
// together.
void show_long_distance(const Entry& e) {
  blank_value(e, 2);
  blank_value(e, 3);
  const settings::DialSettings& dial = e.block().dial;
  if (dial.entry_ld[0] == 0) return;
  screen::window_text(e.w, dial.access_code.view(), 2, kValueColumn);
  screen::window_text(e.w, dial.user_code.view(), 3, kValueColumn);
}

void show_baud(const Entry& e) {
  // Blanks four columns only: blank_value would run from column 19 to 70 and wipe the parity label
  // and value on the same row.
  screen::window_text(e.w, "    ", 4, kValueColumn);
  screen::window_text(e.w, baud_text(e.block().entry_baud[0]), 4, kValueColumn);
}

void show_parity(const Entry& e) {
  screen::window_text(e.w, parity_letter(e.block().entry_parity[0]), 4, kParityValueColumn);
}

void draw_menu(const Entry& e) { screen::draw_menu(e.w, kMenu, e.selection()); }

void draw(const Entry& e) {
  screen::clear_window_areas(e.w);
  draw_menu(e);
  screen::set_title(e.w, kTitle);
  e.d.dial_number = entry_number_offset(settings::kNewNumberEntry);
  for (int f = 0; f < kPastLast; ++f)
    screen::window_text(e.w, kFields[f].label, kFields[f].row,
                        f == kParity ? kParityLabelColumn : kLabelColumn);
  show_number(e);
  show_pbx(e);
  show_long_distance(e);
  show_baud(e);
  show_parity(e);
  show_login(e);
}

// The prompt of the field and the cursor where the next character goes.
void prompt(const Entry& e) {
  screen::clear_status_line(e.w);
  screen::set_status(e.w, kFields[e.field].prompt);
  const int row = kFields[e.field].row;
  const int column =
      e.field == kParity ? kParityValueColumn : kValueColumn + static_cast<int>(e.typed);
  // Work-area rows and columns as window rows and columns.
  screen::window_cursor(e.w, screen::kWorkTop + row, 1 + column);
}

// Also called with kPastLast, for which it just records the field, as that is no typing field.
void enter_field(Entry& e, int field) {
  e.field = field;
  e.typed = 0;
  if (!typing_field(field)) return;
  const std::span<const std::uint8_t> text = typed_text(e);
  std::copy(text.begin(), text.end(), e.before.begin());
}

// ---- field keys -----------------------------------------------------------------

using namespace screen::key_codes;
constexpr std::uint8_t kControlBackspace = 0x7F;
constexpr std::uint8_t kLineFeed = 0x0A;

// The typed text replaces the stored one from its first character on.
void end_typing(Entry& e) {
  // The zero cuts off what is left of the old text: "42" typed over "5551234" gives "4251234" in
  // memory until RETURN makes it "42". The redraw then removes the old tail from the screen.
  if (e.typed != 0) {
    typed_text(e)[e.typed] = 0;
    if (e.field == kNumber) {
      show_number(e);
    } else {
      show_login(e);
    }
  }
  enter_field(e, e.field + 1);
}

// Returns false for a refused character, which take_key answers with a beep. BACKSPACE at the
// start of a field counts as handled and stays silent.
bool typing_key(Entry& e, std::uint8_t c) {
  const int row = kFields[e.field].row;
  const std::span<std::uint8_t> text = typed_text(e);
  const std::size_t limit = typing_limit(e.field);
  switch (c) {
    case kReturn:
    case kLineFeed:
      end_typing(e);
      return true;
    case kBackspace:
      if (e.typed == 0) return true;
      --e.typed;
      text[e.typed] = e.before[e.typed];
      screen::window_text(e.w, " ", row, kValueColumn + static_cast<int>(e.typed));
      return true;
    case kControlBackspace:
      std::fill_n(text.begin(), limit, std::uint8_t{0});
      // The saved copy is cleared too, otherwise a later BACKSPACE would bring back bytes of the
      // cleared text.
      std::copy(text.begin(), text.end(), e.before.begin());
      blank_value(e, row);
      e.typed = 0;
      return true;
    default:
      break;
  }
  const bool accepted = e.field == kNumber ? number_character(c) : login_character(c);
  if (!accepted || e.typed >= limit) return false;
  text[e.typed] = c;
  const char shown[2] = {static_cast<char>(c), 0};
  screen::window_text(e.w, shown, row, kValueColumn + static_cast<int>(e.typed));
  ++e.typed;
  return true;
}

// Y and N set the flag and stay in the field, so the answer can be changed until RETURN moves on.
bool flag_key(Entry& e, std::uint8_t c) {
  settings::DialSettings& dial = e.block().dial;
  pc::u8& flag = e.field == kPbx ? dial.entry_pbx[0] : dial.entry_ld[0];
  switch (c) {
    case 'Y':
    case 'y':
      flag = 1;
      break;
    case 'N':
    case 'n':
      flag = 0;
      break;
    case kReturn:
    case kLineFeed:
      enter_field(e, e.field + 1);
      return true;
    default:
      return false;
  }
  if (e.field == kPbx) {
    show_pbx(e);
  } else {
    show_long_distance(e);
  }
  return true;
}

// The stepped code is the port's from now on as well.
bool code_key(Entry& e, std::uint8_t c) {
  settings::ModemSettingsBlock& b = e.block();
  switch (c) {
    case ' ':
      if (e.field == kBaud) {
        b.entry_baud[0] = next_code(kSpeedSteps, b.entry_baud[0]);
        e.d.serial.port_speed_code = b.entry_baud[0];
        show_baud(e);
      } else {
        b.entry_parity[0] = next_code(kParitySteps, b.entry_parity[0]);
        e.d.serial.port_line_code = b.entry_parity[0];
        show_parity(e);
      }
      return true;
    case kReturn:
    case kLineFeed:
      enter_field(e, e.field + 1);
      return true;
    default:
      return false;
  }
}

bool field_key(Entry& e, std::uint8_t c) {
  if (typing_field(e.field)) return typing_key(e, c);
  if (e.field == kBaud || e.field == kParity) return code_key(e, c);
  return flag_key(e, c);
}

// ---- keys of every field ----------------------------------------------------------

enum class Outcome { next_key, dial };

void help(const Entry& e) {
  screen::show_help(e.w, modem_help(), kHelpNewNumberPage);
  screen::set_title(e.w, kTitle);
}

Outcome run_item(const Entry& e, std::uint16_t item) {
  // The remainder keeps a stored selection beyond the menu usable: 3 acts as item 1 and dials.
  if (item % kMenuItems == 1) return Outcome::dial;
  help(e);
  return Outcome::next_key;
}

std::optional<Outcome> scan_code_key(Entry& e, std::uint16_t key) {
  switch (screen::key_scan_code(key)) {
    case kF1:
      return run_item(e, 0);
    case kF2:
      return run_item(e, 1);
    default:
      break;
  }
  // Two items: numpad + and - both go to the other one.
  const bool taken = screen::take_menu_key(e.w, key, [&](int) {
    e.selection() = static_cast<std::uint16_t>((e.selection() + 1) % kMenuItems);
    draw_menu(e);
  });
  return taken ? std::optional<Outcome>(Outcome::next_key) : std::nullopt;
}

Outcome take_key(Entry& e, std::uint16_t key) {
  const std::uint8_t scan = screen::key_scan_code(key);
  const std::uint8_t character = screen::key_character(key);
  if (const std::optional<Outcome> done = scan_code_key(e, key)) return *done;
  if (character == 0 && scan == e.d.reslib.invocation_scan_code) {
    close_modem_window(e.m, e.ds);
    resident::feed_invocation_key_and_return(e.m, e.ds);
  }
  switch (character) {
    case kCtrlE:
      return run_item(e, e.selection());
    case kEsc:
      close_modem_window(e.m, e.ds);
      resident::return_to_application(e.m, e.ds);
    default:
      break;
  }
  if (!field_key(e, character)) screen::beep(e.m);
  return e.field == kPastLast ? Outcome::dial : Outcome::next_key;
}

}  // namespace

void new_number_entry(pc::Machine& m, std::uint16_t ds) {
  Entry e{.m = m, .ds = ds, .d = modem_data(m, ds), .w = modem_window(m, ds)};
  // Whatever call the line holds ends here.
  drop_line(serial_context(m, ds));
  draw(e);
  // The field already starts as kNumber, but this call is still needed to save the stored number
  // in `before` for BACKSPACE.
  enter_field(e, kNumber);
  for (;;) {
    // Repeated before each key, since the last one may have changed the field, the typed count or
    // the window's position.
    prompt(e);
    if (take_key(e, screen::read_key(m)) == Outcome::dial) break;
  }
  dial_screen(m, ds, settings::kNewNumberEntry);
}

}  // namespace modem
