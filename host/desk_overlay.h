#pragma once
// dwpc's own screens over the PC's: the prefix table (CTRL-] ?) and the
// question before quitting during a call (CTRL-] q). While one is up the PC
// runs on undrawn, and the next key answers it instead of reaching the PC.
#include <string>
#include <vector>

#include "host/user_terminal/key_names.h"
#include "host/user_terminal/terminal_writer.h"

namespace host {

class DeskOverlay {
 public:
  enum class Answer { none, dismissed, quit };

  bool active() const { return shown_ != Shown::none; }
  // `prefix` names the prefix key ("CTRL-]").
  void show_help(TerminalWriter* writer, const std::string& prefix);
  // "A call is up on COMn. Quit? (y/n)"
  void ask_quit(TerminalWriter* writer, int port);
  // A transfer's lines (its dialogue, its progress, its question); its keys
  // are the transfer's, and `answer` takes it away like the others.
  void show_panel(TerminalWriter* writer, std::vector<std::string> lines);
  bool showing_panel() const { return shown_ == Shown::panel; }
  const std::vector<std::string>& lines() const { return lines_; }
  void hide();
  // Draws it again (after the terminal was cleared by a resize).
  void redraw(TerminalWriter* writer) const;
  // A key while the overlay is up: y or Y to the question quits; any other
  // key (or any key under the help) takes the overlay away.
  Answer answer(KeyWord key);

  // The lines of the prefix table.
  static std::vector<std::string> help_lines(const std::string& prefix = "CTRL-]");

 private:
  enum class Shown { none, help, quit_question, panel };
  Shown shown_ = Shown::none;
  std::vector<std::string> lines_;
};

}  // namespace host
