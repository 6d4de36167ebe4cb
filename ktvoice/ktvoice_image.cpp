/*
 * Builds the data segment as it stands when the program starts, then wraps it into a loadable
 * program image. The colours, border drawings, settings and installation texts are filled into one
 * KtVoiceData, whose bytes are copied unchanged to the front of the image. The main routine and
 * the pop-up later read that same structure at offset 0 of the segment, so both sides depend on
 * its exact layout.
 */
#include "ktvoice/ktvoice_image.h"

#include <cstring>
#include <string>

#include "resident/banner.h"
#include "resident/startup.h"

namespace voice {

namespace {
std::string repeat(char c, std::size_t n) { return std::string(n, c); }
}  // namespace

KtVoiceData initial_data() {
  KtVoiceData d{};
  d.invocation_scan_code = 47;
  d.text_attribute = 0x07;
  d.highlight_attribute = 0x70;
  d.colour_scheme = 5;
  d.colour_text = 0x09;
  d.colour_highlight = 0x10;

  // Tab: ╔ 14×═ ╗ over ║, 14 cells of character 0, ║.
  resident::fill_cell_image(d.tab_image, "\xC9" + repeat('\xCD', 14) + "\xBB" + "\xBA" + std::string(14, '\0') + "\xBA");
  // Ten rows of 40 cells, top to bottom. The first row is 1+14+1+16+1+6+1 = 40: its left part
  // closes the 16-cell tab above it. The six open rows leave 31 cells for the work area and 6 for
  // the menu column, so changing a width here means changing the image sizes too.
  std::string frame;
  frame += "\xBA" + repeat('\xC4', 14) + "\xC8" + repeat('\xCD', 16) + "\xCB" + repeat('\xCD', 6) + "\xBB";
  for (int r = 1; r <= 6; ++r) frame += "\xBA" + repeat(' ', 31) + "\xBA" + repeat(' ', 6) + "\xBA";
  frame += "\xC7" + repeat('\xC4', 31) + "\xD0" + repeat('\xC4', 6) + "\xB6";
  frame += "\xBA" + repeat(' ', 31) + "\xB3" + repeat(' ', 6) + "\xBA";
  frame += "\xC8" + repeat('\xCD', 38) + "\xBC";
  resident::fill_cell_image(d.window_image, frame);

  d.settings = settings::voice_image_area();

  resident::store_dollar_text(d.install.banner[0], resident::banner_top(11, " KELVORAN TRIMBEL ", 11) + "\r\n");
  resident::store_dollar_text(d.install.banner[1], resident::banner_middle("  Phone Dialer v1.00 is now available.  ") + "\r\n");
  resident::store_dollar_text(d.install.banner[2], resident::banner_middle(" (C) Kelvoran Trimbel. All rights kept.") + "\r\n");
  resident::store_dollar_text(d.install.banner[3], resident::banner_middle(" Set up with DWVSETUP, then VOICECFG.") + "\r\n");
  // The two bottom lines are alternatives, of which the main routine prints one. Both add up to
  // 40: 5+29+6 here and 4+33+3 below.
  resident::store_dollar_text(d.install.press_alt_v, resident::banner_bottom(5, " Press ALT-V for Voice Comm. ", 6));
  resident::store_dollar_text(d.install.user_defined, resident::banner_bottom(4, " Invocation key is user defined. ", 3));
  resident::store_dollar_text(d.install.command_error, " Error in command.  Installation aborted. ");
  return d;
}

pc::ProgramImage program_image() {
  KtVoiceData d = initial_data();
  pc::ProgramImage image;
  image.program_name = kProgramName;
  image.code_paragraphs = 4;
  // Counted in paragraphs of 16 bytes; the 2048-byte stack takes 128 of them. The 16 added at the
  // end also cover a remainder lost in the division.
  image.extra_paragraphs = static_cast<std::uint16_t>((resident::kGraphicsSaveSize + kResidentStack) / 16 + 16);
  image.data.resize(sizeof d);
  std::memcpy(image.data.data(), &d, sizeof d);
  return image;
}

}  // namespace voice
