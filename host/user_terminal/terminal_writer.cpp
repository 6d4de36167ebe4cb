/*
 * Sets a terminal up through ncurses, then draws on it with sequences of its own sent straight to
 * the descriptor. open() picks the palette and the terminfo strings the frames use; apply() then
 * turns each update into one string of cursor moves, cached style texts and glyphs. The drawing
 * methods share a record of the cursor's place, visibility and shape, so whatever hides the cursor
 * must note it for the next frame. resize() clears the screen and decides whether the PC's picture
 * fits, so a full redraw has to follow it.
 */
#include "host/user_terminal/terminal_writer.h"

#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/signal_watch.h"
#include "host/user_terminal/key_decoder.h"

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

// A terminfo string as it is written: padding ("$<5>", delays for terminals
// slower than any emulator) left out.
std::string capability(const char* name) {
  // tigetstr gives null for a string the terminal lacks and -1 for a name that is no string
  // capability; both become "", so callers need test only for empty.
  char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return "";
  std::string text = s;
  // Erasing moves the rest of the text up to `at`, so the search resumes there: "A$<5>B" becomes
  // "AB". A "$<" without its ">" stays as it is.
  for (std::size_t at = text.find("$<"); at != std::string::npos; at = text.find("$<", at)) {
    const std::size_t end = text.find('>', at);
    if (end == std::string::npos) break;
    text.erase(at, end + 1 - at);
  }
  return text;
}

// Characters (not bytes) of UTF-8 text.
std::size_t utf8_length(const std::string& text) {
  std::size_t n = 0;
  // Continuation bytes look like 10xxxxxx and are not counted, so the three bytes of "│" count as
  // one character.
  for (char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

}  // namespace

void TerminalWriter::FileCloser::operator()(std::FILE* f) const {
  if (f) std::fclose(f);
}

std::unique_ptr<TerminalWriter> TerminalWriter::open(int in_fd, int out_fd, const char* term,
                                                     std::string* error) {
  // nl_langinfo reports the locale the program has set, so setlocale must have run before this;
  // the "C" locale a program starts in would be refused here.
  if (!locale_is_utf8()) {
    *error = "the terminal needs a UTF-8 locale to show the PC's characters, and this one uses " +
             std::string(nl_langinfo(CODESET)) + "; set LANG or LC_ALL, e.g. LANG=C.UTF-8";
    return nullptr;
  }
  std::unique_ptr<TerminalWriter> w(new TerminalWriter());
  w->in_fd_ = in_fd;
  w->out_fd_ = out_fd;
  // The modes are read before ncurses changes them, because restore() puts exactly these back.
  w->have_modes_ = tcgetattr(in_fd, &w->saved_modes_) == 0;
  // The streams own duplicates, so closing them leaves the caller's descriptors open.
  w->out_file_.reset(fdopen(dup(out_fd), "w"));
  w->in_file_.reset(fdopen(dup(in_fd), "r"));
  if (!w->out_file_ || !w->in_file_) {
    *error = "cannot open the terminal: " + std::string(std::strerror(errno));
    return nullptr;
  }
  // In raw mode ^Z is a key for the PC, not a stop. Left at its default,
  // SIGTSTP is taken by ncurses, whose handler would redraw ncurses' idea of
  // the screen, which is not what dwpc shows.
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
    // The screen is given up here and screen_ set to null, so the destructor's restore() does not
    // end it a second time.
    endwin();
    delscreen(w->screen_);
    w->screen_ = nullptr;
    *error = "a terminal of type '" + std::string(name ? name : "") +
             "' cannot place the cursor, which dwpc needs to draw the PC's screen; set TERM, e.g. "
             "TERM=xterm-256color";
    return nullptr;
  }
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  // Terminfo look-ups answer for the terminal newterm() made current, so they can start only now.
  // The palette must be settled before the first style text is built, since those texts are
  // cached.
  w->choose_palette();
  w->cursor_style_ = capability("Ss");
  w->cursor_reset_ = capability("Se");
  w->cup_ = capability("cup");
  w->sgr0_ = capability("sgr0");
  w->bell_ = capability("bel");
  if (w->bell_.empty()) w->bell_ = "\a";
  // With xenl the cursor waits at the last column after a glyph is written there, and without am
  // it does not wrap at all. Only a terminal with am and no xenl makes this false.
  w->late_wrap_ = tigetflag("xenl") > 0 || tigetflag("am") <= 0;
  erase();
  refresh();
  w->write_raw(std::string(kKeypadApplicationOn));
  // Built in advance so that an emergency needs no terminfo look-up. rmcup comes last, after the
  // other settings have been undone.
  w->undo_ = std::string(kKeypadApplicationOff) + w->cursor_reset_ + capability("sgr0") +
             capability("cnorm") + capability("rmcup");
  if (w->have_modes_) SignalWatch::set_emergency_restore(out_fd, w->saved_modes_, w->undo_);
  w->resize();
  return w;
}

