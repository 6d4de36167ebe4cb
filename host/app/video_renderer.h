#pragma once
// Draws a CellTerminal's screen on the PC as a DOS program draws: characters
// and attributes straight into the active page of text video memory, only
// where a cell differs from what is there, and the cursor's place and
// visibility through INT 10h, so the BIOS data area holds them when a pop-up
// opens. A bell sounds the speaker for an eighth of a second without holding
// the program up; bells while it sounds lengthen it.
#include <cstdint>

#include "pc/machine.h"
#include "pcterm/cell_terminal.h"
#include "pcterm/pc_cell.h"

namespace host {

class VideoRenderer {
 public:
  // Takes the mode, page and cursor shape the BIOS has now.
  explicit VideoRenderer(pc::Machine& m);

  // The terminal's size for the current mode: 25 rows of 40 or 80 columns.
  int rows() const { return 25; }
  int columns() const { return columns_; }
  pcterm::PcDisplay display() const { return display_; }

  // Draws what changed in the terminal since the last call, and the cursor.
  // The terminal is one made for display().
  void draw(pcterm::CellTerminal& terminal);
  // Turns a bell off once its time is up; call as the program's loop goes round.
  void tick();
  // The cursor shape found at the start, shown again.
  void restore_cursor_shape();
  bool bell_sounding() const { return bell_sounding_; }

 private:
  std::uint32_t cell_address(int row, int column) const;
  void place_cursor(VTermPos pos, bool visible);
  void ring();
  pc::Registers regs() const;

  pc::Machine& m_;
  int columns_ = 80;
  std::uint8_t page_ = 0;
  pcterm::PcDisplay display_ = pcterm::PcDisplay::colour;
  std::uint16_t shape_ = 0x0607;  // the visible cursor's start and end lines
  std::uint16_t found_shape_ = 0x0607;
  bool bell_sounding_ = false;
  pc::Nanos bell_ends_ = 0;
};

}  // namespace host
