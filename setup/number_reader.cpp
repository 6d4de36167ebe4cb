/*
 * Reads the number at the start of a text and ignores what follows it. A leading ampersand selects
 * hexadecimal or octal, anything else is decimal, and all paths draw their characters from one
 * cursor that hides blanks. No input is reported as an error: text without a number gives 0, and a
 * decimal too large for a float gives the largest one.
 */
#include "setup/number_reader.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace setup {
namespace {

// Digits beyond this many cannot change a single-precision result.
constexpr std::size_t kKeptDigits = 40;
// Exponents beyond this saturate; the value is then zero or the largest value.
constexpr long kExponentLimit = 100000;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Walks the text with blanks skipped wherever they stand.
class Cursor {
 public:
  // Skipping here and after each advance keeps the cursor on a non-blank or at the end, so "1 2"
  // reads as 12.
  explicit Cursor(std::string_view text) : text_(text) { skip(); }
  bool at_end() const { return pos_ >= text_.size(); }
  // The zero character at the end is no digit, sign or letter, so the reading loops stop there
  // without a test of their own.
  char peek() const { return at_end() ? '\0' : text_[pos_]; }
  void advance() {
    ++pos_;
    skip();
  }
  // Expects an upper-case letter and accepts its lower-case form as well; the cursor moves on a
  // match alone.
  bool take(char upper) {
    char c = peek();
    if (c != upper && c != upper + ('a' - 'A')) return false;
    advance();
    return true;
  }

 private:
  void skip() {
    while (pos_ < text_.size() && is_blank(text_[pos_])) ++pos_;
  }
  std::string_view text_;
  std::size_t pos_ = 0;
};

int digit_value(char c, int radix) {
  int d = -1;
  if (c >= '0' && c <= '9') d = c - '0';
  if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
  if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
  // A digit too large for the radix ends the number: A is 10 in hexadecimal but gives -1 in
  // decimal.
  return d < radix ? d : -1;
}

// The value wraps at 16 bits and is then taken as signed, so &HFFFF gives -1 and &H12345 keeps
// 2345 hexadecimal, 9029.
float read_radix(Cursor& cursor, int radix) {
  std::uint16_t value = 0;
  for (int d; (d = digit_value(cursor.peek(), radix)) >= 0; cursor.advance()) {
    value = static_cast<std::uint16_t>(value * radix + d);
  }
  return static_cast<float>(static_cast<std::int16_t>(value));
}

long read_exponent(Cursor& cursor) {
  bool negative = false;
  if (cursor.peek() == '+' || cursor.peek() == '-') {
    negative = cursor.peek() == '-';
    cursor.advance();
  }
  long exponent = 0;
  for (int d; (d = digit_value(cursor.peek(), 10)) >= 0; cursor.advance()) {
    // Digits past the limit are still consumed but no longer counted, which keeps the exponent
    // below 1000000 and free of overflow.
    if (exponent < kExponentLimit) exponent = exponent * 10 + d;
  }
  return negative ? -exponent : exponent;
}

// Collects digits without their point and tracks it in scale: 0.005 becomes "5" with scale -3. A
// second point ends the number.
float read_decimal(Cursor& cursor) {
  bool negative = false;
  if (cursor.peek() == '+' || cursor.peek() == '-') {
    negative = cursor.peek() == '-';
    cursor.advance();
  }
  std::string digits;  // significant digits, leading zeros dropped
  long scale = 0;      // power of ten applied to `digits`
  bool any_digit = false;
  bool seen_point = false;
  for (;; cursor.advance()) {
    char c = cursor.peek();
    if (c == '.' && !seen_point) {
      seen_point = true;
      continue;
    }
    int d = digit_value(c, 10);
    if (d < 0) break;
    any_digit = true;
    if (digits.empty() && d == 0) {
      if (seen_point) --scale;
      continue;
    }
    if (digits.size() < kKeptDigits) {
      digits.push_back(c);
      if (seen_point) --scale;
    } else if (!seen_point) {
      // A dropped digit before the point still multiplies the value by ten; one dropped after it
      // changes nothing.
      ++scale;
    }
  }
  if (!any_digit) return 0.0f;
  // The exponent adds to the scale: 1.5E2 has digits "15" and scale -1 + 2, so 15e1, or 150.
  if (cursor.take('E') || cursor.take('D')) scale += read_exponent(cursor);
  if (digits.empty()) return 0.0f;

  double magnitude = std::strtod((digits + "e" + std::to_string(scale)).c_str(), nullptr);
  // Clamped before the conversion, because a double beyond the float range must not reach the
  // cast; 1E39 gives FLT_MAX.
  float value = magnitude > FLT_MAX ? FLT_MAX : static_cast<float>(magnitude);
  return negative ? -value : value;
}

}  // namespace

float read_number(std::string_view text) {
  Cursor cursor(text);
  if (cursor.peek() == '&') {
    cursor.advance();
    if (cursor.take('H')) return read_radix(cursor, 16);
    // The letter O is optional, so &O17 and &17 both give 15.
    cursor.take('O');
    return read_radix(cursor, 8);
  }
  return read_decimal(cursor);
}

}  // namespace setup
