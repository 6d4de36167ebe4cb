#pragma once
// DWVSETUP run from the desk's prompt in virtual time: keys in, the screen at
// positions counted from 1 as the dialogue gives them, config.dwv out.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tests/support/desk.h"

namespace setup_test {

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
  return {pad("COMM PORT :", 12, g.port), pad("MODEM TYPE :", 11, "HAYES"),
          pad("TOUCH TONE :", 11, g.tone), pad("PBX :", 18, g.pbx),
          pad("ACCESS :", 15, g.access),   pad("USER :", 17, g.user),
          pad("PBX DELAY :", 12, g.pbx_delay), pad("LD DELAY :", 12, g.ld_delay),
          pad("FOREGROUND :", 11, "7 "),   pad("BACKGROUND :", 11, "0 ")};
}

class SetupDesk {
 public:
  explicit SetupDesk(desk::DeskOptions options = {}) : desk_(options) {}

  desk::Desk& desk() { return desk_; }
  void put_config(std::string_view bytes) { desk_.write_file("config.dwv", bytes); }

  // Types the command at the prompt; the opening screen is up afterwards.
  void start() { desk_.type("dwvsetup\r"); }
  // Each character a key; '\r' is RETURN.
  void type(std::string_view keys) { desk_.type(keys); }
  void press(std::string_view key) { desk_.press(key); }

  // n characters from row, column (both from 1).
  std::string text(int row, int column, int n) const {
    std::string out;
    for (int c = column; c < column + n; ++c) out.push_back(static_cast<char>(desk_.cell(row - 1, c - 1).character));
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

  // The program has ended and the prompt is back.
  bool at_prompt() const { return desk_.row(desk_.cursor().first).starts_with("C>"); }

  bool has_config() const { return desk_.file_exists("CONFIG.DWV") || desk_.file_exists("config.dwv"); }
  std::string config() const {
    return desk_.file_exists("config.dwv") ? desk_.read_file("config.dwv") : desk_.read_file("CONFIG.DWV");
  }

 private:
  desk::Desk desk_;
};

// Keys that leave a part of the dialogue untouched.
inline constexpr std::string_view kDeclineBoth = "nn\r";  // no voice presets, no modem presets, closing key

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
