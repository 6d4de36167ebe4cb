#pragma once
// Cell primitives in screen coordinates (rows 0-24, columns 0-79), drawn
// straight into the text video memory of the page the application showed.
//
// Single characters and attributes are stored snow-free: each waits for the
// start of a horizontal retrace on the CRT status port, with interrupts off
// from the wait for the retrace until the byte is stored. Rectangle swaps
// instead blank the display for the whole exchange (no waits with an EGA).
#include <cstdint>
#include <span>
#include <string_view>

#include "screen/window.h"

namespace screen {

// Inclusive bounds.
struct Rectangle {
  int top;
  int left;
  int bottom;
  int right;

  int width() const { return right - left + 1; }
  int height() const { return bottom - top + 1; }
};

// Exchanges every cell of the rectangle with the image: w x h characters row by
// row, then w x h attributes. Twice with the same arguments restores both. The
// first swap of a pop-up hands a graphics screen over to text first.
void swap_rectangle(const Window& w, std::span<std::uint8_t> image, Rectangle r);

// The text (up to a NUL or its end) from the position on, cut at column 79.
// Attribute 0 writes the characters only.
void write_text(const Window& w, std::string_view text, int row, int column,
                std::uint8_t attribute);
// One character at the remembered cursor, attribute kept; the cursor moves one
// column right, but not beyond column 79.
void write_char_at_cursor(const Window& w, std::uint8_t character);
// Moves the hardware cursor and remembers the position; ignored off the screen.
void set_cursor(const Window& w, int row, int column);
std::uint8_t read_char(const Window& w, int row, int column);
// Foreground and background colours change places; intensity and blink stay.
void invert_cells(const Window& w, int row, int column, int count);
std::uint8_t inverted_attribute(std::uint8_t attribute);

// Cells (character low, attribute high) from the position on along the row,
// cut at column 79, stored straight where they differ from what is there:
// no retrace waits, as an application draws (the ANSI terminal's redraws).
void store_cells(const Window& w, int row, int column, std::span<const std::uint16_t> cells);

std::uint8_t read_attribute(const Window& w, int row, int column);
void write_attribute(const Window& w, int row, int column, std::uint8_t attribute);

// INT 10h functions 06h and 07h; blank lines take `text_attribute`. Zero lines clears.
void scroll_up(const Window& w, Rectangle r, std::uint8_t lines);
void scroll_down(const Window& w, Rectangle r, std::uint8_t lines);
void clear_rectangle(const Window& w, Rectangle r);

}  // namespace screen
