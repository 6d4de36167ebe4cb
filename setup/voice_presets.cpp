// The three preset numbers of the voice dialer, appended to the new config.dwv
// as its voice preset block.
#include "setup/config_update.h"
#include "setup/dialogue.h"

namespace setup {
namespace {

constexpr std::string_view kQuestion =
    "Do you want to specify three frequently called numbers for voice comm. (y/n)? Y";
constexpr int kPromptRow = 15;
constexpr int kValueColumn = 32;
constexpr int kValueWidth = 40;
constexpr int kNumberRow = 8;
constexpr int kPbxRow = 10;
constexpr int kLongDistanceRow = 11;

// A missing prefix or access code forces the flag to N, even over a stored Y. Where the service
// exists a stored answer stays, and an empty one becomes Y.
void fill_flags(const SetupAnswers& a, VoicePresetAnswers& p) {
  if (a.pbx_prefix.empty()) p.use_pbx = "N";
  if (a.access_code.empty()) p.use_ld = "N";
  if (p.use_pbx.empty() && !a.pbx_prefix.empty()) p.use_pbx = "Y";
  if (p.use_ld.empty() && (!a.access_code.empty() || !a.user_code.empty())) p.use_ld = "Y";
}

// Over a cleared screen, or (`clear` false) over what is there.
void draw_form(Dialogue& d, int preset, const VoicePresetAnswers& p, bool clear = true) {
  const SetupAnswers& a = d.answers;
  if (clear) d.screen.clear();
  d.screen.write_at(1, 30, "Phone Dialer for Voice Comm. Setup");
  d.screen.write_at(kNumberRow, 5, "PHONE " + std::to_string(preset) + "                 -- ");
  if (!a.pbx_prefix.empty()) d.screen.write_at(kPbxRow, 5, "PBX                     -- ");
  if (!a.access_code.empty()) d.screen.write_at(kLongDistanceRow, 5, "LONG DISTANCE           -- ");
  show_value(d, kNumberRow, kValueColumn, kValueWidth, p.number);
  if (!a.pbx_prefix.empty()) show_value(d, kPbxRow, kValueColumn, kValueWidth, p.use_pbx);
  if (!a.access_code.empty()) show_value(d, kLongDistanceRow, kValueColumn, kValueWidth, p.use_ld);
}

// A flag question on the prompt row: yes or no set and show the flag at once,
// RETURN keeps it, any other key beeps.
void ask_flag(Dialogue& d, std::string_view question, std::string& flag, int shown_row) {
  prompt(d, kPromptRow, std::string(question) + flag);
  // The prompt ends with the present flag, and the cursor goes onto it, counting on text that
  // starts in column 5: the 31 characters of the PBX question give column 36.
  d.screen.locate(kPromptRow, 5 + static_cast<int>(question.size()));
  for (;;) {
    switch (ask_key(d).answer) {
      case KeyAnswer::yes:
        flag = "Y";
        show_value(d, shown_row, kValueColumn, kValueWidth, flag);
        return;
      case KeyAnswer::no:
        flag = "N";
        show_value(d, shown_row, kValueColumn, kValueWidth, flag);
        return;
      case KeyAnswer::keep:
        return;
      case KeyAnswer::other:
        d.screen.beep();
    }
  }
}

// The number as proposed after an entry of `typed` characters, so that what is
// shown is what RETURN keeps. An entry that ran past the value's columns has
// written over the form: it is blanked and the form drawn over it again.
void show_number(Dialogue& d, int preset, const VoicePresetAnswers& p, std::size_t typed) {
  if (typed <= static_cast<std::size_t>(kValueWidth)) {
    show_value(d, kNumberRow, kValueColumn, kValueWidth, p.number);
    return;
  }
  show_value(d, kNumberRow, kValueColumn, static_cast<int>(typed), "");
  draw_form(d, preset, p, false);
}

// The number, as often as the entry check refuses it; gives the last entry.
std::string ask_number(Dialogue& d, int preset, VoicePresetAnswers& p) {
  for (std::size_t typed = 0;;) {
    show_number(d, preset, p, typed);
    std::string entry = ask_line(d, kNumberRow, kValueColumn);
    typed = entry.size();
    if (has_backslash(entry)) {
      p.number.clear();
      show_value(d, kNumberRow, kValueColumn, kValueWidth, p.number);
      return entry;
    }
    if (entry.empty()) return entry;
    std::string checked = entry;
    const EntryCheck check = check_entry(d, checked, kPromptRow);
    p.number = checked;
    if (check == EntryCheck::good) {
      show_value(d, kNumberRow, kValueColumn, kValueWidth, p.number);
      return entry;
    }
  }
}

void edit_preset(Dialogue& d, int preset, VoicePresetAnswers& p) {
  const SetupAnswers& a = d.answers;
  for (;;) {
    prompt(d, kPromptRow, "Enter a phone number.");
    // An entry running past the form's values has written over them.
    if (ask_number(d, preset, p).size() > static_cast<std::size_t>(kValueWidth))
      draw_form(d, preset, p);
    d.screen.write_at(13, 5, kHint);
    if (!a.pbx_prefix.empty()) ask_flag(d, "Use PBX for this number (y/n)? ", p.use_pbx, kPbxRow);
    if (!a.access_code.empty())
      ask_flag(d, "Use long distance service for this number (y/n)? ", p.use_ld, kLongDistanceRow);
    prompt(d, kPromptRow, kReviewQuestion);
    d.screen.locate(kPromptRow, 5 + static_cast<int>(kReviewQuestion.size()) - 1);
    for (;;) {
      KeyAnswer answer = ask_key(d).answer;
      if (answer == KeyAnswer::yes || answer == KeyAnswer::keep) return;
      if (answer == KeyAnswer::no) break;
    }
  }
}

}  // namespace

bool voice_presets(Dialogue& d) {
  if (!wants_part(d, kQuestion)) return true;
  for (int preset = 1; preset <= kPresetCount; ++preset) {
    VoicePresetAnswers p = d.answers.voice_presets[preset - 1];
    fill_flags(d.answers, p);
    draw_form(d, preset, p);
    edit_preset(d, preset, p);
    d.answers.voice_presets[preset - 1] = p;
  }
  return write_new_block(d.files, ConfigBlock::voice, d.answers);
}

}  // namespace setup
