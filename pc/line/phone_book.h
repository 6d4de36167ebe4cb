#pragma once
// Where the Hayes modem's calls go: dialed digits to a far end. The host gives
// the modem one built from its phone-book file; tests give it a table.
#include <memory>
#include <string>
#include <string_view>

#include "pc/line/far_end.h"

namespace pc {

class PhoneBook {
 public:
  virtual ~PhoneBook() = default;

  // The far end that answers `digits` (dialable characters only, see
  // dialable_digits), or nullptr when nobody answers.
  virtual std::unique_ptr<FarEnd> dial(const std::string& digits) = 0;
};

// The characters of a written or dialed number that reach the exchange: the
// digits, '#' and '*', in order. Punctuation, blanks and dial modifiers drop out,
// so "9,(555) 123-4567" and "AT DT9,5551234567" both come to "95551234567".
std::string dialable_digits(std::string_view number);

}  // namespace pc
