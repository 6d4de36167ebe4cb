#pragma once
// DWVSETUP run from the desk's prompt in virtual time: keys in, the screen at
// positions counted from 1 as the dialogue gives them, config.dwv out.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/desk.h"
#include "tests/support/fixture_file.h"

namespace setup_test {

// A file of fixtures/, byte for byte.
inline std::string fixture(const std::string& name) { return desk::fixture_file(__FILE__, name); }

// A file's lines as written: each ends with CR LF and one end byte follows.
inline std::string file_of(const std::vector<std::string>& lines) {
  std::string file;
  for (const std::string& line : lines) file += line + "\r\n";
  return file + '\x1A';
}

inline std::string pad(std::string_view key, std::size_t spaces, std::string_view value = "") {
  return std::string(key) + std::string(spaces, ' ') + std::string(value);
}

// The ten general lines with the given values (the ones never asked at their defaults).
struct General {
  std::string port = "1", tone = "Y", pbx, access, user, pbx_delay = "1", ld_delay = " 15 ";
};
inline std::vector<std::string> general_lines(const General& g) {
  return {pad("COMM PORT :", 12, g.port),      pad("MODEM TYPE :", 11, "HAYES"),
          pad("TOUCH TONE :", 11, g.tone),     pad("PBX :", 18, g.pbx),
          pad("ACCESS :", 15, g.access),       pad("USER :", 17, g.user),
          pad("PBX DELAY :", 12, g.pbx_delay), pad("LD DELAY :", 12, g.ld_delay),
          pad("FOREGROUND :", 11, "7 "),       pad("BACKGROUND :", 11, "0 ")};
}

class SetupDesk {
 public:
  // The DOS 1 shell cannot give memory back, so no program starts from its
  // prompt: there DWVSETUP is the machine's first program.
  explicit SetupDesk(pc::DosVersion dos = {3, 30})
      : from_prompt_(dos.major >= 2),
        desk_(desk::DeskOptions{.dos = dos, .boot_shell = from_prompt_}) {}

  desk::Desk& desk() { return desk_; }
  void put_config(std::string_view bytes) { desk_.write_file("config.dwv", bytes); }

  // Types the command at the prompt; the opening screen is up afterwards.
  void start() {
    if (from_prompt_) return desk_.type("dwvsetup\r");
    pc::Machine& m = desk_.machine();
    m.start([&m] {
      std::uint16_t error = 0;
      m.dos().exec("DWVSETUP.EXE", "", &error);
    });
    desk_.run();
  }
  // Each character a key; '\r' is RETURN.
  void type(std::string_view keys) { desk_.type(keys); }
  void press(std::string_view key) { desk_.press(key); }

  // n characters from row, column (both from 1).
  std::string text(int row, int column, int n) const {
    std::string out;
    for (int c = column; c < column + n; ++c)
      out.push_back(static_cast<char>(desk_.cell(row - 1, c - 1).character));
    return out;
  }
  // The row from the column on, trailing blanks dropped.
  std::string row(int row, int column = 1) const {
    std::string out = text(row, column, 81 - column);
    out.erase(out.find_last_not_of(' ') + 1);
    return out;
  }
  // Row and column of the cursor, from 1.
  std::pair<int, int> cursor() const {
    auto [r, c] = desk_.cursor();
    return {r + 1, c + 1};
  }

  // The program has ended and the prompt is back (under DOS 1: the machine's
  // first program has ended).
  bool at_prompt() {
    if (!from_prompt_) return desk_.machine().dos_finished();
    return desk_.row(desk_.cursor().first).starts_with("C>");
  }

  bool has_config() const {
    return desk_.file_exists("CONFIG.DWV") || desk_.file_exists("config.dwv");
  }
  std::string config() const {
    return desk_.file_exists("config.dwv") ? desk_.read_file("config.dwv")
                                           : desk_.read_file("CONFIG.DWV");
  }

 private:
  bool from_prompt_;
  desk::Desk desk_;
};

// Keys that leave a part of the dialogue untouched.
inline constexpr std::string_view kDeclineBoth =
    "nn\r";  // no voice presets, no modem presets, closing key

}  // namespace setup_test

namespace setup_test {

// Opening and general questions: RETURN throughout, or a PBX (9) and a
// long-distance service (10288, user 4711); each ends with the accepted review.
inline constexpr std::string_view kPlainGeneral = "\r\r\r\r\r\r";
inline constexpr std::string_view kPbxAndServiceGeneral = "\r\r\ry9\r\ry10288\r4711\r\r\r";
inline General pbx_and_service() { return {.pbx = "9", .access = "10288", .user = "4711"}; }

struct VoicePreset {
  std::string number, ld, pbx;
};
inline std::vector<std::string> voice_lines(const std::vector<VoicePreset>& presets) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < presets.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    lines.push_back(pad("PHONE" + n + " :", 15, presets[i].number));
    lines.push_back(pad("PHONE" + n + " LD :", 12, presets[i].ld));
    lines.push_back(pad("PHONE" + n + " PBX :", 11, presets[i].pbx));
  }
  return lines;
}

template <typename... Blocks>
std::vector<std::string> joined(std::vector<std::string> first, const Blocks&... rest) {
  (first.insert(first.end(), rest.begin(), rest.end()), ...);
  return first;
}

}  // namespace setup_test

namespace setup_test {

struct ModemPreset {
  std::string name, number, ld = "N", pbx = "N", baud = "AUTO", parity = "N", login,
                            screen = "MINI", terminal = "DUMB";
};
struct ModemBlock {
  std::string cycle = " 30", screen = "MINI", terminal = "DUMB";
  std::vector<ModemPreset> presets{{}, {}, {}};
};
inline std::vector<std::string> modem_lines(const ModemBlock& b) {
  std::vector<std::string> lines = {pad("CYCLE :", 15, b.cycle), pad("SCREEN :", 15, b.screen),
                                    pad("TERMINAL :", 13, b.terminal)};
  for (std::size_t i = 0; i < b.presets.size(); ++i) {
    const ModemPreset& p = b.presets[i];
    const std::string m = "MODEM" + std::to_string(i + 1);
    for (const auto& [key, spaces, value] :
         std::vector<std::tuple<std::string, int, std::string>>{{m + " NAME :", 10, p.name},
                                                                {m + " :", 15, p.number},
                                                                {m + " LD :", 12, p.ld},
                                                                {m + " PBX :", 11, p.pbx},
                                                                {m + " BAUD :", 10, p.baud},
                                                                {m + " PARITY :", 8, p.parity},
                                                                {m + " LOGIN :", 9, p.login},
                                                                {m + " SCREEN :", 8, p.screen},
                                                                {m + " TERMINAL :", 6, p.terminal}})
      lines.push_back(pad(key, static_cast<std::size_t>(spaces), value));
  }
  return lines;
}

// RETURN at every step of a preset without PBX and service: name, number,
// full screen, terminal, login, baud, parity, review.
inline constexpr std::string_view kPlainPreset = "\r\r\r\r\r\r\r\r";

}  // namespace setup_test
