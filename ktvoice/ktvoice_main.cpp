#include "ktvoice/ktvoice_main.h"

#include "ktvoice/ktvoice_data.h"
#include "resident/command_tail.h"
#include "resident/reslib.h"
#include "resident/startup.h"
#include "screen/colour.h"

namespace voice {

namespace {

constexpr std::uint16_t kAltV = 47;

KtVoiceData& data(pc::Machine& m, std::uint16_t ds) {
  return m.memory().object_at<KtVoiceData>(pc::FarPtr{ds, 0});
}

void print(pc::Machine& m, std::uint16_t ds, const std::array<u8, kInstallTextSize>& text) {
  resident::print_data_text(
      m, ds, static_cast<std::uint16_t>(text.data() - reinterpret_cast<const u8*>(&data(m, ds))));
}

// c= choices: a pair number, -1 for monochrome, -2 when not accepted.
int colour_choice(char c) {
  switch (c) {
    case '1':
    case 'B':
    case 'b':
    case 'C':
    case 'c':
      return 5;
    case '2':
    case 'G':
    case 'g':
      return 4;
    case '3':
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

// KTVOICE takes only the options it shares with KTMODEM.
bool read_option(KtVoiceData& d, char letter, std::string_view tail, std::size_t& pos) {
  auto colour = [&d](char c) { return screen::choose_colour_option(d, colour_choice(c)); };
  return resident::read_shared_option(d, letter, tail, pos, colour).value_or(false);
}

}  // namespace

int ktvoice_main(pc::Machine& m, const pc::ProgramStart& start) {
  const std::uint16_t ds = start.data_segment;
  KtVoiceData& d = data(m, ds);
  for (const auto& line : d.install.banner) print(m, ds, line);
  if (resident::find_resident_copy_under_any_key(m, ds, kIdentityOffset,
                                                 settings::kVoiceIdentityLength)) {
    resident::copy_to_resident(m, ds, kIdentityOffset, kBlockOffset,
                               sizeof(settings::VoiceSettingsBlock));
    return 0;
  }
  d.invocation_scan_code = kAltV;
  std::string tail = resident::command_tail(m, start.psp_segment);
  bool ok = resident::parse_command_tail(tail, "cil",
                                         [&](char letter, std::string_view t, std::size_t& pos) {
                                           return read_option(d, letter, t, pos);
                                         });
  if (!ok) {
    print(m, ds, d.install.command_error);
    return 0;
  }
  print(m, ds, d.invocation_scan_code == kAltV ? d.install.press_alt_v : d.install.user_defined);
  resident::install_resident(
      m, start,
      {.scan_code = static_cast<std::uint8_t>(d.invocation_scan_code),
       .identity_offset = kIdentityOffset,
       .identity_length = static_cast<std::uint8_t>(settings::kVoiceIdentityLength),
       .stack_size = kResidentStack,
       .installation_start = kInstallationStart,
       .pop_up_entry = pop_up_entry});
}

}  // namespace voice
