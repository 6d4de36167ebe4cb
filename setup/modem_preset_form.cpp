/*
 * Shows one modem preset as a form and walks through its values, changing the caller's
 * ModemPresetAnswers directly. fill_modem_preset settles empty values and those the general
 * answers rule out, draw_modem_form paints labels and values, and edit_modem_preset asks for each
 * value in turn until the review is accepted. Prompts and complaints share one row below the form.
 * Typed entries may run past their columns, so the steps keep the typed length and redraw the form
 * when it has been overwritten.
 */
#include "setup/modem_preset_form.h"

#include <array>

#include "setup/login_script_check.h"

namespace setup {
namespace {

constexpr int kPromptRow = 20;
constexpr int kLoginRow = 10;
constexpr std::size_t kLongestLogin = 127;
constexpr int kLongestShownEntry = 40;

// Where each value stands and how many columns are blanked before it is shown.
struct Place {
  int row, column, width;
};
constexpr Place kName{3, 32, 40};
constexpr Place kNumber{4, 32, 40};
constexpr Place kPbx{6, 32, 12};
constexpr Place kLongDistance{6, 72, 7};
constexpr Place kScreen{7, 32, 10};
constexpr Place kTerminal{7, 72, 7};
// The login takes two rows: 127 characters from row 10, column 1 end in row 11, column 47, just
// above the baud rate.
constexpr Place kLogin{kLoginRow, 1, static_cast<int>(kLongestLogin)};
constexpr Place kBaud{12, 32, 40};
constexpr Place kParity{13, 32, 40};

void show(Dialogue& d, const Place& p, std::string_view text) {
  show_value(d, p.row, p.column, p.width, text);
}
// A value as proposed after an entry of `typed` characters at its place, so
// that what is shown is what RETURN keeps. An entry that ran past the value's
// columns has written over the form: it is blanked and the form drawn over it again.
void show_after_entry(Dialogue& d, int preset, const ModemPresetAnswers& preset_values,
                      const Place& p, std::size_t typed, std::string_view text) {
  // The name's columns are 32 to 71; an entry of 60 characters runs into row 4 and over the PHONE
  // label. The redraw takes the value from preset_values and not from `text`, so the caller must
  // have stored it there first. It does not clear the screen, which would wipe a complaint on the
  // prompt row.
  if (typed <= static_cast<std::size_t>(p.width)) return show(d, p, text);
  show_value(d, p.row, p.column, static_cast<int>(typed), "");
  draw_modem_form(d, preset, preset_values, false);
}

// Anything but FULL, an empty value included, shows as N.
std::string_view screen_flag(const ModemPresetAnswers& p) { return p.screen == "FULL" ? "Y" : "N"; }

// A value's successor for the keys that step through its choices; anything
// unknown steps to the first choice.
template <std::size_t N>
std::string next_of(const std::array<std::string_view, N>& cycle, const std::string& value) {
  // VT100 stands at 2 of 3, and (2 + 1) % 3 = 0 leads back to DUMB.
  for (std::size_t i = 0; i < N; ++i)
    if (cycle[i] == value) return std::string(cycle[(i + 1) % N]);
  return std::string(cycle[0]);
}
constexpr std::array<std::string_view, 3> kTerminals{"DUMB", "VT52", "VT100"};
constexpr std::array<std::string_view, 4> kBauds{"300", "1200", "2400", "AUTO"};
constexpr std::array<std::string_view, 3> kParities{"E", "O", "N"};

// An empty side is not written. The last two help lines need it: their left text runs past column
// 33.
struct HelpLine {
  int row;
  std::string_view left;   // from column 5
  std::string_view right;  // from column 33
};
constexpr std::array<HelpLine, 7> kLoginHelp{{
    {18, "P(nn)", "Pause for nn seconds"},
    {19, "W(\"string\"[,nn])", "Wait for string \"string\", up to nn seconds"},
    {20, "S(\"string\")", "Send string \"string\""},
    {21, "K(\"string1\"[,\"string2\"])", "Prompt with \"string1\", send user-input string,"},
    {22, "", "send \"string2\", if specified"},
    {23, "Special Characters:      \\R  Return      \\\"  Quote   \\B  Backspace", ""},
    {24, "  ^a  CTRL of letter a   \\N  Linefeed    \\T  Tab     \\\\  Backslash", ""},
}};

// Both rows are included; the blanks reach from column 5 to 78.
void blank_rows(Dialogue& d, int first, int last) {
  for (int row = first; row <= last; ++row) d.screen.write_at(row, 5, std::string(74, ' '));
}

void login_help(Dialogue& d) {
  prompt(d, 16, "Enter auto-login string.  You may enter up to 127 characters");
  blank_rows(d, 18, 24);
  for (const HelpLine& line : kLoginHelp) {
    if (!line.left.empty()) d.screen.write_at(line.row, 5, line.left);
    if (!line.right.empty()) d.screen.write_at(line.row, 33, line.right);
  }
}

// A yes/no question on the prompt row; RETURN keeps, other keys beep.
KeyAnswer ask_yes_no(Dialogue& d, std::string_view question, std::string_view value) {
  prompt(d, kPromptRow, std::string(question) + std::string(value));
  // The value follows the question, so the cursor stands on it: a question of 24 characters puts
  // it in column 29.
  d.screen.locate(kPromptRow, 5 + static_cast<int>(question.size()));
  for (;;) {
    KeyAnswer answer = ask_key(d).answer;
    if (answer != KeyAnswer::other) return answer;
    d.screen.beep();
  }
}

void ask_flag(Dialogue& d, std::string_view question, std::string& flag, const Place& shown) {
  KeyAnswer answer = ask_yes_no(d, question, flag);
  // The flag is already on the form, so keeping it needs no drawing.
  if (answer == KeyAnswer::keep) return;
  flag = answer == KeyAnswer::yes ? "Y" : "N";
  show(d, shown, flag);
}

// A name may hold any character but a backslash, so only its length is tested. A backslash empties
// the stored name and asks again; an entry over 14 characters is cut, stored and proposed, and
// RETURN then accepts it.
void service_name(Dialogue& d, int preset, ModemPresetAnswers& p) {
  std::size_t typed = 0;
  for (;;) {
    show_after_entry(d, preset, p, kName, typed, p.service_name);
    std::string entry = ask_line(d, kName.row, kName.column);
    // Must be read before refuse_long_entry shortens the entry, or the next round would blank too
    // few columns.
    typed = entry.size();
    if (has_backslash(entry)) {
      p.service_name.clear();
      continue;
    }
    if (entry.empty()) return;
    const bool refused = refuse_long_entry(d, entry, kPromptRow);
    p.service_name = entry;
    if (!refused) {
      show(d, kName, p.service_name);
      return;
    }
  }
}

// Gives the entry that ended the step.
std::string number(Dialogue& d, int preset, ModemPresetAnswers& p) {
  std::size_t typed = 0;
  for (;;) {
    show_after_entry(d, preset, p, kNumber, typed, p.number);
    std::string entry = ask_line(d, kNumber.row, kNumber.column);
    typed = entry.size();
    if (has_backslash(entry)) {
      p.number.clear();
      show(d, kNumber, p.number);
      // Unlike in service_name, a backslash ends the step and leaves the preset without a number.
      // show() has blanked only 40 columns, and the caller sees from the returned length whether
      // the entry ran further.
      return entry;
    }
    if (entry.empty()) return entry;
    // The check cuts this copy, so the entry that is returned keeps its typed length.
    std::string checked = entry;
    const EntryCheck check = check_entry(d, checked, kPromptRow);
    p.number = checked;
    if (check == EntryCheck::good) {
      show(d, kNumber, p.number);
      return entry;
    }
  }
}

// A value stepped by any key but RETURN, with the cursor on it.
template <typename Step>
void step_through(Dialogue& d, std::string_view question, const Place& place, Step step) {
  prompt(d, kPromptRow, question);
  for (;;) {
    // Drawing a changed value leaves the cursor behind it, so it is put back before each key.
    d.screen.locate(place.row, place.column);
    if ((d.screen.read_key() & 0xFF) == '\r') return;
    // A step that returns false ends the question just as RETURN does.
    if (!step()) return;
  }
}

// Asks until the script is valid and short enough. Each round draws the help and the stored login
// again, so a refused script disappears and the earlier login is the proposal.
void auto_login(Dialogue& d, int preset, ModemPresetAnswers& p) {
  for (;;) {
    login_help(d);
    show(d, kLogin, p.login);
    std::string entry = ask_line(d, kLogin.row, kLogin.column);
    // The line editor takes up to 255 characters, which from row 10 reach row 13 and cover the
    // baud rate and parity. Up to 127 characters, show() at the top of the loop blanks them all,
    // so this test comes before the script check.
    if (entry.size() > kLongestLogin) {
      // It has run over the values below the login: all are drawn again.
      draw_modem_form(d, preset, p);
      continue;
    }
    // The check also strips blanks between commands, so the login is stored without them.
    if (!check_login_script(entry)) continue;
    // An empty entry passes the check and keeps the login as it was; so does one of blanks alone,
    // which the check has emptied.
    if (!entry.empty()) {
      p.login = entry;
      show(d, kLogin, p.login);
    }
    break;
  }
  // Clears the help's prompt on row 16 as well as its lines, and the RETURN hint's row with them.
  blank_rows(d, 16, 24);
}

}  // namespace

// The general answers outrank the preset: a use_pbx of Y becomes N when no prefix is set. With a
// prefix, a stored Y or N stays and only an empty flag becomes Y. The remaining values get a
// default only when empty.
void fill_modem_preset(const SetupAnswers& a, ModemPresetAnswers& p) {
  if (a.pbx_prefix.empty()) p.use_pbx = "N";
  if (a.access_code.empty()) p.use_ld = "N";
  if (p.use_pbx.empty() && !a.pbx_prefix.empty()) p.use_pbx = "Y";
  if (p.use_ld.empty() && (!a.access_code.empty() || !a.user_code.empty())) p.use_ld = "Y";
  if (p.baud.empty()) p.baud = "AUTO";
  if (p.parity.empty()) p.parity = "N";
  if (p.screen.empty()) p.screen = "MINI";
  if (p.terminal.empty()) p.terminal = "DUMB";
}

// The PBX and long distance fields appear only when the general answers hold a prefix or an access
// code, the same conditions under which edit_modem_preset asks about them.
void draw_modem_form(Dialogue& d, int preset, const ModemPresetAnswers& p, bool clear) {
  const SetupAnswers& a = d.answers;
  if (clear) d.screen.clear();
  d.screen.write_at(1, 30, "DialWave Setup");
  // The labels are 27 characters long, which puts the values in column 32, or 72 for those from
  // column 45; this one leaves room for a preset number of one digit.
  d.screen.write_at(3, 5, "SERVICE NAME " + std::to_string(preset) + "          -- ");
  d.screen.write_at(4, 5, "PHONE                   -- ");
  if (!a.pbx_prefix.empty()) d.screen.write_at(6, 5, "PBX                     -- ");
  if (!a.access_code.empty()) d.screen.write_at(6, 45, "LONG DISTANCE           -- ");
  d.screen.write_at(7, 5, "FULL SCREEN             -- ");
  d.screen.write_at(7, 45, "TERMINAL TYPE           -- ");
  d.screen.write_at(9, 5, "AUTO LOGIN");
  d.screen.write_at(12, 5, "BAUD RATE               -- ");
  d.screen.write_at(13, 5, "PARITY                  -- ");

  show(d, kName, p.service_name);
  show(d, kNumber, p.number);
  if (!a.pbx_prefix.empty()) show(d, kPbx, p.use_pbx);
  if (!a.access_code.empty()) show(d, kLongDistance, p.use_ld);
  show(d, kScreen, screen_flag(p));
  show(d, kTerminal, p.terminal);
  show(d, kLogin, p.login);
  show(d, kBaud, p.baud);
  show(d, kParity, p.parity);
}

// Each answer is stored in `p` as it is given, so answering N at the review starts over with the
// new values as proposals, and there is no way back to the old ones.
void edit_modem_preset(Dialogue& d, int preset, ModemPresetAnswers& p) {
  const SetupAnswers& a = d.answers;
  for (;;) {
    prompt(d, kPromptRow, "Enter information service name.");
    service_name(d, preset, p);
    prompt(d, kPromptRow, "Enter a phone number.");
    // In practice this is an entry with a backslash: an accepted number has at most 14 characters,
    // and a kept one returns an empty entry.
    if (number(d, preset, p).size() > static_cast<std::size_t>(kLongestShownEntry))
      draw_modem_form(d, preset, p);
    // Written on every pass, because auto_login blanks this row.
    d.screen.write_at(18, 5, kHint);
    if (!a.pbx_prefix.empty()) ask_flag(d, "Use PBX for this number (y/n)? ", p.use_pbx, kPbx);
    if (!a.access_code.empty())
      ask_flag(d, "Use long distance for this number (y/n)? ", p.use_ld, kLongDistance);
    // The question works in Y and N while the preset stores FULL or MINI, so the answer is
    // translated both ways.
    const KeyAnswer full = ask_yes_no(d, "Full screen mode (y/n)? ", screen_flag(p));
    if (full != KeyAnswer::keep) {
      p.screen = full == KeyAnswer::yes ? "FULL" : "MINI";
      show(d, kScreen, screen_flag(p));
    }
    step_through(d, "Press SPACE to change the terminal type.", kTerminal, [&] {
      p.terminal = next_of(kTerminals, p.terminal);
      show(d, kTerminal, p.terminal);
      return true;
    });
    auto_login(d, preset, p);
    step_through(d, "Press SPACE to change the baud rate.", kBaud, [&] {
      p.baud = next_of(kBauds, p.baud);
      show(d, kBaud, p.baud);
      return true;
    });
    step_through(d, "Press SPACE to change the parity.", kParity, [&] {
      // A parity of no known letter is left as it is, and the step ends.
      if (p.parity != "E" && p.parity != "O" && p.parity != "N") return false;
      p.parity = next_of(kParities, p.parity);
      show(d, kParity, p.parity);
      return true;
    });
    prompt(d, kPromptRow, kReviewQuestion);
    d.screen.locate(kPromptRow, 5 + static_cast<int>(kReviewQuestion.size()) - 1);
    for (;;) {
      KeyAnswer answer = ask_key(d).answer;
      if (answer == KeyAnswer::yes || answer == KeyAnswer::keep) return;
      // Leaves only the key loop; the outer loop then asks for everything again. Other keys are
      // passed over without a beep.
      if (answer == KeyAnswer::no) break;
    }
  }
}

}  // namespace setup
