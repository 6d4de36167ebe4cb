#pragma once
// The phone-book file: which dialed numbers reach what.
//
//   # comment
//   555-1234          loopback
//   9,(555) 987-6543  tcp:bbs.example.org:23
//   *70 555 0000      telnet:[::1]:2323
//   1                 exec:/bin/sh -l
//   2                 pipe:sz -y file.bin
//   3                 answer=12 tcp:slow.example.org:23
//   4                 call:baresip -e "/dial $NUMBER"
//   *                 call:echo "$NUMBER" >> CALLS.LOG
//
// One entry a line: the number as it is dialed, blanks, the target. The number
// may hold blanks and punctuation; only its digits, '#' and '*' are matched, as
// the modem dials them. A '#' that begins a word starts a comment, so a number
// that begins with '#' is written behind punctuation: "(#31#)555-1234".
// Targets: exec:COMMAND (a program on a pseudo-terminal), pipe:COMMAND (a
// program on pipes), call:COMMAND (a voice call: a program run when the number
// has been dialed, which never answers with a carrier), tcp:HOST:PORT,
// telnet:HOST:PORT, loopback. The number "*" alone stands for every number no
// other line has. An IPv6 host goes in brackets. "answer=SECONDS" (0 to 255) in front of the target
// says how long the number rings before it is answered. Parsing only: nothing is run or connected
// here.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "pc/line/phone_book.h"

namespace host {

enum class TargetKind { exec, pipe, call, tcp, telnet, loopback };

// The number of the entry that every number not listed reaches.
inline constexpr std::string_view kEveryNumber = "*";

struct PhoneBookTarget {
  TargetKind kind = TargetKind::loopback;
  std::string command;  // exec, pipe, call: the rest of the line
  std::string host;     // tcp, telnet: without brackets
  std::uint16_t port = 0;
};

struct PhoneBookEntry {
  int line = 0;        // from 1
  std::string number;  // as written
  std::string digits;  // what matches the dialed digits
  pc::Nanos ring_time = pc::kDefaultRingTime;
  PhoneBookTarget target;
};

struct PhoneBookError {
  int line = 0;
  std::string message;
  std::string text() const;  // "line 3: ..."
};

class PhoneBookFile {
 public:
  // Every good line becomes an entry, every bad one an error; a caller that
  // must not run on a half-read book checks ok().
  static PhoneBookFile parse(std::string_view text);

  bool ok() const { return errors_.empty(); }
  const std::vector<PhoneBookEntry>& entries() const { return entries_; }
  const std::vector<PhoneBookError>& errors() const { return errors_; }

  // The entry for a dialed number (punctuation ignored), else the entry for
  // every number when there is one and something was dialed, or nullptr.
  const PhoneBookEntry* find(std::string_view dialed) const;

 private:
  void parse_line(int line, std::string_view text);

  std::vector<PhoneBookEntry> entries_;
  std::vector<PhoneBookError> errors_;
  std::map<std::string, std::size_t, std::less<>> by_digits_;
};

}  // namespace host
