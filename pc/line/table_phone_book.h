#pragma once
// A phone book held in memory: numbers mapped to functions that answer the
// call, each with its ringing time. Records every number dialed, answered or
// not. For tests and for wiring fixed far ends without a file.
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
  void add(std::string_view number, Answer answer, Nanos ring_time = kDefaultRingTime);

  Nanos ring(const std::string& digits, std::string_view dial_string) override;
  std::unique_ptr<FarEnd> dial(const std::string& digits) override;

  // Numbers in the order they were dialed, their dial strings, and those of
  // them that were answered.
  const std::vector<std::string>& dialed() const { return dialed_; }
  const std::vector<std::string>& dial_strings() const { return dial_strings_; }
  const std::vector<std::string>& answered() const { return answered_; }

 private:
  struct Entry {
    Answer answer;
    Nanos ring_time;
  };
  std::map<std::string, Entry, std::less<>> entries_;
  std::vector<std::string> dialed_;
  std::vector<std::string> dial_strings_;
  std::vector<std::string> answered_;
};

}  // namespace pc
