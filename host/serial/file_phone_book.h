#pragma once
// The phone book dwpc's modems dial through: the entries of a phone-book file,
// each answered by a far end made when its call is answered (a program on a
// pty or on pipes, a TCP or telnet peer, a loopback), after the entry's ringing. Programs run in
// the working folder given (drive C:'s folder).
//
// A `call:` entry is a voice call: its command runs when the number has been
// dialed (see CallCommands) and nothing ever answers it, so the modem rings on
// without a carrier until the dialer hangs up or gives up.
//
// A number that is not in the book, a program that cannot start or an address
// that refuses at once gives no far end; the reason is kept in last_failure().
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/serial/call_commands.h"
#include "host/serial/phone_book_parser.h"
#include "pc/line/phone_book.h"

namespace host {

class FilePhoneBook : public pc::PhoneBook {
 public:
  FilePhoneBook(PhoneBookFile book, std::filesystem::path working_folder);

  // Reads and parses `file`; nullptr and *error (every bad line, with its
  // number) when it cannot be read or has bad lines.
  static std::unique_ptr<FilePhoneBook> load(const std::filesystem::path& file,
                                             const std::filesystem::path& working_folder,
                                             std::string* error);

  // A `call:` entry's command starts here, when the dialing is done.
  pc::Nanos ring(const std::string& digits, std::string_view dial_string) override;
  std::unique_ptr<pc::FarEnd> dial(const std::string& digits) override;

  // The descriptors of the calls in progress that the host loop waits on, and
  // the loop's word that one of them is readable.
  std::vector<int> wait_fds() const;
  void readable(int fd) const;
  const PhoneBookFile& book() const { return book_; }
  const std::string& last_failure() const { return last_failure_; }
  // The entry of the last call a far end answered; nullptr before any.
  const PhoneBookEntry* last_answered() const { return last_answered_; }
  CallCommands& call_commands() { return call_commands_; }

  // Far ends made by dial() list their descriptors here for as long as they live.
  struct Call {
    std::function<std::vector<int>()> wait_fds;
    std::function<void(int fd)> readable;
  };
  struct Calls {
    std::map<int, Call> calls;  // by call id
    int next_id = 0;
  };

 private:
  std::unique_ptr<pc::FarEnd> answer(const PhoneBookTarget& target);

  PhoneBookFile book_;
  std::filesystem::path working_folder_;
  std::shared_ptr<Calls> calls_ = std::make_shared<Calls>();
  std::string last_failure_;
  CallCommands call_commands_;
  const PhoneBookEntry* last_answered_ = nullptr;
};

}  // namespace host
