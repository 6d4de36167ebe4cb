/*
 * Turns single-precision answers into the number texts of config.dwv and checks whether a whole
 * part survives being read back from them. NaN and infinity are replaced first; round_digits then
 * gives the digits and the place of the point, from which the other helpers build plain or
 * exponent text. The read-back check formats the value itself, so it follows any change to the
 * cycle number form.
 */
#include "setup/number_format.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace setup {
namespace {

constexpr int kSignificantDigits = 7;

// A magnitude rounded to 7 significant digits: value = 0.digits x 10^point.
struct Digits {
  std::string digits;  // no trailing zeros, at least one digit
  int point;           // digits standing before the decimal point (may be <= 0)
};

// Keeps "nan" and "inf" from reaching round_digits, which needs an 'e' to split at: NaN becomes 0,
// an infinity the largest finite float of its sign.
float sanitize(float value) {
  if (std::isnan(value)) return 0.0f;
  if (std::isinf(value)) return value < 0 ? -FLT_MAX : FLT_MAX;
  return value;
}

// 1234.5 prints as "1.234500e+03", giving digits "12345" and point 4; 0.05 gives "5" and point -1.
Digits round_digits(double magnitude) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.*e", kSignificantDigits - 1, magnitude);
  std::string text(buffer);  // d.dddddde+XX
  std::size_t e = text.find('e');
  Digits result{text.substr(0, 1) + text.substr(2, e - 2), std::atoi(text.c_str() + e + 1) + 1};
  while (result.digits.size() > 1 && result.digits.back() == '0') result.digits.pop_back();
  return result;
}

std::string exponent_form(const Digits& d) {
  std::string text = d.digits.substr(0, 1);
  if (d.digits.size() > 1) text += "." + d.digits.substr(1);
  int exponent = d.point - 1;
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
  return text + buffer;
}

// The magnitude as the language prints it: plain when it fits 7 digits, else scaled.
std::string magnitude_text(float value) {
  if (value == 0.0f) return "0";
  Digits d = round_digits(std::fabs(static_cast<double>(value)));
  int length = static_cast<int>(d.digits.size());
  if (d.point > kSignificantDigits) return exponent_form(d);
  if (d.point >= length) return d.digits + std::string(d.point - length, '0');
  if (d.point > 0) return d.digits.substr(0, d.point) + "." + d.digits.substr(d.point);
  // Here the value is below 1 and length - point counts its decimal places: .05 needs 2 and stays
  // plain, 0.00000012 needs 8 and becomes "1.2E-07".
  if (length - d.point > kSignificantDigits) return exponent_form(d);
  return "." + std::string(-d.point, '0') + d.digits;
}

// A whole number's digits; past 7 digits only the first 7 are significant.
std::string whole_digits(double whole) {
  Digits d = round_digits(whole);
  int length = static_cast<int>(d.digits.size());
  return d.digits + std::string(d.point > length ? d.point - length : 0, '0');
}

}  // namespace

std::string format_digit_field(float value) {
  // Halves round away from zero, so 9.4 gives "9" and 9.5 gives "%10"; -0.4 becomes minus zero,
  // which still compares equal to 0.
  double whole = std::round(static_cast<double>(sanitize(value)));
  if (whole == 0.0) return "0";
  if (whole > 0.0 && whole <= 9.0) return std::string(1, static_cast<char>('0' + whole));
  return std::string("%") + (whole < 0 ? "-" : "") + whole_digits(std::fabs(whole));
}

std::string format_cycle_number(float value) {
  value = sanitize(value);
  return (value < 0 ? "-" : " ") + magnitude_text(value);
}

std::string format_free_number(float value) { return format_cycle_number(value) + " "; }

bool configurators_read_whole_part(float value, std::uint16_t unread) {
  value = sanitize(value);
  const std::string written = format_cycle_number(value);
  if (written.front() == '-') return false;
  constexpr std::uint32_t kLargest = 0xFFFF;
  std::uint32_t read = 0;
  std::size_t digits = 0;
  for (std::size_t i = 1; i < written.size() && written[i] >= '0' && written[i] <= '9';
       ++i, ++digits) {
    read = read * 10 + static_cast<std::uint32_t>(written[i] - '0');
    // Leaving here keeps read at 65535 or less before the next multiplication, so 32 bits cannot
    // overflow.
    if (read > kLargest) return false;
  }
  if (digits == 0) read = unread;
  // Also catches what formatting changed: "1E+07" reads as 1, and 1234.9999 is written as "1235"
  // though its whole part is 1234.
  return static_cast<double>(read) == std::trunc(static_cast<double>(value));
}

}  // namespace setup
