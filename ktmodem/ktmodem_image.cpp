/*
 * Builds the starting contents of the data segment and wraps them in a program image. initial_data
 * fills a KtModemData with the default key and colours, the frame pictures, the settings, the port
 * and on-line state and the installation texts. program_image copies that structure byte for byte,
 * so its layout is the one the running program finds from offset 0 of its segment.
 */
#include "ktmodem/ktmodem_image.h"

#include <cstring>
#include <string>

#include "resident/banner.h"
#include "resident/startup.h"
#include "settings/settings_area.h"

namespace modem {

namespace {
std::string repeat(char c, std::size_t n) { return std::string(n, c); }
}  // namespace

KtModemData initial_data() {
  // The braces clear the structure first, so fields not set below, such as pending_key, start at
  // 0.
  KtModemData d{};
  // ktmodem_main sets and compares the same 50 to choose the ALT-M text, so these must change
  // together.
  d.invocation_scan_code = 50;
  d.window_position = 0;
  d.text_attribute = 0x07;
  d.highlight_attribute = 0x70;
  d.colour_scheme = 2;
  d.colour_text = 0x0B;
  d.colour_highlight = 0x30;

  // Tab: ╔ 10×═ ╗ over ║ 10 blanks ║.
  resident::fill_cell_image(d.tab_image, "\xC9" + repeat('\xCD', 10) + "\xBB" + "\xBA" + repeat(' ', 10) + "\xBA");
  // Window frame, ten rows of eighty.
  std::string frame;
  // Each row must come to 80 cells, here 1 + 10 + 1 + 60 + 1 + 6 + 1; ten rows give the 800
  // characters of the image.
  frame += "\xBA" + repeat('\xC4', 10) + "\xC8" + repeat('\xCD', 60) + "\xCB" + repeat('\xCD', 6) + "\xBB";
  for (int r = 1; r <= 6; ++r) frame += "\xBA" + repeat(' ', 71) + "\xBA" + repeat(' ', 6) + "\xBA";
  frame += "\xC7" + repeat('\xC4', 71) + "\xB6" + repeat(' ', 6) + "\xBA";
  frame += "\xBA" + repeat(' ', 71) + "\xBA" + repeat(' ', 6) + "\xBA";
  frame += "\xC8" + repeat('\xCD', 71) + "\xCA" + repeat('\xCD', 6) + "\xBC";
  resident::fill_cell_image(d.window_image, frame);
  // The full-screen image starts empty; installation sets its attributes.
  d.full_image.fill(0);

  d.settings = settings::modem_image_area();
  d.serial = initial_serial_port_state();
  d.shown_call_time = 0xFFFFFFFF;
  d.online = initial_online_state();
  d.error_box = resident::initial_error_box();

  resident::store_dollar_text(d.install.banner[0], resident::banner_top(11, " KELVORAN TRIMBEL ", 11) + "\r\n");
  resident::store_dollar_text(d.install.banner[1], resident::banner_middle(" Modem DialWave v1.00 is now available. ") + "\r\n");
  resident::store_dollar_text(d.install.banner[2], resident::banner_middle(" (C) Kelvoran Trimbel. All rights kept.") + "\r\n");
  resident::store_dollar_text(d.install.banner[3], resident::banner_middle(" Set up with DWVSETUP, then MODEMCFG.") + "\r\n");
  // No line break is added from here on, since ktmodem_main prints just one of these four, as its
  // last line.
  resident::store_dollar_text(d.install.already_installed, resident::banner_bottom(7, " Modem already installed. ", 7));
  resident::store_dollar_text(d.install.press_alt_m, resident::banner_bottom(5, " Press ALT-M for Modem Comm. ", 6));
  resident::store_dollar_text(d.install.user_defined, resident::banner_bottom(4, " Invocation key is user defined. ", 3));
  resident::store_dollar_text(d.install.command_error, " Error in command.  Installation aborted. ");
  return d;
}

pc::ProgramImage program_image() {
  KtModemData d = initial_data();
  pc::ProgramImage image;
  image.program_name = kProgramName;
  image.code_paragraphs = 4;
  // After the data: the graphics save buffer and the stack reuse the
  // installation texts' memory and run on past them.
  image.extra_paragraphs = static_cast<std::uint16_t>((resident::kGraphicsSaveSize + kResidentStack) / 16 + 16);
  // The buffer needs its full size first, because memcpy does not grow it.
  image.data.resize(sizeof d);
  std::memcpy(image.data.data(), &d, sizeof d);
  return image;
}

}  // namespace modem
