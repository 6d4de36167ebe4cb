#include "ktvoice/ktvoice_image.h"

#include "resident/banner.h"
#include "resident/startup.h"
#include "resident/window_frame.h"

namespace voice {

KtVoiceData initial_data() {
  KtVoiceData d{};
  d.invocation_scan_code = 47;
  d.text_attribute = 0x07;
  d.highlight_attribute = 0x70;
  d.colour_scheme = 5;
  d.colour_text = 0x09;
  d.colour_highlight = 0x10;

  // The tab's inside is character 0, not blanks.
  resident::fill_cell_image(d.tab_image, resident::tab_frame(14, '\0'));
  resident::fill_cell_image(
      d.window_image,
      resident::window_frame(
          {.tab_width = 14, .work_width = 31, .side_width = 6, .message_under_side = true}));

  d.settings = settings::voice_image_area();

  resident::store_dollar_text(d.install.banner[0],
                              resident::banner_top(11, " KELVORAN TRIMBEL ", 11) + "\r\n");
  resident::store_dollar_text(
      d.install.banner[1],
      resident::banner_middle("  Phone Dialer v1.00 is now available.  ") + "\r\n");
  resident::store_dollar_text(
      d.install.banner[2],
      resident::banner_middle(" (C) Kelvoran Trimbel. All rights kept.") + "\r\n");
  resident::store_dollar_text(
      d.install.banner[3],
      resident::banner_middle(" Set up with DWVSETUP, then VOICECFG.") + "\r\n");
  resident::store_dollar_text(d.install.press_alt_v,
                              resident::banner_bottom(5, " Press ALT-V for Voice Comm. ", 6));
  resident::store_dollar_text(d.install.user_defined,
                              resident::banner_bottom(4, " Invocation key is user defined. ", 3));
  resident::store_dollar_text(d.install.command_error,
                              " Error in command.  Installation aborted. ");
  return d;
}

pc::ProgramImage program_image() {
  return resident::resident_program_image(initial_data(), kProgramName, kResidentStack);
}

}  // namespace voice