TerminalWriter::~TerminalWriter() { restore(); }

bool TerminalWriter::locale_is_utf8() { return std::string(nl_langinfo(CODESET)) == "UTF-8"; }

// A missing colour count is negative and falls through to monochrome, as does a terminal that
// cannot set both foreground and background. A terminal with 256 colours takes the 16-colour
// branch.
void TerminalWriter::choose_palette() {
  const int colours = tigetnum("colors");
  const bool settable = !capability("setaf").empty() && !capability("setab").empty();
  if (settable && colours >= 16) {
    palette_ = Palette::colours16;
    colour_steps_ = 16;
  } else if (settable && colours >= 8) {
    palette_ = Palette::colours8;
    colour_steps_ = 8;
  } else {
    palette_ = Palette::monochrome;
  }
}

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
      // Reverse stands for a light background, or for black on any other dark colour: background 7
      // or 15, or background 1 with foreground 0. Background 1 with foreground 7 stays normal.
      if ((style.bg & 7) >= kLightGrey || ((style.bg & 7) != 0 && style.fg == 0)) a |= A_REVERSE;
      break;
  }
  return a;
}

void TerminalWriter::apply(const ScreenUpdate& update) {
  if (screen_ == nullptr) return;
  // The cursor is kept even while the terminal is too small, so the first frame that fits again
  // can place it.
  if (update.cursor) cursor_ = *update.cursor;
  if (!fits_) return;
  // One frame, one write: a cursor move only where the cells are not in a
  // row, the attributes only where they change.
  std::string out;
  int row = -1, column = -1;
  const std::string* style = nullptr;
  for (const CellOp& op : update.cells) {
    // Without xenl the terminal's last cell would scroll the screen.
    if (!late_wrap_ && op.row == rows_ - 1 && op.column == columns_ - 1) continue;
    // The first cell never matches -1, so it gets a move; cells at columns 10 and 11 of one row
    // share a move. After column 79 the expected column is 80, so the next row is addressed afresh
    // and nothing relies on wrapping.
    if (op.row != row || op.column != column) out += tiparm(cup_.c_str(), op.row, op.column);
    const std::string& wanted = style_text(op.style);
    // Comparing addresses is enough: equal styles share one map entry, and an unordered_map keeps
    // its elements in place when it grows.
    if (&wanted != style) {
      out += wanted;
      style = &wanted;
    }
    out += op.glyph;
    row = op.row;
    column = op.column + 1;
  }
  if (style != nullptr) out += sgr0_;
  place_cursor(out);
  write_raw(out);
}

