#include "screen/number_capture.h"

#include "resident/reslib.h"
#include "screen/cells.h"

namespace screen {

namespace {
constexpr std::uint8_t kBlank = 0x20;
}  // namespace

bool is_number_character(std::uint8_t c) {
  return (c >= '0' && c <= '9') || c == '#' || c == '*' || c == '-' || c == '(' || c == ')';
}

bool capture_number(const Window& w, std::uint16_t number_offset) {
  const resident::ResLibState& s = resident::state(w.m, w.data_segment);
  const std::uint16_t cursor = s.saved_cursor;
  const int row = cursor >> 8;
  int k = cursor & 0xFF;
  // The application's screen in its own width: 40-column rows lie in video
  // memory two to an 80-column row.
  const int columns = s.video_columns == 40 ? 40 : kScreenColumns;
  auto at = [&](int column) {
    const int cell = row * columns + column;
    return read_char(w, cell / kScreenColumns, cell % kScreenColumns);
  };

  // A cursor just behind a number still finds it.
  if (!is_number_character(at(k))) --k;

  // Back to the number's first character.
  bool blank = false;
  for (;;) {
    if (k < 0) {
      // A blank in column 0 is not part of the number.
      k = blank ? 1 : 0;
      break;
    }
    std::uint8_t c = at(k);
    if (is_number_character(c)) {
      blank = false;
      --k;
    } else if (c == kBlank && !blank) {
      blank = true;
      --k;
    } else {
      k += blank ? 2 : 1;
      break;
    }
  }

  // Forward, storing number characters and dropping single blanks.
  pc::Memory& mem = w.m.memory();
  int n = 0;
  bool found = false;
  for (; n < kCaptureLimit && k < columns; ++k) {
    std::uint8_t c = at(k);
    if (is_number_character(c)) {
      mem.write8(pc::FarPtr{w.data_segment, static_cast<std::uint16_t>(number_offset + n)}, c);
      ++n;
      found = true;
      blank = false;
    } else if (c == kBlank && !blank) {
      blank = true;
    } else {
      break;
    }
  }
  if (found)
    mem.write8(pc::FarPtr{w.data_segment, static_cast<std::uint16_t>(number_offset + n)}, 0);
  return found;
}

}  // namespace screen
