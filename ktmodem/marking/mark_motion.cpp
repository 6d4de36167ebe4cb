#include "ktmodem/marking/mark_motion.h"

namespace modem {

namespace {

constexpr std::uint8_t kBlank = ' ';
constexpr int kTabWidth = 8;

bool sentence_end(std::uint8_t c) { return c == '.' || c == '?' || c == '!'; }

// One character on; past the last column to the next row, or nowhere on the
// bottom row's last column. False when the movement that made it ends here.
bool step_forward(const MarkSurface& s, MarkPoint& p) {
  if (p.column < s.last_column()) {
    ++p.column;
    return true;
  }
  // The point does move here, yet the result is false: with last column 79, row 3 column 79
  // becomes row 4 column 0 and the movement stops there.
  if (p.row < s.bottom_row()) {
    ++p.row;
    p.column = 0;
  }
  return false;
}

// The mirror image: row 4 column 0 becomes row 3's last column and ends the movement, and the top
// left corner stays put.
bool step_backward(const MarkSurface& s, MarkPoint& p) {
  if (p.column > 0) {
    --p.column;
    return true;
  }
  if (p.row > 0) {
    --p.row;
    p.column = s.last_column();
  }
  return false;
}

using Step = bool (*)(const MarkSurface&, MarkPoint&);

// Steps while `go_on` holds under the cursor; false when a step ended the movement.
template <typename Condition>
bool step_while(const MarkSurface& s, MarkPoint& p, Step step, Condition go_on) {
  // The condition is tested before the first step, so a point that already fails it does not move
  // and the result is true.
  while (go_on(p))
    if (!step(s, p)) return false;
  return true;
}

// Passes the rest of the word, then the blanks after it: in "ab  cd" column 0 leads to column 4.
// From a blank only the second part moves.
void word_forward(const MarkSurface& s, MarkPoint& p) {
  const auto blank = [&](const MarkPoint& q) { return s.char_at(q.row, q.column) == kBlank; };
  if (!step_while(s, p, step_forward, [&](const MarkPoint& q) { return !blank(q); })) return;
  step_while(s, p, step_forward, blank);
}

// Stops on the last character of the previous word, not its first: in "ab  cd" column 5 leads to
// column 1. The first step gets off the current cell.
void word_backward(const MarkSurface& s, MarkPoint& p) {
  const auto blank = [&](const MarkPoint& q) { return s.char_at(q.row, q.column) == kBlank; };
  if (!step_backward(s, p)) return;
  if (!step_while(s, p, step_backward, [&](const MarkPoint& q) { return !blank(q); })) return;
  step_while(s, p, step_backward, blank);
}

// The first step leaves a tab stop the cursor may already be on. Forward, 8 leads to 16; backward,
// 13 leads to 8.
void tab_move(const MarkSurface& s, MarkPoint& p, Step step) {
  if (!step(s, p)) return;
  step_while(s, p, step, [](const MarkPoint& q) { return q.column % kTabWidth != 0; });
}

// Takes two calls to change rows: the first goes to the row's end, the next to the start of the
// row below.
void line_forward(const MarkSurface& s, MarkPoint& p) {
  if (p.column != s.last_column()) {
    p.column = s.last_column();
  } else if (p.row < s.bottom_row()) {
    ++p.row;
    p.column = 0;
  }
}

void line_backward(const MarkSurface& s, MarkPoint& p) {
  if (p.column != 0) {
    p.column = 0;
  } else if (p.row > 0) {
    --p.row;
    p.column = s.last_column();
  }
}

void sentence_forward(const MarkSurface& s, MarkPoint& p) {
  if (!step_forward(s, p)) return;
  step_while(s, p, step_forward, [&](const MarkPoint& q) {
    return !sentence_end(s.char_at(q.row, q.column)) &&
           !(q.row == s.bottom_row() && q.column == s.last_column());
  });
}

void sentence_backward(const MarkSurface& s, MarkPoint& p) {
  if (!step_backward(s, p)) return;
  step_while(s, p, step_backward, [&](const MarkPoint& q) {
    return !sentence_end(s.char_at(q.row, q.column)) && !(q.row == 0 && q.column == 0);
  });
}

}  // namespace

void move_forward(const MarkSurface& s, MarkPoint& p, MarkUnit unit) {
  switch (unit) {
    case MarkUnit::character:
      step_forward(s, p);
      break;
    case MarkUnit::word:
      word_forward(s, p);
      break;
    case MarkUnit::tab:
      tab_move(s, p, step_forward);
      break;
    case MarkUnit::line:
      line_forward(s, p);
      break;
    case MarkUnit::sentence:
      sentence_forward(s, p);
      break;
  }
}

void move_backward(const MarkSurface& s, MarkPoint& p, MarkUnit unit) {
  switch (unit) {
    case MarkUnit::character:
      step_backward(s, p);
      break;
    case MarkUnit::word:
      word_backward(s, p);
      break;
    case MarkUnit::tab:
      tab_move(s, p, step_backward);
      break;
    case MarkUnit::line:
      line_backward(s, p);
      break;
    case MarkUnit::sentence:
      sentence_backward(s, p);
      break;
  }
}

}  // namespace modem
