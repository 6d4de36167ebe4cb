#include "ktmodem/marking/marked_text.h"

#include <utility>

#include "resident/reslib.h"

namespace modem {

namespace {

constexpr std::uint8_t kBlank = ' ';
constexpr std::uint8_t kReturn = 0x0D;
constexpr std::uint8_t kBackslash = 0x5C;
constexpr std::uint8_t kBackslashScan = 0x62;

bool before(MarkPoint a, MarkPoint b) {
  return a.row < b.row || (a.row == b.row && a.column < b.column);
}

std::size_t put_backslash(std::span<std::uint8_t> out, std::size_t at) {
  out[at++] = resident::feed_escape;
  out[at++] = kBackslash;
  out[at++] = kBackslashScan;
  return at;
}

}  // namespace

void collect_marked_text(MarkSurface& s, MarkPoint a, MarkPoint b, std::span<std::uint8_t> out) {
  s.clear_highlight();
  if (before(b, a)) std::swap(a, b);
  if (a == b) {
    const std::uint8_t c = s.char_at(a.row, a.column);
    std::size_t length = 0;
    if (c == kBackslash) {
      length = put_backslash(out, length);
    } else {
      out[length++] = c;
    }
    out[length] = 0;
    s.toggle_highlight(a.row, a.column);
    return;
  }
  std::size_t length = 0;
  for (int row = a.row; row <= b.row && length < kMarkedTextLimit; ++row) {
    int last = row == b.row ? b.column : s.last_column();
    while (last >= 0 && s.char_at(row, last) == kBlank) --last;
    for (int column = row == a.row ? a.column : 0; column <= last && length < kMarkedTextLimit;
         ++column) {
      const std::uint8_t c = s.char_at(row, column);
      if (c == kBackslash) {
        // Without room for its three bytes the backslash and the rest of the row go.
        if (length + 3 > kMarkedTextLimit) break;
        length = put_backslash(out, length);
      } else {
        out[length++] = c;
      }
      s.toggle_highlight(row, column);
    }
    if (row < b.row) out[length++] = kReturn;
  }
  out[length] = 0;
}

void seal_feed_text(std::span<std::uint8_t> buffer) {
  if (buffer.empty()) return;
  buffer.back() = 0;
  std::size_t p = 0;
  while (buffer[p] != 0) {
    const std::size_t next = p + (buffer[p] == resident::feed_escape ? 3 : 1);
    // An escape sequence reaching the buffer's end is cut whole: in 10 bytes, one at 7 gives next
    // = 10 and becomes the zero.
    if (next >= buffer.size()) {
      buffer[p] = 0;
      return;
    }
    p = next;
  }
}

}  // namespace modem
