#pragma once
// A phone book held in memory: numbers mapped to functions that answer the
// call. Records every number dialed, answered or not. For tests and for wiring
// fixed far ends without a file.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pc/line/phone_book.h"

namespace pc {

class TablePhoneBook : public PhoneBook {
 public:
  using Answer = std::function<std::unique_ptr<FarEnd>()>;

  // `number` may be written with punctuation; it is matched by its dialable digits.
  void add(std::string_view number, Answer answer);

  std::unique_ptr<FarEnd> dial(const std::string& digits) override;

  const std::vector<std::string>& dialed() const { return dialed_; }

 private:
  std::map<std::string, Answer, std::less<>> answers_;
  std::vector<std::string> dialed_;
};

}  // namespace pc