const std::string& TerminalWriter::style_text(const CellStyle& style) {
  // Foreground takes bits 0-3, background bits 4-7 and the flags bits 8-10: blinking 14 on 1 gives
  // 14 + 16 + 256 = 286.
  const unsigned key = style.fg | style.bg << 4 | (style.blink ? 1u << 8 : 0) |
                       (style.underline ? 1u << 9 : 0) | (style.reverse ? 1u << 10 : 0);
  auto [it, added] = style_texts_.try_emplace(key);
  if (!added) return it->second;
  std::string& text = it->second;
  // Starting from sgr0 makes each text complete, whatever style came before it. It has to come
  // first, as it would also reset the colours.
  text = sgr0_;
  const unsigned attributes = attributes_for(style);
  if (attributes & A_BOLD) text += capability("bold");
  if (attributes & A_BLINK) text += capability("blink");
  if (attributes & A_UNDERLINE) text += capability("smul");
  if (attributes & A_REVERSE) text += capability("rev");
  if (palette_ != Palette::monochrome) {
    // The mask drops intensity when there are 8 colours: light red 12 becomes 4 and is sent as
    // ANSI 1. With 16 colours 12 is kept and sent as 9.
    const int mask = colour_steps_ - 1;
    const std::string setaf = capability("setaf"), setab = capability("setab");
    if (!setaf.empty())
      text += tiparm(setaf.c_str(), ansi_colour(static_cast<std::uint8_t>(style.fg & mask)));
    if (!setab.empty())
      text += tiparm(setab.c_str(), ansi_colour(static_cast<std::uint8_t>(style.bg & mask)));
  }
  return text;
}

void TerminalWriter::place_cursor(std::string& out) {
  // Visibility is sent only on a change; -1 in cursor_mode_ matches neither value and so forces it
  // out.
  const int mode = cursor_.visible ? 1 : 0;
  if (mode != cursor_mode_) {
    out += capability(cursor_.visible ? "cnorm" : "civis");
    cursor_mode_ = mode;
  }
  if (!cursor_.visible) return;
  // Sent with each frame that shows the cursor, since drawing the cells has moved it.
  out += tiparm(cup_.c_str(), cursor_.row, cursor_.column);
  const int shape = cursor_.shape == CursorShape::block ? kBlinkingBlock : kBlinkingUnderline;
  if (!cursor_style_.empty() && shape != shape_sent_) {
    out += tiparm(cursor_style_.c_str(), shape);
    shape_sent_ = shape;
  }
}

void TerminalWriter::show_overlay(const std::vector<std::string>& lines) {
  if (screen_ == nullptr || !fits_) return;
  std::size_t width = 0;
  for (const std::string& l : lines) width = std::max(width, utf8_length(l));
  width = std::min<std::size_t>(width, kPcColumns - 4);
  const int height = std::min<int>(static_cast<int>(lines.size()), kPcRows - 2);
  // The frame adds two rows and four columns. Five lines of at most 20 characters give top (25 - 5
  // - 2) / 2 = 9 and left (80 - 20 - 4) / 2 = 28.
  const int top = (kPcRows - height - 2) / 2;
  const int left = (kPcColumns - static_cast<int>(width) - 4) / 2;
  std::string rule;
  for (std::size_t i = 0; i < width + 2; ++i) rule += "─";
  std::string out = sgr0_ + capability("rev");
  auto line_at = [&](int row, const std::string& text) {
    out += tiparm(cup_.c_str(), row, left) + text;
  };
  line_at(top, "┌" + rule + "┐");
  for (int i = 0; i < height; ++i) {
    std::string text = lines[static_cast<std::size_t>(i)];
    if (utf8_length(text) > width) text.resize(width);  // dwpc's own lines are ASCII
    text += std::string(width - std::min(width, utf8_length(text)), ' ');
    line_at(top + 1 + i, "│ " + text + " │");
  }
  line_at(top + height + 1, "└" + rule + "┘");
  out += sgr0_ + capability("civis");
  // Recording the hidden state makes the next apply() send cnorm if the PC's cursor is visible.
  cursor_mode_ = 0;
  write_raw(out);
}

void TerminalWriter::show_row(int row, const std::string& text) {
  if (screen_ == nullptr || !fits_ || row >= rows_) return;
  std::string padded =
      text + std::string(kPcColumns - std::min<std::size_t>(kPcColumns, utf8_length(text)), ' ');
  std::string out = tiparm(cup_.c_str(), row, 0) + sgr0_ + capability("rev") + padded + sgr0_;
  place_cursor_again(out);
  write_raw(out);
  // The emergency text depends on the row alone, so it is renewed only when that changes. The
  // clearing goes before undo_, whose rmcup may switch to another screen.
  if (row != shown_row_) {
    shown_row_ = row;
    if (have_modes_)
      SignalWatch::set_emergency_restore(out_fd_, saved_modes_, clear_shown_row() + undo_);
  }
}

