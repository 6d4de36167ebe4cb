// The modem side: the dialing interval, the full-screen setting and the three
// modem presets, appended to the new config.dwv as its modem preset block; and
// the screens that end every run.
#include "settings/initial_blocks.h"
#include "setup/config_update.h"
#include "setup/dialogue.h"
#include "setup/modem_preset_form.h"
#include "setup/number_format.h"
#include "setup/number_reader.h"

namespace setup {
namespace {

constexpr std::string_view kQuestion = "Do you want to set up dialwave (y/n)? Y";
// These two screens have the hint without its full stop.
constexpr std::string_view kShortHint = "Press RETURN to use the proposed response";

// An interval modemcfg would carry as another number (negative, in exponent
// form, past 65535) is refused; a fraction is dropped there as it is.
void dialing_interval(Dialogue& d) {
  d.screen.clear();
  d.screen.write_at(7, 20, kShortHint);
  d.screen.write_at(5, 20, "Time between dialing attempts (seconds): ");
  const std::uint16_t unread = settings::modemcfg_start_block().redial_interval;
  std::size_t typed = 0;  // the entry at column 62, one after the sign position
  for (;;) {
    show_proposal(d, 5, 61, to_row_end(61), typed + 1,
                  format_free_number(d.answers.redial_interval));
    std::string entry = ask_line(d, 5, 62);
    if (entry.empty()) return;
    typed = entry.size();
    const float interval = read_number(entry);
    if (configurators_read_whole_part(interval, unread)) {
      d.answers.redial_interval = interval;
      return;
    }
    d.screen.write_at(9, 20, "Time should be from 0 to 65535 seconds.");
  }
}

// Sets the general screen_mode, 1 or 0, apart from the FULL or MINI that each preset holds. Any
// non-zero value is proposed as Y.
void full_screen(Dialogue& d) {
  constexpr std::string_view question = "Full screen mode (y/n)? ";
  d.screen.clear();
  d.screen.write_at(7, 20, kShortHint);
  for (;;) {
    d.screen.write_at(5, 20, question);
    d.screen.write(d.answers.screen_mode != 0 ? "Y" : "N");
    d.screen.locate(5, 20 + static_cast<int>(question.size()));
    switch (ask_key(d).answer) {
      case KeyAnswer::keep:
        return;
      case KeyAnswer::yes:
        d.answers.screen_mode = 1;
        return;
      case KeyAnswer::no:
        d.answers.screen_mode = 0;
        return;
      case KeyAnswer::other:
        break;
    }
  }
}

}  // namespace

bool modem_presets(Dialogue& d) {
  if (!wants_part(d, kQuestion)) return true;
  dialing_interval(d);
  full_screen(d);
  for (int preset = 1; preset <= kPresetCount; ++preset) {
    ModemPresetAnswers p = d.answers.modem_presets[preset - 1];
    fill_modem_preset(d.answers, p);
    draw_modem_form(d, preset, p);
    edit_modem_preset(d, preset, p);
    d.answers.modem_presets[preset - 1] = p;
  }
  return write_new_block(d.files, ConfigBlock::modem, d.answers);
}

// The key press holds the modem switch settings on the screen, since the clear that follows
// removes them.
void closing_screens(Dialogue& d) {
  d.screen.clear();
  d.screen.write_at(4, 10, "You are now ready to use your telecommunications programs.");
  d.screen.write_at(5, 10, "Be sure to set the switches on your modem as follows:");
  d.screen.write_at(7, 20, "Data Terminal Ready    --   FALSE");
  d.screen.write_at(8, 20, "Carrier Detect         --   FALSE");
  d.screen.write_at(14, 20, "Press any key to continue.");
  d.screen.read_key();
  d.screen.clear();
  d.screen.write_line("Phone Dialer and DialWave configuration setup complete.");
  d.screen.write_line("CONFIG.DWV created.");
}

void not_written_screen(Dialogue& d, bool kept_in_new_file) {
  d.screen.clear();
  d.screen.write_line("Phone Dialer and DialWave configuration setup not complete.");
  d.screen.write_line(kept_in_new_file
                          ? "CONFIG.DWV could not be replaced; the new setup is in CONFIG.$$$."
                          : "CONFIG.DWV could not be written and is unchanged.");
}

}  // namespace setup
