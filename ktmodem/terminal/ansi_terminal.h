#pragma once
// The ANSI terminal: what the remote sends goes through libvterm (pcterm's
// cell terminal) sized to the terminal area of the view in use (the small
// window's work area, or the full screen without the menu line and message
// line where they are shown) and is drawn there through HOST's cell mapping;
// libvterm's answers go back to the remote, and keys go as an xterm sends them.
//
// The emulator is the one part of KTMODEM's state outside its data segment:
// it lives among the machine's program objects for as long as the program
// stays resident, named by `ansi_emulator` in the segment, so a pop-up closed
// and opened again, or a resumed call, finds the remote's screen as it was.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "pc/le_types.h"
#include "pc/program_objects.h"
#include "pcterm/cell_terminal.h"
#include "pcterm/cp437_text.h"

namespace modem {

struct Terminal;

// Where a terminal finds its emulator: the machine's objects and the handle.
struct AnsiHome {
  pc::ProgramObjects& objects;
  pc::le16& handle;
};

class AnsiEmulator final : public pc::ProgramObject {
 public:
  AnsiEmulator(int rows, int columns, pcterm::PcDisplay on)
      : cells(rows, columns, on), display(on) {}

  pcterm::CellTerminal cells;
  pcterm::PcDisplay display;
  pcterm::Cp437Text text;
  std::string fed;                       // the text for libvterm, reused from feed to feed
  std::vector<pcterm::CellRect> damage;  // likewise the rows to draw
};

// The rows and columns of the ANSI terminal in the view the screen shows.
struct AnsiArea {
  int rows;
  int columns;
};
AnsiArea ansi_area(const Terminal& t);

// Received bytes (or bytes echoed locally): fed, drawn, answered; the
// terminal cursor follows libvterm's.
void ansi_display(const Terminal& t, std::span<const std::uint8_t> bytes);
// The whole area drawn again from the emulator, resized first when the view
// changed: after a view switch, a setup, or a call taken up again.
void ansi_redraw(const Terminal& t);
// A new call starts on a new terminal: modes, colours and screen reset.
void ansi_new_call(const Terminal& t);
// What a key sends (empty for none), in the modes the remote has set.
std::string ansi_key_bytes(const Terminal& t, std::uint16_t key);

}  // namespace modem
