#include "pcterm/cell_terminal.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace pcterm {

// libvterm 0.1.4 keeps the scrolling region and the saved cursor across a
// resize, so that on a smaller screen its scrolls and a restored cursor reach
// past the last row (and past its own line data). The region becomes the
// whole screen, as xterm makes it on a resize, and the cursor where it is now
// is the one saved.
void settle_after_resize(VTerm* vt) {
  VTermPos at{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt), &at);
  const std::string reset = "\x1b[r\x1b[" + std::to_string(at.row + 1) + ";" +
                            std::to_string(at.col + 1) +
                            "H\x1b"
                            "7";
  vterm_input_write(vt, reset.data(), reset.size());
}

CellTerminal::CellTerminal(int rows, int columns, PcDisplay display)
    : rows_(rows),
      columns_(columns),
      display_(display),
      primary_rows_(static_cast<std::size_t>(rows), Row(static_cast<std::size_t>(columns))),
      alternate_rows_(primary_rows_),
      row_damage_(static_cast<std::size_t>(rows)) {
  vt_ = vterm_new(rows, columns);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, &CellTerminal::on_output, this);
  state_ = vterm_obtain_state(vt_);
  static const VTermStateCallbacks callbacks = {
      .putglyph = &CellTerminal::on_put_glyph,
      .movecursor = &CellTerminal::on_move_cursor,
      .scrollrect = &CellTerminal::on_scroll,
      .moverect = &CellTerminal::on_move,
      .erase = &CellTerminal::on_erase,
      .initpen = &CellTerminal::on_init_pen,
      .setpenattr = &CellTerminal::on_pen,
      .settermprop = &CellTerminal::on_property,
      .bell = &CellTerminal::on_bell,
      .resize = &CellTerminal::on_resize,
      .setlineinfo = &CellTerminal::on_line_info,
  };
  vterm_state_set_callbacks(state_, &callbacks, this);
  vterm_state_get_default_colors(state_, &pen_.fg, &pen_.bg);
  apply_pen();
  vterm_state_reset(state_, 1);
  apply_pen();
  for (auto* s : {&primary_rows_, &alternate_rows_})
    for (Row& r : *s) std::fill(r.begin(), r.end(), erased_cell_);
  damage_all();
}

CellTerminal::~CellTerminal() { vterm_free(vt_); }

void CellTerminal::feed(std::string_view bytes) {
  if (!bytes.empty()) guard_.write(vt_, bytes, &CellTerminal::may_repeat, this);
}

void CellTerminal::resize(int rows, int columns) {
  if (rows == rows_ && columns == columns_) return;
  vterm_set_size(vt_, rows, columns);
  guard_.flush(vt_);
  settle_after_resize(vt_);
}

void CellTerminal::reset() {
  // CAN ends a sequence the last output left unfinished, in the guard and in
  // libvterm's parser, which a state reset leaves as it is.
  feed("\x18");
  vterm_state_reset(state_, 1);
  alternate_ = false;
  reverse_screen_ = false;
  scrollback_.clear();
  resize_pushed_ = 0;
  if (pen_dirty_) apply_pen();
  for (auto* s : {&primary_rows_, &alternate_rows_})
    for (Row& r : *s) std::fill(r.begin(), r.end(), erased_cell_);
  damage_all();
}

CellRect CellTerminal::take_damage() {
  for (int r = damage_.top; r < damage_.bottom; ++r) row_damage_[static_cast<std::size_t>(r)] = {};
  return std::exchange(damage_, {});
}

void CellTerminal::take_row_damage(std::vector<CellRect>& rows) {
  for (int r = damage_.top; r < damage_.bottom; ++r) {
    Span& s = row_damage_[static_cast<std::size_t>(r)];
    if (s.left < s.right) rows.push_back({r, r + 1, s.left, s.right});
    s = {};
  }
  damage_ = {};
}

void CellTerminal::row_cells(int row, int left, int right, PcCell* out) const {
  const Row& cells = screen()[static_cast<std::size_t>(row)];
  for (int c = left; c < right; ++c) {
    const Cell& cell = cells[static_cast<std::size_t>(c)];
    *out++ = {cell.character, reverse_screen_ ? cell.reversed : cell.attribute};
  }
}

