#pragma once
// modemcfg and voicecfg run from the desk's prompt: a drive with config.dwv
// and an executable image as a user's folder has them (lower-case host names).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "configure/block_config.h"
#include "image_fixture.h"
#include "pc/program_image.h"
#include "settings/block_bytes.h"
#include "settings/settings_area.h"
#include "setup/config_writer.h"
#include "tests/support/desk.h"

namespace configure::testing {

// Answers unlike every start value, so that a block left alone shows.
inline setup::SetupAnswers changed_answers() {
  setup::SetupAnswers a;
  a.comm_port = 2;
  a.touch_tone = "N";
  a.pbx_prefix = "9";
  a.access_code = "10288";
  a.user_code = "4711";
  a.pbx_delay = 3;
  a.ld_delay = 20;
  a.voice_presets[0] = {"555-0101", "Y", "N"};
  a.voice_presets[2] = {"555-0303", "N", "Y"};
  a.redial_interval = 45;
  a.screen_mode = 1;
  a.terminal_type = 2;
  a.modem_presets[0] = {"BBS ONE", "555-0199", "N", "Y", "2400", "E", "login", "FULL", "VT52"};
  a.modem_presets[1] = {"WORK", "555-0200", "Y", "N", "AUTO", "N", "", "MINI", "DUMB"};
  return a;
}

// The whole file DWVSETUP writes: all three blocks, 49 lines.
inline std::string full_config(const setup::SetupAnswers& a = changed_answers()) {
  std::string file = setup::write_general_block(a);
  setup::append_voice_block(file, a);
  setup::append_modem_block(file, a);
  return file;
}

struct ExecutableFile {
  Bytes bytes;
  std::uint32_t block_offset;
};

// A program file whose data holds the program's settings area between filler.
template <typename Area>
ExecutableFile program_file(const char* program_name, const Area& area) {
  pc::ProgramImage image;
  image.program_name = program_name;
  image.data = filler(333, 5);
  const std::uint32_t area_at = static_cast<std::uint32_t>(image.data.size());
  auto raw = settings::to_bytes(area);
  image.data.insert(image.data.end(), raw.begin(), raw.end());
  Bytes tail = filler(700, 9);
  image.data.insert(image.data.end(), tail.begin(), tail.end());
  return {pc::encode_program_image(image),
          static_cast<std::uint32_t>(sizeof(pc::ProgramImageHeader) + area_at +
                                     settings::kBlockOffset)};
}

struct ProgramUnderTest {
  Program program;
  const char* command;       // as typed, without the ENTER
  const char* program_file;  // the configurator's own file
  const char* file_name;     // as it stands in a user's folder
  const char* suite_file;
  ExecutableFile executable;
  std::size_t block_size;
  ConfiguratorMessages messages;
  Bytes (*expected_block)(const std::string& config);
};

inline std::vector<ProgramUnderTest> programs_under_test() {
  return {
      {Program::modemcfg, "modemcfg", "MODEMCFG.EXE", "ktmodem.exe", "KTMODEM.EXE",
       program_file("KTMODEM", settings::modem_image_area()), 920, kModemcfgMessages,
       [](const std::string& config) {
         auto raw = settings::to_bytes(modemcfg_block(config));
         return Bytes(raw.begin(), raw.end());
       }},
      {Program::voicecfg, "voicecfg", "VOICECFG.EXE", "ktvoice.exe", "KTVOICE.EXE",
       program_file("KTVOICE", settings::voice_image_area()), 334, kVoicecfgMessages,
       [](const std::string& config) {
         auto raw = settings::to_bytes(voicecfg_block(config));
         return Bytes(raw.begin(), raw.end());
       }},
  };
}

inline std::string as_text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }
inline Bytes as_bytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A desk whose drive holds the program's executable (under its lower-case name
// instead of the suite's own file) and, when given, config.dwv.
//
// The DOS 1 shell cannot give back the memory DOS hands it (there is no
// function 4Ah), so no program starts from its prompt: under DOS 1 the
// configurator is started as the machine's first program instead.
class ConfiguratorDesk {
 public:
  ConfiguratorDesk(pc::DosVersion dos, const ProgramUnderTest& p)
      : from_prompt_(dos.major >= 2),
        desk_(desk::DeskOptions{.dos = dos, .boot_shell = from_prompt_}),
        p_(p) {
    std::filesystem::remove(desk_.drive() / p.suite_file);
  }

  desk::Desk& desk() { return desk_; }
  bool from_prompt() const { return from_prompt_; }
  std::filesystem::path executable_path() const { return desk_.drive() / p_.file_name; }

  void put_config(const std::string& text) { desk_.write_file("config.dwv", text); }
  void put_executable(const Bytes& bytes) { desk_.write_file(p_.file_name, as_text(bytes)); }
  Bytes executable() const { return as_bytes(desk_.read_file(p_.file_name)); }

  // Runs the program (typed at the prompt, with the tail) until it ends or
  // waits for a key, and gives back the screen below the command line.
  std::string run_program(const std::string& tail = "") {
    // Below the command line, or from the cursor on without a prompt.
    const int row = desk_.cursor().first + (from_prompt_ ? 1 : 0);
    if (from_prompt()) {
      desk_.type(p_.command + tail + "\r");
    } else {
      desk_.machine().start([this, tail] {
        std::uint16_t error = 0;
        exec_result_ = desk_.dos().exec(p_.program_file, tail, &error);
      });
      desk_.run();
    }
    std::string shown;
    for (int r = row; r < 25; ++r) shown += desk_.row(r) + "\n";
    return shown;
  }

  // The program has ended: the prompt is back, or the machine's first program returned.
  bool ended() {
    if (from_prompt()) return desk_.row(desk_.cursor().first).starts_with("C>");
    return desk_.machine().dos_finished() && exec_result_.has_value();
  }

 private:
  bool from_prompt_;
  desk::Desk desk_;
  const ProgramUnderTest& p_;
  std::optional<int> exec_result_;
};

}  // namespace configure::testing
