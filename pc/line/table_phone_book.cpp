/*
 * Answers calls from a map keyed by digits; `ring` logs each number, known or not, and `dial`
 * makes the far end.
 */
#include "pc/line/table_phone_book.h"

#include <utility>

namespace pc {

void TablePhoneBook::add(std::string_view number, Answer answer, Nanos ring_time) {
  // Adding a number again replaces its entry.
  entries_[dialable_digits(number)] = {std::move(answer), ring_time};
}

Nanos TablePhoneBook::ring(const std::string& digits, std::string_view dial_string) {
  dialed_.push_back(digits);
  dial_strings_.emplace_back(dial_string);
  auto it = entries_.find(digits);
  return it == entries_.end() ? kDefaultRingTime : it->second.ring_time;
}

std::unique_ptr<FarEnd> TablePhoneBook::dial(const std::string& digits) {
  auto it = entries_.find(digits);
  if (it == entries_.end()) return nullptr;
  // Logged before the function runs, so a null result still counts as answered.
  answered_.push_back(digits);
  return it->second.answer();
}

}  // namespace pc
