#pragma once
// dwpc in a real terminal (a TmuxPane) on a drive of the test's own with the
// suite's programs: its start, the styles of the captured screen, the demo
// desk and its calls.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "demo_support.h"
#include "e2e_support.h"
#include "host/suite.h"
#include "tmux_pane.h"

namespace e2e {

// One character of a captured line with the colours it was drawn in.
struct StyledChar {
  std::string glyph;
  int fg = -1;  // terminal colour number, -1 default
  int bg = -1;
  bool bold = false;
};

// Reads the SGR sequences of `capture-pane -e` output.
inline std::vector<StyledChar> styled_line(const std::string& line) {
  std::vector<StyledChar> out;
  StyledChar style;
  for (std::size_t i = 0; i < line.size();) {
    if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
      std::size_t end = line.find_first_of("m", i + 2);
      if (end == std::string::npos) break;
      std::vector<int> params;
      std::stringstream ss(line.substr(i + 2, end - i - 2));
      for (std::string p; std::getline(ss, p, ';');) params.push_back(p.empty() ? 0 : std::stoi(p));
      if (params.empty()) params.push_back(0);
      for (std::size_t k = 0; k < params.size(); ++k) {
        int p = params[k];
        if (p == 0)
          style = StyledChar{};
        else if (p == 1)
          style.bold = true;
        else if (p == 22)
          style.bold = false;
        else if (p >= 30 && p <= 37)
          style.fg = p - 30;
        else if (p == 39)
          style.fg = -1;
        else if (p >= 40 && p <= 47)
          style.bg = p - 40;
        else if (p == 49)
          style.bg = -1;
        else if (p >= 90 && p <= 97)
          style.fg = p - 90 + 8;
        else if (p >= 100 && p <= 107)
          style.bg = p - 100 + 8;
        else if ((p == 38 || p == 48) && k + 2 < params.size() && params[k + 1] == 5) {
          (p == 38 ? style.fg : style.bg) = params[k + 2];
          k += 2;
        }
      }
      i = end + 1;
      continue;
    }
    std::size_t length = 1;
    unsigned char c = static_cast<unsigned char>(line[i]);
    if (c >= 0xF0)
      length = 4;
    else if (c >= 0xE0)
      length = 3;
    else if (c >= 0xC0)
      length = 2;
    StyledChar ch = style;
    ch.glyph = line.substr(i, length);
    out.push_back(ch);
    i += length;
  }
  return out;
}

// The style of the first letter of `text` on the captured screen; false when
// the text is not there.
inline bool style_of(const std::string& coloured_screen, const std::string& text,
                     StyledChar* style) {
  std::istringstream rows(coloured_screen);
  for (std::string row; std::getline(rows, row);) {
    std::vector<StyledChar> chars = styled_line(row);
    std::string plain;
    std::vector<std::size_t> char_at;  // byte offset in plain -> index in chars
    for (std::size_t i = 0; i < chars.size(); ++i) {
      for (std::size_t b = 0; b < chars[i].glyph.size(); ++b) char_at.push_back(i);
      plain += chars[i].glyph;
    }
    std::size_t at = plain.find(text);
    if (at == std::string::npos) continue;
    *style = chars[char_at[at]];
    return true;
  }
  return false;
}

class TmuxDesk : public TmuxPane {
 protected:
  void SetUp() override {
    TmuxPane::SetUp();
    if (IsSkipped()) return;
    std::string error;
    ASSERT_TRUE(host::write_suite_images(drive_.path(), &error)) << error;
    drive_.write("BOX.TXT", "\xC9\xCD\xCD\xBB\r\n\xBA\xB0\xB1\xBA\r\n\xC8\xCD\xCD\xBC\r\n");
  }

  // Starts dwpc in a shell that reports its exit status and stays, so that the
  // terminal's state after dwpc can be read. `before` runs in that shell
  // first (a limit for dwpc, say).
  void start(const std::string& dwpc_args = "", const std::string& lang = "C.UTF-8",
             std::string term = "", int rows = 25, const std::string& before = "") {
    if (term.empty()) term = term_;
    new_session(before + "TERM=" + term + " " + dwpc_binary() + " --drive " +
                    drive_.path().string() + " " + dwpc_args +
                    "; echo dwpc exit status $?; exec sleep 60",
                rows, lang);
  }

  // The demo desk as `make demo` prepares it, copied onto this drive.
  void use_demo() {
    TempFolder build;
    const ProcessResult made = make_demo(build.path());
    ASSERT_EQ(made.status, 0) << made.out << made.err;
    for (const auto& file : std::filesystem::directory_iterator(build.path() / "demo"))
      std::filesystem::copy_file(file.path(), drive_.path() / file.path().filename(),
                                 std::filesystem::copy_options::overwrite_existing);
  }

  // Opens the modem pop-up, waits for the preset's `label`, dials it with `key`
  // and waits for `answer`: set-up, hang-up and dialing take some seconds of
  // real time, so the wait is `tries` times kPatience.
  void dial_preset(const std::string& label, const std::string& key, const std::string& answer,
                   int tries = 4) {
    keys({"M-m"});
    ASSERT_TRUE(wait_for_text(label)) << screen();
    keys({key});
    bool answered = false;
    for (int i = 0; i < tries && !answered; ++i) answered = wait_for_text(answer);
    ASSERT_TRUE(answered) << screen();
  }

  // The prompt of a shell on the far end, a user's or root's, in the call screen.
  bool wait_for_shell_prompt() {
    return wait_for([](const std::string& s) {
      return s.find("║$ ") != std::string::npos || s.find("║# ") != std::string::npos;
    });
  }

  // The pid a program wrote into file `name` on the drive; 0 when none came.
  pid_t pid_in(const std::string& name) {
    pid_t pid = 0;
    eventually([&] {
      std::ifstream(drive_.path() / name) >> pid;
      return pid != 0;
    });
    return pid;
  }

  pid_t dwpc_pid() {
    int shell = std::stoi(pane("#{pane_pid}"));
    std::ifstream children("/proc/" + std::to_string(shell) + "/task/" + std::to_string(shell) +
                           "/children");
    pid_t child = 0;
    children >> child;
    return child;
  }

  // alternate screen, cursor shown, keypad and cursor keys in application mode
  static constexpr const char* kTerminalModes =
      "#{alternate_on} #{cursor_flag} #{keypad_flag} #{keypad_cursor_flag}";

  TempFolder drive_;
};

// A process that has ended: gone, or a zombie nobody has reaped yet.
inline bool process_ended(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() || text[close + 2] == 'Z';
}

inline bool ends_soon(pid_t pid) {
  return eventually([&] { return process_ended(pid); });
}

}  // namespace e2e
