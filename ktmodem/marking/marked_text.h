#pragma once
// The marked text: the characters of a selection, as the feed text the
// application will read.
#include <cstddef>
#include <cstdint>
#include <span>

#include "ktmodem/marking/mark_motion.h"

namespace modem {

// The bytes a selection collects, counting the carriage returns that join its
// rows and three for a backslash (the feed escape, then the backslash's key).
inline constexpr std::size_t kMarkedTextLimit = 2000;
// What the collected text can take at most: the limit, one carriage return
// past it and the closing zero.
inline constexpr std::size_t kMarkedTextSize = kMarkedTextLimit + 2;

// Collects the selection between the two points (in either order) into
// `out`, which holds at least kMarkedTextSize bytes, and highlights it after
// removing the previous selection's highlight. Trailing blanks of each row
// are dropped, except when the two points are one cell.
// A backslash is stored as a feed escape in a one-cell selection too: the
// bare byte would make the application read past the text.
void collect_marked_text(MarkSurface& s, MarkPoint a, MarkPoint b, std::span<std::uint8_t> out);

// Cuts the text in `buffer` so that reading it as a feed text ends at a zero
// byte inside the buffer: whatever a file transfer left there since the last
// mark, the application reads nothing past it.
void seal_feed_text(std::span<std::uint8_t> buffer);

}  // namespace modem