std::string TerminalWriter::clear_shown_row() const {
  if (shown_row_ < 0 || shown_row_ >= rows_) return "";
  const std::string el = capability("el");
  // sgr0 precedes el because some terminals erase with the current attributes, which could leave a
  // coloured bar.
  return tiparm(cup_.c_str(), shown_row_, 0) + sgr0_ +
         (el.empty() ? std::string(kPcColumns, ' ') : el);
}

void TerminalWriter::place_cursor_again(std::string& out) {
  if (cursor_.visible) out += tiparm(cup_.c_str(), cursor_.row, cursor_.column);
}

void TerminalWriter::bell() {
  if (screen_ != nullptr) write_raw(bell_);
}

// Returns true even when the size is unchanged, because the screen has been cleared all the same.
// A failed or zero size report falls back on ncurses' own numbers.
bool TerminalWriter::resize() {
  if (screen_ == nullptr) return false;
  winsize size{};
  if (ioctl(out_fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows_ = size.ws_row;
    columns_ = size.ws_col;
  } else {
    rows_ = LINES;
    columns_ = COLS;
  }
  fits_ = rows_ >= kPcRows && columns_ >= kPcColumns;
  std::string out = sgr0_ + capability("clear");
  if (!fits_) show_too_small(out);
  cursor_mode_ = -1;  // the next frame says again whether the cursor shows
  write_raw(out);
  return true;
}

void TerminalWriter::show_too_small(std::string& out) {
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
  // On a 60 x 20 terminal the last paragraph wraps, making four lines that start at row (20 - 4) /
  // 2 = 8. When the lines do not all fit, they start at row 0 and the rest are dropped.
  const int top = rows_ > count ? (rows_ - count) / 2 : 0;
  for (int i = 0; i < count && top + i < rows_; ++i) {
    std::string line =
        lines[static_cast<std::size_t>(i)].substr(0, static_cast<std::size_t>(columns_));
    out += tiparm(cup_.c_str(), top + i, 0) + line;
  }
  out += capability("civis");
  cursor_mode_ = 0;
}

// Fills lines greedily: "make the terminal larger" at width 10 gives "make the", "terminal",
// "larger". Lengths are bytes, so the width holds for ASCII text. Runs of blanks count as one, a
// width below 1 is taken as 1, and empty text gives no lines.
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
      // The loop stops at a piece that fits, which begins the next line: "abcdefgh" at width 3
      // gives "abc" and "def", and "gh" may still be joined by the next word.
      word.remove_prefix(limit);
    }
    if (!line.empty()) line += ' ';
    line += word;
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

void TerminalWriter::write_raw(const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    // write() may take only part of the bytes; the next round goes on from there.
    ssize_t n = write(out_fd_, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

void TerminalWriter::restore() {
  // A null screen_ makes a second call do nothing, so the destructor may follow an explicit
  // restore().
  if (screen_ == nullptr) return;
  // The row is cleared before endwin(), which may leave the alternate screen and with it the place
  // the row was drawn.
  write_raw(clear_shown_row() + sgr0_ + capability("cnorm") + std::string(kKeypadApplicationOff) +
            cursor_reset_);
  endwin();
  delscreen(screen_);
  screen_ = nullptr;
  // The streams are closed after delscreen(), since ncurses was given them to work with.
  out_file_.reset();
  in_file_.reset();
  // TCSAFLUSH also discards input not yet read, so keys meant for the PC do not reach the program
  // that has the terminal next.
  if (have_modes_) tcsetattr(in_fd_, TCSAFLUSH, &saved_modes_);
  if (ignored_tstp_) std::signal(SIGTSTP, SIG_DFL);
  SignalWatch::clear_emergency_restore();
}

}  // namespace host
