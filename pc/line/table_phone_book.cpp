#include "pc/line/table_phone_book.h"

#include <utility>

namespace pc {

void TablePhoneBook::add(std::string_view number, Answer answer) {
  answers_[dialable_digits(number)] = std::move(answer);
}

std::unique_ptr<FarEnd> TablePhoneBook::dial(const std::string& digits) {
  dialed_.push_back(digits);
  auto it = answers_.find(digits);
  return it == answers_.end() ? nullptr : it->second();
}

}  // namespace pc
