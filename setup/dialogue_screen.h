#pragma once
// What the setup dialogue needs from the PC, through the BIOS: the 80 x 25 text
// screen with positions counted from 1, single keys, a typed line with echo,
// and speaker tones timed by the clock tick.
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/machine.h"

namespace setup {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;
// The longest entry the line editor takes.
inline constexpr std::size_t kLongestEntry = 255;

class SetupScreen {
 public:
  // Switches to an 80-column text mode when the screen is in another mode.
  explicit SetupScreen(pc::Machine& m);

  // Blanks the screen; the cursor goes to row 1, column 1.
  void clear();
  void locate(int row, int column);
  void show_cursor();
  // Writes at the cursor, running on into the next row after column 80; the
  // cursor ends after the text.
  void write(std::string_view text);
  // The same, then the cursor goes to column 1 of the next row.
  void write_line(std::string_view text);
  // Locate and write.
  void write_at(int row, int column, std::string_view text);

  // The next key word (character in the low byte), without echo; waits.
  std::uint16_t read_key();
  // Reads a line at the cursor with echo: printable keys insert, backspace and
  // DEL delete, the arrows, HOME and END move, ESC empties the entry, RETURN
  // ends it and moves the cursor to the next row.
  std::string read_line();

  // A tone of hz for the given number of clock ticks.
  void tone(std::uint32_t hz, int ticks);
  // The dialogue's beep: 1024 Hz for 2 ticks.
  void beep();

 private:
  struct Position {
    int row;  // from 1
    int column;
  };
  Position cursor();
  void set_cursor(Position p);
  void put_char(std::uint8_t c);
  std::uint32_t tick_count();
  void video(pc::Registers& r);
  // Cell n of the screen counted from row 1, column 1, stopping at the last cell.
  static Position position_of(int cell);
  static int cell_of(Position p) { return (p.row - 1) * kScreenColumns + p.column - 1; }

  pc::Machine& m_;
  std::uint8_t page_ = 0;
  bool monochrome_ = false;
};

}  // namespace setup
