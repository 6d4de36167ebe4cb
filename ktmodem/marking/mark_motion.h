#pragma once
// The marking cursor's movements over the terminal's text: by character, word,
// tab field, line and sentence, forward and backward. Every movement but the
// line's is made of steps of one character; a step that changes the row or
// cannot move ends it.
#include <cstdint>

#include "ktmodem/marking/marking_state.h"

namespace modem {

struct MarkPoint {
  int row;
  int column;
  bool operator==(const MarkPoint&) const = default;
};

// The text the cursor moves over: rows 0 to bottom_row, columns 0 to last_column.
class MarkSurface {
 public:
  virtual ~MarkSurface() = default;
  virtual int last_column() const = 0;
  virtual int bottom_row() const = 0;
  virtual std::uint8_t char_at(int row, int column) const = 0;
  // The cell in the highlight attribute when it is in the text attribute, and back.
  virtual void toggle_highlight(int row, int column) = 0;
  // Every cell of the area in the text attribute.
  virtual void clear_highlight() = 0;
};

void move_forward(const MarkSurface& s, MarkPoint& p, MarkUnit unit);
void move_backward(const MarkSurface& s, MarkPoint& p, MarkUnit unit);

}  // namespace modem
