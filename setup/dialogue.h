#pragma once
// The setup dialogue's shared state and the conventions of all its screens:
// proposed answers, single-key questions, typed answers and the entry check.
#include <cstdint>
#include <string>
#include <string_view>

#include "setup/dialogue_screen.h"
#include "setup/setup_answers.h"
#include "setup/setup_files.h"

namespace setup {

struct Dialogue {
  SetupScreen& screen;
  SetupFiles& files;
  SetupAnswers answers;
  // Length of the last entry that went through check_entry, before any cut.
  std::size_t last_entry_length = 0;
};

inline constexpr std::string_view kHint = "Press RETURN to use the proposed response.";
inline constexpr std::string_view kReviewQuestion = "Are these all correct (y/n)? Y";

// What a single key means to a yes/no question.
enum class KeyAnswer { yes, no, keep, other };
KeyAnswer key_answer(std::uint16_t key);
// Reads one key (ask_key): the key word and its meaning.
struct AskedKey {
  std::uint16_t key;
  KeyAnswer answer;
};
AskedKey ask_key(Dialogue& d);

// Reads a typed answer at the position (ask_line); empty keeps the proposal.
std::string ask_line(Dialogue& d, int row, int column);

enum class EntryCheck { good, too_long, bad_characters };
inline constexpr std::size_t kLongestNumber = 14;
// Sets last_entry_length, cuts a too long entry to 14 characters and writes
// the complaint at the message row, column 5.
EntryCheck check_entry(Dialogue& d, std::string& entry, int message_row);
// The length test alone: cuts and complains as check_entry does.
bool refuse_long_entry(Dialogue& d, std::string& entry, int message_row);

bool has_backslash(std::string_view entry);

// Writes `width` blanks at the position, then the text there.
void show_value(Dialogue& d, int row, int column, int width, std::string_view text);
// The same for a proposal drawn where an entry of `typed` characters was
// just typed: the blanks reach as far as the entry did when it ran further,
// so that what is shown is what RETURN keeps.
void show_proposal(Dialogue& d, int row, int column, int width, std::size_t typed,
                   std::string_view text);
// The columns from the column to the end of its row.
int to_row_end(int column);
// The prompt line of a preset screen: 74 blanks at column 5, then the text.
void prompt(Dialogue& d, int row, std::string_view text);
// The question whether to set up a part (voice or modem presets), alone on a
// cleared screen with the hint below it, asked until it gets Y, N or RETURN
// (yes); other keys beep.
bool wants_part(Dialogue& d, std::string_view question);
// A text padded with blanks to the width (a key text before its value).
std::string padded(std::string_view text, std::size_t width);

// The three parts of the run, each writing its block of the new file; each
// returns false when that block could not be written and the run must end.
void opening_screen(Dialogue& d);
bool general_questions(Dialogue& d);
bool voice_presets(Dialogue& d);
bool modem_presets(Dialogue& d);
void closing_screens(Dialogue& d);
// In place of the closing screens when config.dwv could not be written;
// `kept_in_new_file` when only its replacement failed.
void not_written_screen(Dialogue& d, bool kept_in_new_file);

inline constexpr int kExitSetupComplete = 0;
inline constexpr int kExitNotWritten = 1;

// The whole run: defaults, config.dwv read back, the dialogue, the new file in
// the old one's place; the exit code.
int run_dwvsetup(SetupScreen& screen, SetupFiles& files);

}  // namespace setup
