/*
 * Carries out one run of the program from the command line, which ends either in a message or in
 * residency. If a resident copy is found, it only receives this copy's settings block; otherwise
 * the option letters are applied to the data segment and the handlers are registered before the
 * program stays in memory. All steps share the one KtModemData in the data segment, so defaults
 * must be loaded before the options that override them.
 */
#include "ktmodem/ktmodem_main.h"

#include "ktmodem/ktmodem_data.h"
#include "ktmodem/serial/serial_port.h"
#include "resident/command_tail.h"
#include "resident/reslib.h"
#include "resident/startup.h"
#include "screen/colour.h"

namespace modem {

namespace {

// The structure starts at offset 0, so an offsetof into KtModemData is also an offset in the data
// segment.
KtModemData& data(pc::Machine& m, std::uint16_t ds) {
  return m.memory().object_at<KtModemData>(pc::FarPtr{ds, 0});
}

// The text must be a member of the KtModemData in machine memory: its offset is found by
// subtracting the structure's address, which means nothing for a copy held elsewhere.
void print(pc::Machine& m, std::uint16_t ds, const std::array<u8, kInstallTextSize>& text) {
  resident::print_data_text(
      m, ds, static_cast<std::uint16_t>(text.data() - reinterpret_cast<const u8*>(&data(m, ds))));
}

// The colour choices of c=, by character: a pair number, or -1 for monochrome.
int colour_choice(char c) {
  // Digits 1 to 6 give 6 minus the digit, so '1' is pair 5 and '6' is pair 0. The result -2 marks
  // a character that names no choice, distinct from -1.
  switch (c) {
    case '1':
    case 'B':
    case 'b':
      return 5;
    case '2':
    case 'G':
    case 'g':
      return 4;
    case '3':
    case 'C':
    case 'c':
      return 3;
    case '4':
    case 'R':
    case 'r':
      return 2;
    case '5':
      return 1;
    case '6':
      return 0;
    case '0':
    case '7':
      return -1;
    default:
      return -2;
  }
}

bool read_option(KtModemData& d, char letter, std::string_view tail, std::size_t& pos) {
  // At the end of the tail this gives -1, which matches no argument letter, so a missing argument
  // is refused. The cast keeps a 0xFF byte from looking like that -1.
  auto next = [&]() -> int {
    return pos < tail.size() ? static_cast<unsigned char>(tail[pos++]) : -1;
  };
  settings::ModemSettingsBlock& block = d.settings.block;
  auto colour = [&d](char c) { return screen::choose_colour_option(d, colour_choice(c)); };
  // An empty result means the letter is not a shared one and goes on to the switch; a true or
  // false result is final.
  if (auto shared = resident::read_shared_option(d, letter, tail, pos, colour)) return *shared;
  switch (letter) {
    // Only the first character counts: 1abc gives terminal 2 with menus_off 1, and abc is skipped
    // up to the next space or tab.
    case 't': {
      int c = next();
      std::uint16_t terminal, menus_off;
      if (c == 'D' || c == 'd')
        terminal = 0, menus_off = 0;
      else if (c == '1')
        terminal = 2, menus_off = 1;
      else if (c == '5')
        terminal = 1, menus_off = 1;
      else
        return false;
      while (pos < tail.size() && tail[pos] != ' ' && tail[pos] != '\t') ++pos;
      // Both places are written because current_terminal was loaded from entry 0 before the
      // options were read; changing the block alone would leave the old value in use.
      block.entry_terminal[0] = terminal;
      block.menus_off[0] = menus_off;
      d.current_terminal = terminal;
      return true;
    }
    case 'w': {
      int c = next();
      std::uint16_t mode;
      if (c == 'm' || c == 'M')
        mode = 0;
      else if (c == 'f' || c == 'F')
        mode = 1;
      else
        return false;
      block.entry_screen[0] = mode;
      d.current_screen_mode = mode;
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

int ktmodem_main(pc::Machine& m, const pc::ProgramStart& start) {
  const std::uint16_t ds = start.data_segment;
  KtModemData& d = data(m, ds);
  // 1. Banner.
  for (const auto& line : d.install.banner) print(m, ds, line);
  // 2. A resident copy under any key takes this copy's settings block.
  if (resident::find_resident_copy_under_any_key(m, ds, kIdentityOffset,
                                                 settings::kModemIdentityLength)) {
    // This happens before the command tail is read, so options typed on such a run do not reach
    // the resident copy.
    resident::copy_to_resident(m, ds, kIdentityOffset, kBlockOffset,
                               sizeof(settings::ModemSettingsBlock));
    print(m, ds, d.install.already_installed);
    return 0;
  }
  // 3. The full-screen image's attributes.
  std::fill(d.full_image.begin() + kFullImageSize / 2, d.full_image.end(), u8{0x07});
  // 4. Options.
  d.invocation_scan_code = 50;
  d.current_terminal = d.settings.block.entry_terminal[0];
  d.current_screen_mode = d.settings.block.entry_screen[0];
  std::string tail = resident::command_tail(m, start.psp_segment);
  // The letters c, i and l have no case in read_option's switch, so they are accepted only when
  // read_shared_option takes them.
  bool ok = resident::parse_command_tail(tail,
                                         "cilt"
                                         "w",
                                         [&](char letter, std::string_view t, std::size_t& pos) {
                                           return read_option(d, letter, t, pos);
                                         });
  if (!ok) {
    print(m, ds, d.install.command_error);
    return 0;
  }
  // 5. Closing line.
  print(m, ds, d.invocation_scan_code == 50 ? d.install.press_alt_m : d.install.user_defined);
  // 6. Resident from here on. The receive handlers find the data segment in
  // the code segment's word 0 whenever a port is opened in a pop-up, and so
  // does the critical-error handler while a file operation runs.
  m.memory().write16(pc::FarPtr{start.code_segment, resident::code::data_segment_word}, ds);
  // Offsets are registered rather than pointers, to be joined with the data segment kept in word
  // 0.
  register_receive_handlers(m, start.code_segment, offsetof(KtModemData, serial));
  resident::register_error_handler(m, start.code_segment, offsetof(KtModemData, error_box));
  // Residency comes last, so that word 0 and both handlers are in place before the invocation key
  // can start pop_up_entry.
  resident::install_resident(
      m, start,
      {.scan_code = static_cast<std::uint8_t>(d.invocation_scan_code),
       .identity_offset = kIdentityOffset,
       .identity_length = static_cast<std::uint8_t>(settings::kModemIdentityLength),
       .stack_size = kResidentStack,
       .installation_start = kInstallationStart,
       .pop_up_entry = pop_up_entry});
}

}  // namespace modem
