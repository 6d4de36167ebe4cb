/*
 * Builds the starting contents of the data segment as one KtModemData value and wraps it in a
 * program image. Window frames, colours and message texts are laid down here; ktmodem_main later
 * works on the same structure at offset 0 of the loaded segment.
 */
#include "ktmodem/ktmodem_image.h"

#include "resident/banner.h"
#include "resident/startup.h"
#include "resident/window_frame.h"
#include "settings/settings_area.h"

namespace modem {

KtModemData initial_data() {
  KtModemData d{};
  // 50 is the scan code of the M key; ktmodem_main prints the ALT-M closing line only while this
  // value stands.
  d.invocation_scan_code = 50;
  d.window_position = 0;
  d.text_attribute = 0x07;
  d.highlight_attribute = 0x70;
  d.colour_scheme = 2;
  d.colour_text = 0x0B;
  d.colour_highlight = 0x30;

  resident::fill_cell_image(d.tab_image, resident::tab_frame(10, ' '));
  resident::fill_cell_image(
      d.window_image,
      resident::window_frame(
          {.tab_width = 10, .work_width = 71, .side_width = 6, .message_under_side = false}));
  // The full-screen image starts empty; installation sets its attributes.
  d.full_image.fill(0);

  d.settings = settings::modem_image_area();
  d.serial = initial_serial_port_state();
  d.shown_call_time = 0xFFFFFFFF;
  d.online = initial_online_state();
  d.error_box = resident::initial_error_box();

  // The banner lines carry their own CR LF because they are printed one after another; the four
  // texts after them have none, since a run prints just one of them, last.
  resident::store_dollar_text(d.install.banner[0],
                              resident::banner_top(11, " KELVORAN TRIMBEL ", 11) + "\r\n");
  resident::store_dollar_text(
      d.install.banner[1],
      resident::banner_middle(" Modem DialWave v1.00 is now available. ") + "\r\n");
  resident::store_dollar_text(
      d.install.banner[2],
      resident::banner_middle(" (C) Kelvoran Trimbel. All rights kept.") + "\r\n");
  resident::store_dollar_text(
      d.install.banner[3],
      resident::banner_middle(" Set up with DWVSETUP, then MODEMCFG.") + "\r\n");
  // The two counts fill out the frame on either side of the text to 40 columns: 7 + 26 + 7 here,
  // then 5 + 29 + 6 and 4 + 33 + 3.
  resident::store_dollar_text(d.install.already_installed,
                              resident::banner_bottom(7, " Modem already installed. ", 7));
  resident::store_dollar_text(d.install.press_alt_m,
                              resident::banner_bottom(5, " Press ALT-M for Modem Comm. ", 6));
  resident::store_dollar_text(d.install.user_defined,
                              resident::banner_bottom(4, " Invocation key is user defined. ", 3));
  resident::store_dollar_text(d.install.command_error,
                              " Error in command.  Installation aborted. ");
  return d;
}

pc::ProgramImage program_image() {
  return resident::resident_program_image(initial_data(), kProgramName, kResidentStack);
}

}  // namespace modem
