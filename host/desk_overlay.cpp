/*
 * Builds the text boxes laid over the PC's screen and remembers which kind is up, as that decides
 * what the next key means. A new box replaces the one before. With a null writer the state still
 * changes, so a later redraw() can paint the box. Taking a box down paints nothing: the caller
 * draws the screen beneath again.
 */
#include "host/desk_overlay.h"

#include <algorithm>

#include "host/user_terminal/key_decoder.h"

namespace host {

std::vector<std::string> DeskOverlay::help_lines(const std::string& prefix) {
  auto column = [](std::string text, std::size_t width) {
    // The larger of the two sizes pads short text but never cuts text longer than the column.
    text.resize(std::max(text.size(), width), ' ');
    return text;
  };
  std::vector<std::string> lines = {"dwpc keys: press " + prefix + ", then", ""};
  for (const PrefixCommand& c : prefix_commands())
    lines.push_back("  " + column(std::string(1, c.after), 10) + std::string(c.what));
  lines.push_back("");
  // The PC's keys a terminal may not send, two to a line.
  std::vector<std::string> pairs;
  for (const Fallback& f : fallbacks())
    pairs.push_back(column(std::string(f.after), 10) + std::string(f.gives));
  pairs.push_back(column(prefix, 10) + prefix + " itself");
  pairs.push_back(column("ESC", 10) + "nothing: the prefix is cancelled");
  // Rounded up so an odd count fits: 7 pairs make 4 rows, entry 0 beside 4, and entry 3 alone.
  const std::size_t half = (pairs.size() + 1) / 2;
  for (std::size_t i = 0; i < half; ++i)
    lines.push_back("  " + column(pairs[i], 28) + (i + half < pairs.size() ? pairs[i + half] : ""));
  lines.push_back("");
  lines.push_back("Letters after the prefix give ALT and the letter; q, s, r, b and c are dwpc's");
  lines.push_back("own, their capitals give ALT. ESC ESC cancels a transfer.");
  lines.push_back("Any key goes back to the PC.");
  return lines;
}

void DeskOverlay::show_help(TerminalWriter* writer, const std::string& prefix) {
  shown_ = Shown::help;
  lines_ = help_lines(prefix);
  redraw(writer);
}

void DeskOverlay::ask_quit(TerminalWriter* writer, int port) {
  shown_ = Shown::quit_question;
  lines_ = {"A call is up on COM" + std::to_string(port) + ". Quit? (y/n)"};
  redraw(writer);
}

void DeskOverlay::show_panel(TerminalWriter* writer, std::vector<std::string> lines) {
  shown_ = Shown::panel;
  lines_ = std::move(lines);
  redraw(writer);
}

void DeskOverlay::hide() {
  shown_ = Shown::none;
  lines_.clear();
}

void DeskOverlay::redraw(TerminalWriter* writer) const {
  if (writer && active()) writer->show_overlay(lines_);
}

DeskOverlay::Answer DeskOverlay::answer(KeyWord key) {
  if (!active()) return Answer::none;
  const bool yes = (key & 0xFF) == 'y' || (key & 0xFF) == 'Y';
  // Worked out before shown_ is cleared; a y that answers help or a panel merely dismisses it.
  const bool quit = shown_ == Shown::quit_question && yes;
  shown_ = Shown::none;
  lines_.clear();
  return quit ? Answer::quit : Answer::dismissed;
}

}  // namespace host
