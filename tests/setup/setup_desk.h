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
