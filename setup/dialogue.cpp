/*
 * Runs the setup from the stored answers to the replaced file, and holds the entry helpers the
 * screens share. One Dialogue, built in run_dwvsetup, carries the answers through the general,
 * voice and modem parts in turn, so a later part sees what an earlier one settled. The entry check
 * records the typed length before it cuts, and a screen can pass that length to show_proposal to
 * blank all that was typed.
 */
#include "setup/dialogue.h"

#include <algorithm>

#include "setup/config_file.h"
#include "setup/config_reader.h"
#include "setup/config_update.h"

namespace setup {
namespace {

constexpr std::string_view kNumberCharacters = "0123456789*#-() ";
constexpr std::string_view kTooLong = "String must be less than 15 characters long.";
constexpr std::string_view kBadCharacters = "Number contains invalid characters.";
constexpr int kMessageColumn = 5;
constexpr int kPromptWidth = 74;

}  // namespace

KeyAnswer key_answer(std::uint16_t key) {
  switch (key & 0xFF) {
    case 'y':
    case 'Y':
      return KeyAnswer::yes;
    case 'n':
    case 'N':
      return KeyAnswer::no;
    case '\r':
      return KeyAnswer::keep;
    default:
      return KeyAnswer::other;
  }
}

AskedKey ask_key(Dialogue& d) {
  std::uint16_t key = d.screen.read_key();
  // An extended key (character 0) never matches an answer.
  if ((key & 0xFF) == 0) return {key, KeyAnswer::other};
  return {key, key_answer(key)};
}

std::string ask_line(Dialogue& d, int row, int column) {
  d.screen.locate(row, column);
  return d.screen.read_line();
}

bool wants_part(Dialogue& d, std::string_view question) {
  for (;;) {
    d.screen.clear();
    d.screen.show_cursor();
    d.screen.write_at(7, 1, kHint);
    d.screen.write_at(5, 1, question);
    // The question starts in column 1, so its length is also the column of its last character, and
    // the cursor lands on that one.
    d.screen.locate(5, static_cast<int>(question.size()));
    switch (ask_key(d).answer) {
      case KeyAnswer::no:
        return false;
      case KeyAnswer::yes:
      case KeyAnswer::keep:
        return true;
      case KeyAnswer::other:
        d.screen.beep();
    }
  }
}

bool refuse_long_entry(Dialogue& d, std::string& entry, int message_row) {
  // Taken before the cut: after an entry of 20 characters this holds 20, while the entry itself is
  // down to 14.
  d.last_entry_length = entry.size();
  if (entry.size() <= kLongestNumber) return false;
  // The 44 characters and 20 blanks cover columns 5 to 68, so nothing of the 35-character
  // complaint about bad characters shows behind them.
  d.screen.write_at(message_row, kMessageColumn, std::string(kTooLong) + std::string(20, ' '));
  entry.resize(kLongestNumber);
  return true;
}

EntryCheck check_entry(Dialogue& d, std::string& entry, int message_row) {
  // Length goes first and ends the check, so an entry gets one complaint at most and a cut one is
  // not searched for bad characters.
  if (refuse_long_entry(d, entry, message_row)) return EntryCheck::too_long;
  if (entry.find_first_not_of(kNumberCharacters) != std::string::npos) {
    d.screen.write_at(message_row, kMessageColumn,
                      std::string(kBadCharacters) + std::string(30, ' '));
    return EntryCheck::bad_characters;
  }
  return EntryCheck::good;
}

bool has_backslash(std::string_view entry) { return entry.find('\\') != std::string_view::npos; }

void show_value(Dialogue& d, int row, int column, int width, std::string_view text) {
  d.screen.write_at(row, column, std::string(static_cast<std::size_t>(width), ' '));
  d.screen.write_at(row, column, text);
}

void show_proposal(Dialogue& d, int row, int column, int width, std::size_t typed,
                   std::string_view text) {
  // With a width of 7 and 12 characters typed, 12 columns are blanked.
  show_value(d, row, column, std::max(width, static_cast<int>(typed)), text);
}

int to_row_end(int column) { return kScreenColumns - column + 1; }

void prompt(Dialogue& d, int row, std::string_view text) {
  d.screen.write_at(row, kMessageColumn, std::string(kPromptWidth, ' '));
  d.screen.write_at(row, kMessageColumn, text);
}

std::string padded(std::string_view text, std::size_t width) {
  std::string result(text);
  if (result.size() < width) result.resize(width, ' ');
  return result;
}

int run_dwvsetup(SetupScreen& screen, SetupFiles& files) {
  Dialogue d{screen, files, SetupAnswers{}};
  std::optional<std::string> file = files.read(kConfigFileName);
  read_config_file(d.answers, file ? std::optional<std::string_view>(*file) : std::nullopt);
  opening_screen(d);
  // The general part must come first: its block creates the new file that the preset blocks are
  // appended to. The first part to fail keeps the later ones from running.
  if (!general_questions(d) || !voice_presets(d) || !modem_presets(d)) {
    discard_new_file(files);
    not_written_screen(d, false);
    return kExitNotWritten;
  }
  if (!replace_config_file(files)) {
    not_written_screen(d, true);
    return kExitNotWritten;
  }
  closing_screens(d);
  return kExitSetupComplete;
}

}  // namespace setup
