#pragma once
// The only code that touches the terminal: carries out the screen differ's
// operations (glyphs, colours, blink, underline, cursor position and shape),
// rings the bell, and follows size changes. ncursesw sets the terminal up,
// finds its terminfo entry and gives it back at the end; the frames are
// written here, each in one write, with the entry's sequences (a frame through
// ncurses' own refresh took several writes and a quarter of dwpc's time in a
// flood). Input is not read here: the desk loop reads raw bytes for the key
// decoder, so ncurses' own key decoding stays off; the terminal is put into
// keypad application mode instead.
//
// Colours: with 16 colours each IBM colour is its own terminal colour; with 8,
// intensity is bold and a bright background shows as its dark form; without
// colours, light backgrounds are reverse video.
#include <termios.h>

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/user_terminal/screen_differ.h"

struct screen;  // ncurses' SCREEN

namespace host {

class TerminalWriter {
 public:
  enum class Palette { colours16, colours8, monochrome };

  // Takes over the terminal on these descriptors (the descriptors stay the
  // caller's); term is the terminal type, nullptr for $TERM. Fails with *error
  // when the locale's character set is not UTF-8 or ncurses knows no such
  // terminal.
  static std::unique_ptr<TerminalWriter> open(int in_fd, int out_fd, const char* term,
                                              std::string* error);
  ~TerminalWriter();
  // Whether the locale set from the environment encodes text as UTF-8.
  static bool locale_is_utf8();
  TerminalWriter(const TerminalWriter&) = delete;
  TerminalWriter& operator=(const TerminalWriter&) = delete;

  // Draws the changed cells and places the cursor. While the terminal is too
  // small, the cells are left out and the message stays.
  void apply(const ScreenUpdate& update);
  void bell();

  // Text of dwpc's own over the PC's screen: the lines in a framed box in the
  // middle (help, a question), with the cursor hidden until the next apply().
  // The PC's cells under it come back when the caller draws in full again.
  void show_overlay(const std::vector<std::string>& lines);
  // One row below the PC's screen (the status line), in reverse video and
  // padded to the PC's width; nothing when the row is not on the terminal.
  // restore() clears it: a terminal without an alternate screen would keep it.
  void show_row(int row, const std::string& text);
  int rows() const { return rows_; }

  // The terminal changed size: takes the new size. Returns true when the
  // picture must be drawn in full again.
  bool resize();
  bool fits() const { return fits_; }
  Palette palette() const { return palette_; }

  // Gives the terminal back as it was; also done by the destructor.
  void restore();

 private:
  TerminalWriter() = default;
  void choose_palette();
  unsigned attributes_for(const CellStyle& style) const;
  // The attribute and colour sequence that draws cells in this style.
  const std::string& style_text(const CellStyle& style);
  // Appends what shows the cursor where and as the PC has it, or hides it.
  void place_cursor(std::string& out);
  // Puts the cursor back after drawing elsewhere.
  void place_cursor_again(std::string& out);
  void show_too_small(std::string& out);
  // What clears the row show_row() drew; empty when it drew none.
  std::string clear_shown_row() const;
  void write_raw(const std::string& bytes);

  int in_fd_ = -1;
  int out_fd_ = -1;
  termios saved_modes_{};
  bool have_modes_ = false;
  bool ignored_tstp_ = false;  // SIGTSTP was set to be ignored while the terminal is ours
  struct FileCloser {
    void operator()(std::FILE* f) const;
  };
  std::unique_ptr<std::FILE, FileCloser> out_file_, in_file_;
  ::screen* screen_ = nullptr;
  Palette palette_ = Palette::monochrome;
  int colour_steps_ = 8;  // colours of each of foreground and background
  std::string cup_, sgr0_, bell_;
  bool late_wrap_ = true;  // the last cell of the screen can be written without scrolling
  std::unordered_map<unsigned, std::string> style_texts_;
  std::string cursor_style_;  // Ss, when the terminal has it
  std::string cursor_reset_;  // Se
  int rows_ = 0, columns_ = 0;
  bool fits_ = false;
  std::string undo_;    // what gives the terminal its settings back in an emergency
  int shown_row_ = -1;  // the row show_row() drew last
  CursorOp cursor_;
  int cursor_mode_ = -1;  // last curs_set value
  int shape_sent_ = -1;   // last DECSCUSR shape
};

// Text broken at blanks into lines of at most `width` characters; a word
// longer than that is cut.
std::vector<std::string> wrap_words(std::string_view text, int width);

}  // namespace host