PcCell CellTerminal::cell(int row, int column) const {
  const Cell& c = screen()[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
  return {c.character, reverse_screen_ ? c.reversed : c.attribute};
}

VTermPos CellTerminal::cursor() const {
  VTermPos p{};
  vterm_state_get_cursorpos(state_, &p);
  return p;
}

int CellTerminal::take_bells() { return std::exchange(bells_, 0); }

void CellTerminal::key(VTermKey key, VTermModifier modifiers) {
  vterm_keyboard_key(vt_, key, modifiers);
}

void CellTerminal::character(char32_t c, VTermModifier modifiers) {
  vterm_keyboard_unichar(vt_, static_cast<std::uint32_t>(c), modifiers);
}

std::string CellTerminal::take_outgoing() { return std::exchange(outgoing_, {}); }

void CellTerminal::damage(int top, int bottom, int left, int right) {
  top = std::clamp(top, 0, rows_);
  bottom = std::clamp(bottom, 0, rows_);
  left = std::clamp(left, 0, columns_);
  right = std::clamp(right, 0, columns_);
  if (top >= bottom || left >= right) return;
  for (int r = top; r < bottom; ++r) {
    Span& s = row_damage_[static_cast<std::size_t>(r)];
    s = s.left < s.right ? Span{std::min(s.left, left), std::max(s.right, right)}
                         : Span{left, right};
  }
  if (damage_.empty()) {
    damage_ = {top, bottom, left, right};
    return;
  }
  damage_ = {std::min(damage_.top, top), std::max(damage_.bottom, bottom),
             std::min(damage_.left, left), std::max(damage_.right, right)};
}

bool CellTerminal::row_blank(const Row& row) const {
  return std::none_of(row.begin(), row.begin() + columns_, [](const Cell& c) { return c.written; });
}

// Enough for a smaller view and back: no screen is taller than this.
constexpr std::size_t kScrollbackRows = 50;

// A line keeps the look it had when it left (under the screen-wide reverse
// mode, reversed), and shows it when it comes back in either mode.
void CellTerminal::push_scrollback(const Row& row) {
  if (scrollback_.size() == kScrollbackRows) {
    Row reused = std::move(scrollback_.front());
    scrollback_.pop_front();
    reused.assign(row.begin(), row.begin() + columns_);
    scrollback_.push_back(std::move(reused));
  } else {
    scrollback_.emplace_back(row.begin(), row.begin() + columns_);
  }
  if (reverse_screen_)
    for (Cell& c : scrollback_.back()) std::swap(c.attribute, c.reversed);
}

// libvterm's state calls this from vterm_set_size with the old size still in
// rows_ and columns_, and moves the cursor by `delta` afterwards.
void CellTerminal::resize_screen(int rows, int columns, VTermPos& delta) {
  if (pen_dirty_) apply_pen();
  const VTermPos cursor_at = cursor();
  const int old_rows = rows_;
  if (!alternate_ && rows < old_rows) {
    // Scrolled up as far as the lowest row below the new bottom that holds
    // text or the cursor.
    int row = old_rows - 1;
    while (row >= rows && row_blank(primary_rows_[static_cast<std::size_t>(row)]) &&
           row != cursor_at.row)
      --row;
    const int up = row + 1 - rows;
    if (up > 0) {
      for (int r = 0; r < up; ++r) push_scrollback(primary_rows_[static_cast<std::size_t>(r)]);
      resize_pushed_ += up;
      std::rotate(primary_rows_.begin(), primary_rows_.begin() + up, primary_rows_.end());
      for (int r = old_rows - up; r < old_rows; ++r) {
        Row& cells = primary_rows_[static_cast<std::size_t>(r)];
        std::fill(cells.begin(), cells.end(), erased_cell_);
      }
      delta.row -= up;
    }
  }
  // New cells are blank in the pen's colours.
  for (auto* s : {&primary_rows_, &alternate_rows_}) {
    s->resize(static_cast<std::size_t>(rows), Row(static_cast<std::size_t>(columns), erased_cell_));
    for (Row& r : *s) r.resize(static_cast<std::size_t>(columns), erased_cell_);
  }
  if (!alternate_) {
    for (int added = rows - old_rows; added > 0 && resize_pushed_ > 0 && !scrollback_.empty();
         --added) {
      --resize_pushed_;
      Row back = std::move(scrollback_.back());
      scrollback_.pop_back();
      back.resize(static_cast<std::size_t>(columns), Cell{});
      // The right half of a wide character comes back blank in the pen, and
      // no cell comes back protected from a selective erase.
      for (Cell& c : back) {
        c.is_protected = false;
        if (c.wide_right) {
          c = erased_cell_;
          c.written = c.wide_right = true;
        } else if (reverse_screen_) {
          std::swap(c.attribute, c.reversed);
        }
      }
      std::rotate(primary_rows_.rbegin(), primary_rows_.rbegin() + 1, primary_rows_.rend());
      primary_rows_.front() = std::move(back);
      ++delta.row;
    }
  }
  rows_ = rows;
  columns_ = columns;
  damage_ = {};
  row_damage_.assign(static_cast<std::size_t>(rows), {});
  damage_all();
}

int CellTerminal::on_resize(int rows, int columns, VTermPos* delta, void* user) {
  static_cast<CellTerminal*>(user)->resize_screen(rows, columns, *delta);
  return 1;
}

// The attributes a pen gives, worked out when it is next used after a change
// rather than per character (the mapping looks at attributes and colours
// only), and not at every step of a change ("ESC [ 0 m" sets nine).
void CellTerminal::apply_pen() {
  pen_dirty_ = false;
  VTermScreenCell c{};
  c.attrs = pen_.attrs;
  c.fg = pen_.fg;
  c.bg = pen_.bg;
  glyph_cell_.attribute = pc_cell(c, display_).attribute;
  c.attrs.reverse = !c.attrs.reverse;
  glyph_cell_.reversed = pc_cell(c, display_).attribute;
  // Erased cells take the whole pen, as libvterm's screen gives them.
  erased_cell_ = {' ', glyph_cell_.attribute, glyph_cell_.reversed, false};
}

void CellTerminal::erase(VTermRect rect, bool selective) {
  if (pen_dirty_) apply_pen();
  std::vector<Row>& s = screen();
  const int top = std::max(rect.start_row, 0), bottom = std::min(rect.end_row, rows_);
  const int left = std::max(rect.start_col, 0), right = std::min(rect.end_col, columns_);
  for (int r = top; r < bottom; ++r) {
    Row& row = s[static_cast<std::size_t>(r)];
    for (int c = left; c < right; ++c) {
      Cell& cell = row[static_cast<std::size_t>(c)];
      if (selective && cell.is_protected) continue;
      cell = erased_cell_;
    }
  }
  damage(top, bottom, left, right);
}

bool CellTerminal::may_repeat(const void* user) {
  return static_cast<const CellTerminal*>(user)->last_glyph_width_ > 0;
}

int CellTerminal::on_put_glyph(VTermGlyphInfo* info, VTermPos pos, void* user) {
  auto* t = static_cast<CellTerminal*>(user);
  t->last_glyph_width_ = info->width;
  if (pos.row < 0 || pos.row >= t->rows_ || pos.col < 0 || pos.col >= t->columns_) return 1;
  Row& row = t->screen()[static_cast<std::size_t>(pos.row)];
  Cell& cell = row[static_cast<std::size_t>(pos.col)];
  if (t->pen_dirty_) t->apply_pen();
  cell = t->glyph_cell_;
  cell.character = cp437_for(info->chars[0]);
  cell.is_protected = info->protected_cell;
  cell.written = true;
  // The right half of a wide character shows blank in whatever colours it had.
  for (int c = pos.col + 1; c < pos.col + info->width && c < t->columns_; ++c) {
    row[static_cast<std::size_t>(c)].character = ' ';
    row[static_cast<std::size_t>(c)].written = true;
    row[static_cast<std::size_t>(c)].wide_right = true;
  }
  // A lone combining mark is a glyph of no width that still fills its cell.
  const int width = std::max(info->width, 1);
  const Span& s = t->row_damage_[static_cast<std::size_t>(pos.row)];
  if (s.left >= s.right || pos.col < s.left || pos.col + width > s.right)
    t->damage(pos.row, pos.row + 1, pos.col, pos.col + width);
  return 1;
}

int CellTerminal::on_move_cursor(VTermPos, VTermPos, int visible, void* user) {
  static_cast<CellTerminal*>(user)->cursor_visible_ = visible != 0;
  return 1;
}

// Scrolls of the whole width turn the ring of rows; others are left to
// libvterm, which moves and erases through the callbacks below.
int CellTerminal::on_scroll(VTermRect rect, int downward, int rightward, void* user) {
  auto* t = static_cast<CellTerminal*>(user);
  if (rightward != 0 || rect.start_col > 0 || rect.end_col < t->columns_) return 0;
  const int top = std::max(rect.start_row, 0), bottom = std::min(rect.end_row, t->rows_);
  const int height = bottom - top;
  if (height <= 0) return 1;
  std::vector<Row>& s = t->screen();
  auto first = s.begin() + top, last = s.begin() + bottom;
  if (std::abs(downward) >= height) {
    t->erase({top, bottom, 0, t->columns_}, false);
    return 1;
  }
  if (downward > 0) {
    // Lines leaving the top of the primary screen wait for a larger size.
    if (top == 0 && !t->alternate_)
      for (int r = 0; r < downward; ++r) t->push_scrollback(s[static_cast<std::size_t>(r)]);
    std::rotate(first, first + downward, last);
    t->erase({bottom - downward, bottom, 0, t->columns_}, false);
  } else {
    std::rotate(first, last + downward, last);
    t->erase({top, top - downward, 0, t->columns_}, false);
  }
  t->damage_rows(top, bottom);
  return 1;
}

// libvterm 0.1.4 keeps a scrolling region across a resize to a smaller
// screen, so the rectangles are cut to the screen here.
int CellTerminal::on_move(VTermRect dest, VTermRect src, void* user) {
  auto* t = static_cast<CellTerminal*>(user);
  std::vector<Row>& s = t->screen();
  const int height = std::min({src.end_row, dest.end_row - dest.start_row + src.start_row,
                               t->rows_ - dest.start_row + src.start_row, t->rows_}) -
                     src.start_row;
  const int width = std::min({src.end_col, dest.end_col - dest.start_col + src.start_col,
                              t->columns_ - dest.start_col + src.start_col, t->columns_}) -
                    src.start_col;
  if (height <= 0 || width <= 0 || src.start_row < 0 || src.start_col < 0 || dest.start_row < 0 ||
      dest.start_col < 0)
    return 1;
  std::vector<Row> copy;
  for (int r = 0; r < height; ++r) {
    const Row& from = s[static_cast<std::size_t>(src.start_row + r)];
    copy.emplace_back(from.begin() + src.start_col, from.begin() + src.start_col + width);
  }
  for (int r = 0; r < height; ++r)
    std::copy(copy[static_cast<std::size_t>(r)].begin(), copy[static_cast<std::size_t>(r)].end(),
              s[static_cast<std::size_t>(dest.start_row + r)].begin() + dest.start_col);
  t->damage(dest.start_row, dest.end_row, dest.start_col, dest.end_col);
  return 1;
}

int CellTerminal::on_erase(VTermRect rect, int selective, void* user) {
  static_cast<CellTerminal*>(user)->erase(rect, selective != 0);
  return 1;
}

int CellTerminal::on_init_pen(void* user) {
  auto* t = static_cast<CellTerminal*>(user);
  t->pen_.attrs = {};
  vterm_state_get_default_colors(t->state_, &t->pen_.fg, &t->pen_.bg);
  t->pen_dirty_ = true;
  return 1;
}

int CellTerminal::on_pen(VTermAttr attr, VTermValue* value, void* user) {
  auto* t = static_cast<CellTerminal*>(user);
  VTermScreenCellAttrs& a = t->pen_.attrs;
  switch (attr) {
    case VTERM_ATTR_BOLD:
      a.bold = value->boolean;
      break;
    case VTERM_ATTR_UNDERLINE:
      a.underline = static_cast<unsigned>(value->number);
      break;
    case VTERM_ATTR_ITALIC:
      a.italic = value->boolean;
      break;
    case VTERM_ATTR_BLINK:
      a.blink = value->boolean;
      break;
    case VTERM_ATTR_REVERSE:
      a.reverse = value->boolean;
      break;
    case VTERM_ATTR_STRIKE:
      a.strike = value->boolean;
      break;
    case VTERM_ATTR_FONT:
      a.font = static_cast<unsigned>(value->number);
      break;
    case VTERM_ATTR_FOREGROUND:
      t->pen_.fg = value->color;
      break;
    case VTERM_ATTR_BACKGROUND:
      t->pen_.bg = value->color;
      break;
    default:
      return 0;
  }
  t->pen_dirty_ = true;
  return 1;
}

int CellTerminal::on_property(VTermProp prop, VTermValue* value, void* user) {
  auto* t = static_cast<CellTerminal*>(user);
  switch (prop) {
    case VTERM_PROP_CURSORVISIBLE:
      t->cursor_visible_ = value->boolean != 0;
      break;
    case VTERM_PROP_ALTSCREEN:
      // Entering, libvterm erases the alternate screen right after.
      t->alternate_ = value->boolean != 0;
      t->damage_rows(0, t->rows_);
      break;
    case VTERM_PROP_REVERSE:
      t->reverse_screen_ = value->boolean != 0;
      t->damage_rows(0, t->rows_);
      break;
    default:
      break;
  }
  return 1;
}

int CellTerminal::on_bell(void* user) {
  ++static_cast<CellTerminal*>(user)->bells_;
  return 1;
}

int CellTerminal::on_line_info(int, const VTermLineInfo*, const VTermLineInfo*, void*) { return 1; }

void CellTerminal::on_output(const char* bytes, std::size_t length, void* user) {
  static_cast<CellTerminal*>(user)->outgoing_.append(bytes, length);
}

}  // namespace pcterm
