#pragma once
// dwpc in a real terminal: a tmux server of the test's own, with dwpc in a pane
// of 80 columns, keys in with send-keys and the screen back with capture-pane.
// Real time is unavoidable here; every wait polls the pane with a bounded
// deadline.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "demo_support.h"
#include "e2e_support.h"
#include "host/suite.h"

namespace e2e {

inline constexpr auto kPatience = std::chrono::seconds(5);

// Polls `done` every 20 ms until it holds; false after `patience`.
inline bool eventually(const std::function<bool()>& done,
                       std::chrono::seconds patience = kPatience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (std::chrono::steady_clock::now() < deadline) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

inline bool tool_works(const std::vector<std::string>& argv) {
  return run_process(argv).status == 0;
}

inline std::string find_tool(const std::string& name) {
  for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
    std::string path = std::string(dir) + "/" + name;
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  return "";
}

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
        if (p == 0) style = StyledChar{};
        else if (p == 1) style.bold = true;
        else if (p == 22) style.bold = false;
        else if (p >= 30 && p <= 37) style.fg = p - 30;
        else if (p == 39) style.fg = -1;
        else if (p >= 40 && p <= 47) style.bg = p - 40;
        else if (p == 49) style.bg = -1;
        else if (p >= 90 && p <= 97) style.fg = p - 90 + 8;
        else if (p >= 100 && p <= 107) style.bg = p - 100 + 8;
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
    if (c >= 0xF0) length = 4;
    else if (c >= 0xE0) length = 3;
    else if (c >= 0xC0) length = 2;
    StyledChar ch = style;
    ch.glyph = line.substr(i, length);
    out.push_back(ch);
    i += length;
  }
  return out;
}

// The style of the first letter of `text` on the captured screen; false when
// the text is not there.
inline bool style_of(const std::string& coloured_screen, const std::string& text, StyledChar* style) {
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

class TmuxDesk : public ::testing::Test {
 protected:
  void SetUp() override {
    tmux_ = find_tool("tmux");
    if (tmux_.empty()) GTEST_SKIP() << "tmux is not installed: the terminal tests of dwpc need it";
    // A terminal type ncurses and tmux both know, with 256 colours if possible.
    term_ = tool_works({find_tool("infocmp"), "tmux-256color"}) ? "tmux-256color" : "screen";
    std::string error;
    ASSERT_TRUE(host::write_suite_images(drive_.path(), &error)) << error;
    drive_.write("BOX.TXT", "\xC9\xCD\xCD\xBB\r\n\xBA\xB0\xB1\xBA\r\n\xC8\xCD\xCD\xBC\r\n");
  }

  void TearDown() override {
    if (started_ > 0) tmux({"kill-server"});
  }

  ProcessResult tmux(std::vector<std::string> args) {
    args.insert(args.begin(), {tmux_, "-S", socket_, "-f", "/dev/null"});
    return run_process(args);
  }

  // Starts dwpc in a shell that reports its exit status and stays, so that the
  // terminal's state after dwpc can be read.
  // tmux sets TERM in the pane itself, so the command sets it. `before` runs in
  // that shell first (a limit for dwpc, say).
  void start(const std::string& dwpc_args = "", const std::string& lang = "C.UTF-8",
             std::string term = "", int rows = 25, const std::string& before = "") {
    if (term.empty()) term = term_;
    // A server of its own each time: a killed server's socket may linger a moment.
    if (started_++ > 0) tmux({"kill-server"});
    socket_ = (sockets_.path() / ("tmux-" + std::to_string(started_))).string();
    std::string command = before + "TERM=" + term + " " + dwpc_binary() + " --drive " +
                          drive_.path().string() + " " + dwpc_args +
                          "; echo dwpc exit status $?; exec sleep 60";
    ProcessResult r = tmux({"new-session", "-d", "-s", "desk", "-x", "80", "-y", std::to_string(rows), "-e", "LANG=" + lang, "-e",
                            "LC_ALL=", "sh", "-c", command});
    ASSERT_EQ(r.status, 0) << r.err;
  }

  std::string screen(bool colours = false) {
    std::vector<std::string> args = {"capture-pane", "-p", "-t", "desk"};
    if (colours) args.push_back("-e");
    return tmux(args).out;
  }

  std::string pane(const std::string& format) { return tmux({"display-message", "-p", "-t", "desk", format}).out; }

  void keys(std::vector<std::string> names) {
    names.insert(names.begin(), {"send-keys", "-t", "desk"});
    tmux(names);
  }
  // Text typed as it is, keys names and all.
  void text(const std::string& t) { tmux({"send-keys", "-t", "desk", "-l", t}); }
  void type(const std::string& line) {
    text(line);
    keys({"Enter"});
  }

  // Polls until the predicate holds for the screen text; false after
  // `patience` (patience_ when not given).
  bool wait_for(const std::function<bool(const std::string&)>& ok) {
    return wait_for(ok, patience_);
  }
  bool wait_for(const std::function<bool(const std::string&)>& ok, std::chrono::seconds patience) {
    return eventually([&] { return ok(screen()); }, patience);
  }
  bool wait_for_text(const std::string& text) { return wait_for_text(text, patience_); }
  bool wait_for_text(const std::string& text, std::chrono::seconds patience) {
    return wait_for([&](const std::string& s) { return s.find(text) != std::string::npos; },
                    patience);
  }
  bool wait_for_pane(const std::string& format, const std::string& value) {
    return eventually([&] { return pane(format) == value + "\n"; });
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
    std::ifstream children("/proc/" + std::to_string(shell) + "/task/" + std::to_string(shell) + "/children");
    pid_t child = 0;
    children >> child;
    return child;
  }

  // alternate screen, cursor shown, keypad and cursor keys in application mode
  static constexpr const char* kTerminalModes = "#{alternate_on} #{cursor_flag} #{keypad_flag} #{keypad_cursor_flag}";

  std::string tmux_, term_, socket_;
  int started_ = 0;
  std::chrono::seconds patience_ = kPatience;  // how long a wait_for waits
  TempFolder drive_;
  TempFolder sockets_;  // the servers' sockets, gone with the folder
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
