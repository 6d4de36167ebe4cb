/*
 * Keeps the call time on the status line current. show_call_time takes the seconds since the call
 * began, compares them with those last shown, and on a change has call_time_text format them and
 * write_text draw them. Both the start and the shown seconds belong to the caller and carry the
 * state from one call to the next.
 */
#include "screen/call_time.h"

#include "screen/cells.h"

namespace screen {

namespace {

constexpr int kFullCallTimeColumn = 61;

char* put_two_digits(char* out, std::int32_t value) {
  *out++ = static_cast<char>('0' + value / 10);
  *out++ = static_cast<char>('0' + value % 10);
  return out;
}

}  // namespace

// The buffer just fits "HH:MM:SS", so elapsed must be non-negative and below 100 hours. 3725 gives
// "01:02:05" and 125 gives "02:05". The view returned points into the buffer and lasts no longer
// than it.
std::string_view call_time_text(std::int32_t elapsed, std::array<char, 8>& buffer) {
  const std::int32_t hours = elapsed / 3600;
  char* out = buffer.data();
  if (hours != 0) {
    out = put_two_digits(out, hours);
    *out++ = ':';
  }
  out = put_two_digits(out, (elapsed % 3600) / 60);
  *out++ = ':';
  out = put_two_digits(out, elapsed % 60);
  return {buffer.data(), static_cast<std::size_t>(out - buffer.data())};
}

void show_call_time(const Window& w, pc::le32& call_start, pc::le32& shown_call_time,
                    std::int32_t clock_seconds) {
  // The subtraction is unsigned so that it wraps instead of overflowing; the cast back makes a
  // clock behind the start negative.
  std::int32_t elapsed = static_cast<std::int32_t>(static_cast<std::uint32_t>(clock_seconds) -
                                                   static_cast<std::uint32_t>(call_start));
  if (elapsed == static_cast<std::int32_t>(static_cast<std::uint32_t>(shown_call_time))) return;
  if (elapsed < 0) {
    call_start = static_cast<std::uint32_t>(clock_seconds);
    elapsed = 0;
  }
  shown_call_time = static_cast<std::uint32_t>(elapsed);
  std::array<char, 8> buffer;
  std::string_view text = call_time_text(elapsed, buffer);
  if (w.full_screen()) {
    write_text(w, text, kFullStatusRow, kFullCallTimeColumn, w.text_attribute());
    return;
  }
  WindowOrigin o = w.origin();
  write_text(w, text, o.row + kStatusRow, o.column + w.geometry.call_time_column,
             w.text_attribute());
}

}  // namespace screen
