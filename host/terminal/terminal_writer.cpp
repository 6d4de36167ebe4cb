/*
 * Shows the PC's text screen on a terminal through ncurses. open() checks the locale, sets the
 * terminal up and picks a palette; after that apply() puts changed cells and the cursor into the
 * window and refreshes it, while show_overlay() and show_row() write over the same window.
 * resize() decides whether the PC's screen fits; while it does not, drawing is skipped and a
 * notice stands instead. Drawing depends on screen_, which restore() clears when it gives the
 * terminal back; the destructor calls it.
 */
#include "host/terminal/terminal_writer.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "host/terminal/key_decoder.h"
#include "host/signal_watch.h"

// Must come before curses.h, which declares wide-character calls such as setcchar and mvwadd_wch
// only with it.
#define NCURSES_WIDECHAR 1
#include <curses.h>

namespace host {

namespace {

constexpr int kPcRows = ScreenDiffer::kRows;
constexpr int kPcColumns = ScreenDiffer::kColumns;
constexpr int kLightGrey = 7;

// DECSCUSR shapes: the PC's cursor blinks.
constexpr int kBlinkingBlock = 1;
constexpr int kBlinkingUnderline = 3;

// tigetstr answers null for a capability the terminal lacks and -1 for a name that is no string
// capability; both become "", so callers just test for empty. It works only after newterm has
// loaded the terminal's description.
std::string capability(const char* name) {
  char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return "";
  return s;
}

// Characters (not bytes) of UTF-8 text.
std::size_t utf8_length(const std::string& text) {
  std::size_t n = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are not counted: "─" is three bytes and
  // counts as one.
  for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

}  // namespace

void TerminalWriter::FileCloser::operator()(std::FILE* f) const {
  if (f) std::fclose(f);
}

std::unique_ptr<TerminalWriter> TerminalWriter::open(int in_fd, int out_fd, const char* term, std::string* error) {
  if (!locale_is_utf8()) {
    *error = "the terminal needs a UTF-8 locale to show the PC's characters, and this one uses " +
             std::string(nl_langinfo(CODESET)) +
             "; set LANG or LC_ALL, e.g. LANG=C.UTF-8";
    return nullptr;
  }
  std::unique_ptr<TerminalWriter> w(new TerminalWriter());
  w->in_fd_ = in_fd;
  w->out_fd_ = out_fd;
  // Read before newterm, which changes the modes. If this fails, open() goes on, but no modes are
  // put back later.
  w->have_modes_ = tcgetattr(in_fd, &w->saved_modes_) == 0;
  // The streams get duplicates, so closing them in restore() leaves the caller's descriptors open.
  w->out_file_.reset(fdopen(dup(out_fd), "w"));
  w->in_file_.reset(fdopen(dup(in_fd), "r"));
  if (!w->out_file_ || !w->in_file_) {
    *error = "cannot open the terminal: " + std::string(std::strerror(errno));
    return nullptr;
  }
  // In raw mode ^Z is a key for the PC, not a stop. Left at its default,
  // SIGTSTP is taken by ncurses, which switches its handler off and on around
  // every refresh: two system calls a frame.
  struct sigaction tstp {};
  if (sigaction(SIGTSTP, nullptr, &tstp) == 0 && tstp.sa_handler == SIG_DFL) {
    std::signal(SIGTSTP, SIG_IGN);
    w->ignored_tstp_ = true;
  }
  w->screen_ = newterm(term, w->out_file_.get(), w->in_file_.get());
  const char* name = term ? term : std::getenv("TERM");
  if (w->screen_ == nullptr) {
    *error = "ncurses cannot drive a terminal of type '" + std::string(name ? name : "") +
             "'; set TERM, e.g. TERM=xterm-256color";
    return nullptr;
  }
  // The screen is drawn cell by cell where it changed: without cursor
  // addressing nothing could be placed.
  if (capability("cup").empty()) {
    // ncurses must leave its screen mode before the screen is deleted. With screen_ null, the
    // destructor's restore() returns at once and does not touch the deleted screen.
    endwin();
    delscreen(w->screen_);
    w->screen_ = nullptr;
    *error = "a terminal of type '" + std::string(name ? name : "") +
             "' cannot place the cursor, which dwpc needs to draw the PC's screen; set TERM, e.g. TERM=xterm-256color";
    return nullptr;
  }
  // Raw mode hands ^C, ^Z, ^S and ^Q over as plain bytes, without signals or flow control, so the
  // PC can have them as keys.
  raw();
  // dwpc reads the keys itself; ncurses's look for typed-ahead keys would
  // cost two polls a frame.
  typeahead(-1);
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  w->choose_palette();
  w->cursor_style_ = capability("Ss");
  w->cursor_reset_ = capability("Se");
  erase();
  refresh();
  // These bytes go round ncurses, so the refresh before them matters: it flushes ncurses's
  // start-up output first.
  w->write_raw(std::string(kKeypadApplicationOn));
  // Put together now, while ncurses can look the capabilities up: sgr0 ends attributes, cnorm
  // shows the cursor, rmcup leaves the alternate screen.
  std::string undo = std::string(kKeypadApplicationOff) + w->cursor_reset_ + capability("sgr0") +
                     capability("cnorm") + capability("rmcup");
  if (w->have_modes_) SignalWatch::set_emergency_restore(out_fd, w->saved_modes_, undo);
  // Sets fits_, which the drawing calls test, and shows the notice at once on a terminal that is
  // too small.
  w->resize();
  return w;
}

TerminalWriter::~TerminalWriter() { restore(); }

bool TerminalWriter::locale_is_utf8() { return std::string(nl_langinfo(CODESET)) == "UTF-8"; }

// Every foreground needs a pair with every background, so 16 colours take 256 pairs and 8 take 64.
// A terminal with 16 colours but only 64 pairs gets the 8-colour palette. start_color must run
// first, as it sets COLORS and COLOR_PAIRS.
void TerminalWriter::choose_palette() {
  if (!has_colors() || start_color() == ERR) {
    palette_ = Palette::monochrome;
    return;
  }
  if (COLORS >= 16 && COLOR_PAIRS >= 16 * 16) {
    palette_ = Palette::colours16;
    colour_steps_ = 16;
  } else if (COLORS >= 8 && COLOR_PAIRS >= 8 * 8) {
    palette_ = Palette::colours8;
    colour_steps_ = 8;
  } else {
    palette_ = Palette::monochrome;
    return;
  }
  // Pair 0 means the terminal's own default colours, which need not be light
  // grey on black; it is used only where the terminal has one pair too few.
  pairs_from_one_ = COLOR_PAIRS > colour_steps_ * colour_steps_;
  for (int fg = 0; fg < colour_steps_; ++fg) {
    for (int bg = 0; bg < colour_steps_; ++bg) {
      CellStyle s;
      s.fg = static_cast<std::uint8_t>(fg);
      s.bg = static_cast<std::uint8_t>(bg);
      int pair = pair_for(s);
      // Pair 0 cannot be set by init_pair, so the style that falls on it keeps the terminal's
      // default colours.
      if (pair != 0) init_pair(static_cast<short>(pair), ansi_colour(static_cast<std::uint8_t>(fg)),
                               ansi_colour(static_cast<std::uint8_t>(bg)));
    }
  }
}

// With 8 colours, 7 on 1 has index 7 * 8 + 1 = 57 and gets pair 58 when there is a pair to spare.
// With exactly 64 pairs it gets 57; light grey on black (56) then takes pair 0, and black on black
// (0) takes the 56 this frees. The mask folds bright colours onto the first eight: 15 becomes 7.
int TerminalWriter::pair_for(const CellStyle& style) const {
  if (palette_ == Palette::monochrome) return 0;
  int mask = colour_steps_ - 1;
  int index = (style.fg & mask) * colour_steps_ + (style.bg & mask);
  if (pairs_from_one_) return index + 1;
  const int grey_on_black = kLightGrey * colour_steps_;
  if (index == grey_on_black) return 0;
  return index == 0 ? grey_on_black : index;
}

// Carries what the palette cannot. With 16 colours intensity is part of the colour number; with 8
// it becomes bold. In monochrome, reverse stands for a light grey background or black text on any
// background but black: 0 on 3 is reversed, 7 on 1 is not.
unsigned TerminalWriter::attributes_for(const CellStyle& style) const {
  unsigned a = A_NORMAL;
  if (style.blink) a |= A_BLINK;
  if (style.underline) a |= A_UNDERLINE;
  switch (palette_) {
    case Palette::colours16:
      break;
    case Palette::colours8:
      if (style.intense()) a |= A_BOLD;
      break;
    case Palette::monochrome:
      if (style.intense()) a |= A_BOLD;
      if ((style.bg & 7) >= kLightGrey || ((style.bg & 7) != 0 && style.fg == 0)) a |= A_REVERSE;
      break;
  }
  return a;
}

void TerminalWriter::apply(const ScreenUpdate& update) {
  if (screen_ == nullptr) return;
  if (update.cursor) cursor_ = *update.cursor;
  // The cursor above is kept even while the screen does not fit, but the cells are dropped.
  if (!fits_) return;
  for (const CellOp& op : update.cells) {
    wchar_t text[2] = {static_cast<wchar_t>(op.code_point), L'\0'};
    cchar_t cell;
    setcchar(&cell, text, static_cast<attr_t>(attributes_for(op.style)), static_cast<short>(pair_for(op.style)),
             nullptr);
    mvwadd_wch(stdscr, op.row, op.column, &cell);
  }
  // Comes after the cells, because each one written moves the window's cursor.
  place_cursor();
  wrefresh(stdscr);
}

void TerminalWriter::place_cursor() {
  int mode = cursor_.visible ? 1 : 0;
  if (mode != cursor_mode_) {
    curs_set(mode);
    cursor_mode_ = mode;
  }
  // With the cursor hidden, ncurses may leave it wherever the last cell ended and save the move.
  leaveok(stdscr, cursor_.visible ? FALSE : TRUE);
  if (!cursor_.visible) return;
  wmove(stdscr, cursor_.row, cursor_.column);
  int shape = cursor_.shape == CursorShape::block ? kBlinkingBlock : kBlinkingUnderline;
  if (!cursor_style_.empty() && shape != shape_sent_) {
    // Flushes what ncurses holds, so the shape sequence sent past it does not overtake earlier
    // output.
    wrefresh(stdscr);
    write_raw(tiparm(cursor_style_.c_str(), shape));
    shape_sent_ = shape;
  }
}

// Centres a box with a border and a blank on each side of the text. Three lines, the longest of 20
// characters, on the 80x25 screen give top (25 - 3 - 2) / 2 = 10 and left (80 - 20 - 4) / 2 = 28.
// Lines beyond the 23 that fit are not shown.
void TerminalWriter::show_overlay(const std::vector<std::string>& lines) {
  if (screen_ == nullptr || !fits_) return;
  std::size_t width = 0;
  for (const std::string& l : lines) width = std::max(width, utf8_length(l));
  width = std::min<std::size_t>(width, kPcColumns - 4);
  const int height = std::min<int>(static_cast<int>(lines.size()), kPcRows - 2);
  const int top = (kPcRows - height - 2) / 2;
  const int left = (kPcColumns - static_cast<int>(width) - 4) / 2;
  std::string rule;
  for (std::size_t i = 0; i < width + 2; ++i) rule += "─";
  wattrset(stdscr, A_REVERSE);
  mvwaddstr(stdscr, top, left, ("┌" + rule + "┐").c_str());
  for (int i = 0; i < height; ++i) {
    std::string text = lines[static_cast<std::size_t>(i)];
    if (utf8_length(text) > width) text.resize(width);  // dwpc's own lines are ASCII
    text += std::string(width - std::min(width, utf8_length(text)), ' ');
    mvwaddstr(stdscr, top + 1 + i, left, ("│ " + text + " │").c_str());
  }
  mvwaddstr(stdscr, top + height + 1, left, ("└" + rule + "┘").c_str());
  wattrset(stdscr, A_NORMAL);
  curs_set(0);
  // Recorded so that place_cursor() sees a change and shows the cursor again at the next update.
  cursor_mode_ = 0;
  wrefresh(stdscr);
}

// Rows count from 0, so row 25 is drawn only on a terminal of 26 rows or more. Blanks fill the
// text up to 80 columns, which wipes a longer one drawn before; place_cursor() then returns the
// cursor to the PC's position.
void TerminalWriter::show_row(int row, const std::string& text) {
  if (screen_ == nullptr || !fits_ || row >= rows_) return;
  std::string padded = text + std::string(kPcColumns - std::min<std::size_t>(kPcColumns, utf8_length(text)), ' ');
  wattrset(stdscr, A_REVERSE);
  mvwaddnstr(stdscr, row, 0, padded.c_str(), static_cast<int>(padded.size()));
  wattrset(stdscr, A_NORMAL);
  place_cursor();
  wrefresh(stdscr);
}

void TerminalWriter::bell() {
  if (screen_ != nullptr) beep();
}

// Erases the window, so afterwards the caller has to send the whole screen again, not just
// changes. False only when there is no screen.
bool TerminalWriter::resize() {
  if (screen_ == nullptr) return false;
  winsize size{};
  if (ioctl(out_fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows_ = size.ws_row;
    columns_ = size.ws_col;
  } else {
    // Some terminals report no size or 0 by 0; ncurses's own figures serve then.
    rows_ = LINES;
    columns_ = COLS;
  }
  resize_term(rows_, columns_);
  fits_ = rows_ >= kPcRows && columns_ >= kPcColumns;
  wattrset(stdscr, A_NORMAL);
  werase(stdscr);
  // Makes the next refresh repaint everything, since the terminal may have moved or cut its
  // contents while changing size.
  clearok(curscr, TRUE);
  if (!fits_) show_too_small();
  wrefresh(stdscr);
  return true;
}

void TerminalWriter::show_too_small() {
  const std::string paragraphs[] = {
      "dwpc needs a terminal of at least 80x25;",
      "this one is " + std::to_string(columns_) + "x" + std::to_string(rows_) + ".",
      "The PC keeps running; make the terminal larger to see it again.",
  };
  std::vector<std::string> lines;
  for (const std::string& p : paragraphs) {
    for (std::string& line : wrap_words(p, columns_)) lines.push_back(std::move(line));
  }
  const int count = static_cast<int>(lines.size());
  // Centred by height; when the lines outnumber the rows they start at the top and the last ones
  // are left out.
  const int top = rows_ > count ? (rows_ - count) / 2 : 0;
  for (int i = 0; i < count && top + i < rows_; ++i) mvwaddnstr(stdscr, top + i, 0, lines[i].c_str(), columns_);
  curs_set(0);
  cursor_mode_ = 0;
}

// Fills each line with as many words as fit: at width 10, "this one is 60x20." becomes "this one"
// and "is 60x20.", as adding "is" would make 11. A width below 1 counts as 1, so cutting a long
// word always advances.
std::vector<std::string> wrap_words(std::string_view text, int width) {
  std::vector<std::string> lines;
  std::string line;
  const std::size_t limit = static_cast<std::size_t>(std::max(width, 1));
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view word = text.substr(at, end - at);
    at = end + 1;
    if (word.empty()) continue;
    if (!line.empty() && line.size() + 1 + word.size() > limit) {
      lines.push_back(std::move(line));
      line.clear();
    }
    // A word longer than the width is cut into pieces of the width.
    while (word.size() > limit) {
      if (!line.empty()) lines.push_back(std::move(line));
      lines.emplace_back(word.substr(0, limit));
      line.clear();
      word.remove_prefix(limit);
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

// Goes on after a partial write; when a write fails, the rest is dropped.
void TerminalWriter::write_raw(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(out_fd_, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// A second call does nothing. ncurses's last output goes out before endwin, and the streams close
// only after the screen that uses them is deleted. The saved modes come after ncurses's own, and
// TCSAFLUSH discards keys not yet read. The emergency restore stays set until the end, so a signal
// on the way still finds it.
void TerminalWriter::restore() {
  if (screen_ == nullptr) return;
  wattrset(stdscr, A_NORMAL);
  curs_set(1);
  wrefresh(stdscr);
  write_raw(std::string(kKeypadApplicationOff) + cursor_reset_);
  endwin();
  delscreen(screen_);
  screen_ = nullptr;
  out_file_.reset();
  in_file_.reset();
  if (have_modes_) tcsetattr(in_fd_, TCSAFLUSH, &saved_modes_);
  if (ignored_tstp_) std::signal(SIGTSTP, SIG_DFL);
  SignalWatch::clear_emergency_restore();
}

}  // namespace host
