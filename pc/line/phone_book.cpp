/*
 * Reduces a number to its dialable characters; with none, the result is empty.
 */
#include "pc/line/phone_book.h"

namespace pc {

std::string dialable_digits(std::string_view number) {
  std::string digits;
  for (char c : number) {
    if ((c >= '0' && c <= '9') || c == '#' || c == '*') digits += c;
  }
  return digits;
}

}  // namespace pc
