// The opening screen, the questions about the serial port and the telephone
// line, and their review, which writes the general block of the new config.dwv.
#include "settings/initial_blocks.h"
#include "setup/config_update.h"
#include "setup/dialogue.h"
#include "setup/number_format.h"
#include "setup/number_reader.h"

namespace setup {
namespace {

constexpr std::string_view kInvalidResponse = "Invalid Response.";

// Starts a question on an empty screen, so a message left by the question before it disappears
// here. The hint's row is a parameter because the questions stand at different heights.
void question_screen(Dialogue& d, int hint_row) {
  d.screen.clear();
  d.screen.show_cursor();
  d.screen.write_at(hint_row, 10, kHint);
}

// PBX use and long distance have no flag of their own in the general answers: callers pass whether
// the code is non-empty, and this gives the letter to propose.
std::string_view yes_no(bool yes) { return yes ? "Y" : "N"; }

// Writes the question with its proposed answer and puts the cursor on it.
void ask_at(Dialogue& d, int row, int column, std::string_view question, std::string_view value) {
  d.screen.write_at(row, column, question);
  d.screen.write(value);
  d.screen.locate(row, column + static_cast<int>(question.size()));
}

// Loops until 1, 2 or RETURN is pressed. RETURN keeps comm_port as it stands; another key brings
// the message and then the question again.
void serial_port(Dialogue& d) {
  question_screen(d, 12);
  d.screen.write_at(5, 10, "1 -- Serial Port #1 (COM1:)");
  d.screen.write_at(6, 10, "2 -- Serial Port #2 (COM2:)");
  for (;;) {
    // The free number's sign position comes first; the cursor goes on the digit.
    ask_at(d, 10, 10, "Which Serial Port are you using?", format_free_number(d.answers.comm_port));
    // The question has 32 characters from column 10, so the sign falls on column 42 and the digit
    // on 43. ask_at leaves the cursor on 42, hence this second move.
    d.screen.locate(10, 43);
    // The comparison uses the low byte of the key alone, so bits that read_key sets above it have
    // no effect on the choice.
    switch (d.screen.read_key() & 0xFF) {
      case '1':
        d.answers.comm_port = 1;
        return;
      case '2':
        d.answers.comm_port = 2;
        return;
      case '\r':
        return;
    }
    d.screen.write_at(12, 10, "Invalid Serial Port.");
  }
}

// The answer is stored as the letter itself, which is what the question proposes on the next round
// and what the review prints. The error message on row 12 touches neither the question on row 8
// nor the hint on row 10.
void touch_tone(Dialogue& d) {
  question_screen(d, 10);
  for (;;) {
    ask_at(d, 8, 10, "Do you have touch tone dialing (y/n)? ", d.answers.touch_tone);
    switch (ask_key(d).answer) {
      case KeyAnswer::yes:
        d.answers.touch_tone = "Y";
        return;
      case KeyAnswer::no:
        d.answers.touch_tone = "N";
        return;
      case KeyAnswer::keep:
        return;
      case KeyAnswer::other:
        d.screen.write_at(12, 10, kInvalidResponse);
    }
  }
}

// True when the outside-line sequence is asked for next.
bool pbx_question(Dialogue& d) {
  question_screen(d, 10);
  d.screen.write_at(7, 10, "Do you dial a sequence to get an outside line");
  for (;;) {
    // The proposal is derived from the stored prefix: a non-empty one proposes Y, an empty one N.
    ask_at(d, 8, 10, "(are you using a PBX) (y/n)? ", yes_no(!d.answers.pbx_prefix.empty()));
    switch (ask_key(d).answer) {
      case KeyAnswer::yes:
        // Yes changes no answer yet. outside_line_sequence asks for the prefix next and may still
        // leave it empty.
        return true;
      case KeyAnswer::no:
        // An empty prefix is the record of a no; general_questions and the modem form both test
        // for it.
        d.answers.pbx_prefix.clear();
        return false;
      case KeyAnswer::keep:
        return !d.answers.pbx_prefix.empty();
      case KeyAnswer::other:
        d.screen.write_at(12, 10, kInvalidResponse);
    }
  }
}

void outside_line_sequence(Dialogue& d) {
  d.last_entry_length = 0;
  d.screen.clear();
  d.screen.write_at(10, 10, kHint);
  for (;;) {
    d.screen.write_at(8, 10, "What is the sequence you dial to call out? ");
    show_proposal(d, 8, 53, to_row_end(53), d.last_entry_length, d.answers.pbx_prefix);
    std::string entry = ask_line(d, 8, 53);
    if (entry.empty()) return;
    const EntryCheck check = check_entry(d, entry, 10);
    d.answers.pbx_prefix = entry;
    if (check == EntryCheck::good) return;
  }
}

void pbx_delay(Dialogue& d) {
  question_screen(d, 10);
  std::size_t typed = 0;  // the entry at column 64, one after the sign position
  for (;;) {
    // The prompt's last blank stands on the value's sign position, so the value
    // comes after it: a negative delay shows its sign.
    d.screen.write_at(8, 10, "How long do you wait to get a dial tone (in seconds)? ");
    show_proposal(d, 8, 63, to_row_end(63), typed + 1, format_free_number(d.answers.pbx_delay));
    std::string entry = ask_line(d, 8, 64);
    if (entry.empty()) return;
    typed = entry.size();
    const float delay = read_number(entry);
    if (delay < 6) {
      d.answers.pbx_delay = delay;
      return;
    }
    d.screen.write_at(9, 10, "PBX Delay should be 5 or less.");
  }
}

// True when the service codes are asked for next.
bool long_distance_question(Dialogue& d) {
  question_screen(d, 10);
  for (;;) {
    ask_at(d, 8, 10, "Do you have a discount long distance service (y/n)? ",
           yes_no(!d.answers.access_code.empty()));
    switch (ask_key(d).answer) {
      case KeyAnswer::yes:
        return true;
      case KeyAnswer::no:
        // Both codes go together, so a user code from an earlier round does not survive a no.
        d.answers.access_code.clear();
        d.answers.user_code.clear();
        return false;
      case KeyAnswer::keep:
        // RETURN accepts the letter shown: Y when an access code is stored, otherwise N, which
        // clears the user code just as a typed no does.
        if (!d.answers.access_code.empty()) return true;
        d.answers.user_code.clear();
        return false;
      case KeyAnswer::other:
        d.screen.write_at(12, 10, kInvalidResponse);
    }
  }
}

// One service code on its row; a good entry is written again at its place.
void service_code(Dialogue& d, int row, std::string_view question, std::string& code) {
  for (;;) {
    d.screen.write_at(row, 10, question);
    show_proposal(d, row, 38, to_row_end(38), d.last_entry_length, code);
    std::string entry = ask_line(d, row, 38);
    if (entry.empty()) return;
    const EntryCheck check = check_entry(d, entry, 12);
    code = entry;
    if (check == EntryCheck::good) {
      show_proposal(d, row, 38, to_row_end(38), d.last_entry_length, code);
      return;
    }
  }
}

void service_codes(Dialogue& d) {
  d.screen.clear();
  // The hint about the proposed answer appears when there is an access code to propose.
  if (!d.answers.access_code.empty()) d.screen.write_at(11, 10, kHint);
  service_code(d, 8, "What is the access code ?", d.answers.access_code);
  service_code(d, 9, "What is the user code   ?", d.answers.user_code);
}

// Both configurators carry the delay; each keeps its own start value when no
// digit stands where they read.
bool configurators_read_delay(float delay) {
  return configurators_read_whole_part(delay, settings::modemcfg_start_block().dial.ld_delay) &&
         configurators_read_whole_part(delay, settings::voicecfg_start_block().dial.ld_delay);
}

void long_distance_delay(Dialogue& d) {
  question_screen(d, 10);
  d.screen.write_at(7, 10, "How long does it take to connect to your long");
  d.screen.write_at(8, 10, "distance service (in seconds)? ");
  std::size_t typed = 0;  // the entry at column 41, one after the sign position
  for (;;) {
    show_proposal(d, 8, 40, to_row_end(40), typed + 1, format_free_number(d.answers.ld_delay));
    std::string entry = ask_line(d, 8, 41);
    if (entry.empty()) return;
    typed = entry.size();
    const float delay = read_number(entry);
    // Both messages have the same length: one never leaves part of the other.
    if (delay >= 60) {
      d.screen.write_at(11, 10, "Delay should be less than 60 seconds.");
    } else if (!configurators_read_delay(delay)) {
      d.screen.write_at(11, 10, "Delay should be from 0 to 59 seconds.");
    } else {
      d.answers.ld_delay = delay;
      return;
    }
  }
}

// The review's lines from row 5; values at column 39, a free number's sign at 38.
bool review_accepted(Dialogue& d) {
  const SetupAnswers& a = d.answers;
  d.screen.clear();
  const std::string lines[] = {
      padded("Serial Port :", 24) + format_digit_field(a.comm_port),
      padded("Touch Tone :", 24) + a.touch_tone,
      "PBX :                  ",
      padded("  Sequence :", 24) + a.pbx_prefix,
      padded("  Delay :", 24) + format_digit_field(a.pbx_delay),
      "Long Distance Service  ",
      padded("  Access Code :", 24) + a.access_code,
      padded("  User Code :", 24) + a.user_code,
      padded("  Delay :", 23) + format_free_number(a.ld_delay),
  };
  // The loop gives the ten lines rows 5 to 14, which is why the question below stands on row 15.
  // Adding a line means moving the question down.
  int row = 5;
  for (const std::string& line : lines) {
    d.screen.locate(row++, 15);
    d.screen.write_line(line);
  }
  d.screen.write_at(15, 15, kReviewQuestion);
  // Puts the cursor on the last character of the question instead of after it. RETURN counts as
  // yes in the loop below, and an unknown key is ignored without a message.
  d.screen.locate(15, 15 + static_cast<int>(kReviewQuestion.size()) - 1);
  for (;;) {
    switch (ask_key(d).answer) {
      case KeyAnswer::yes:
      case KeyAnswer::keep:
        return true;
      case KeyAnswer::no:
        return false;
      case KeyAnswer::other:
        break;
    }
  }
}

}  // namespace

void opening_screen(Dialogue& d) {
  d.screen.clear();
  d.screen.write_at(2, 32, "DIALWAVE SETUP");
  d.screen.write_at(5, 5, "Complete this setup before using the following programs:");
  d.screen.write_at(7, 5, "KELVORAN Voice Comm.");
  d.screen.write_at(7, 26, "(KTVOICE.EXE)");
  d.screen.write_at(7, 50, "Phone Dialer");
  d.screen.write_at(8, 5, "Modem DialWave");
  d.screen.write_at(8, 26, "(KTMODEM.EXE)");
  d.screen.write_at(8, 50, "Modem Communications");
  d.screen.write_at(12, 5, "As you answer each question you may either press RETURN to choose");
  d.screen.write_at(13, 5, "the proposed answer or type in a response.");
  d.screen.write_at(16, 5, "Press any key to continue.");
  d.screen.read_key();
}

bool general_questions(Dialogue& d) {
  do {
    serial_port(d);
    touch_tone(d);
    if (pbx_question(d)) {
      outside_line_sequence(d);
      if (!d.answers.pbx_prefix.empty()) pbx_delay(d);
    }
    if (long_distance_question(d)) {
      service_codes(d);
      if (!d.answers.access_code.empty()) long_distance_delay(d);
    }
  } while (!review_accepted(d));
  return write_new_block(d.files, ConfigBlock::general, d.answers);
}

}  // namespace setup
