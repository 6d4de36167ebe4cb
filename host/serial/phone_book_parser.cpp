/*
 * Turns phone-book text into entries and errors, then looks dialed numbers up among the entries.
 * The text is cut into lines, and each line is stripped of its comment, split into number and
 * target, and matched against a table of target names. A line with content ends as one entry or
 * one error. The digits index holds positions in the entry list, so the two must change together.
 * Lookup reduces a dialed number with the same function as parsing, so differing punctuation still
 * matches.
 */
#include "host/serial/phone_book_parser.h"

#include <algorithm>
#include <charconv>

#include "pc/line/phone_book.h"

namespace host {

namespace {

enum class Operand { command, address, none };

struct TargetSyntax {
  std::string_view name;  // with its ':' when it takes an operand
  TargetKind kind;
  Operand operand;
};

// No name here is a prefix of another, so the prefix search in parse_line gives the same result in
// any order. A new name has to keep that true.
constexpr TargetSyntax kTargets[] = {
    {"exec:", TargetKind::exec, Operand::command},
    {"pipe:", TargetKind::pipe, Operand::command},
    {"call:", TargetKind::call, Operand::command},
    {"tcp:", TargetKind::tcp, Operand::address},
    {"telnet:", TargetKind::telnet, Operand::address},
    {"loopback", TargetKind::loopback, Operand::none},
};

constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kAnswerOption = "answer=";
constexpr unsigned kLongestRingSeconds = 255;  // the modem's longest carrier wait
constexpr std::string_view kNumberPunctuation = "-(),./+";

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool is_number_char(char c) {
  return (c >= '0' && c <= '9') || c == '#' || c == '*' ||
         kNumberPunctuation.find(c) != std::string_view::npos;
}

std::string_view trim(std::string_view s) {
  std::size_t begin = s.find_first_not_of(kBlanks);
  if (begin == std::string_view::npos) return {};
  std::size_t end = s.find_last_not_of(kBlanks);
  return s.substr(begin, end - begin + 1);
}

// The line without its comment: from a '#' at the start of a word on.
std::string_view without_comment(std::string_view line) {
  // The scan covers the target too, so a command is cut at a blank followed by '#', even inside
  // quotes. In "(#31#)555" each '#' follows a character that is not blank, and the number stays
  // whole.
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '#' && (i == 0 || is_blank(line[i - 1]))) return line.substr(0, i);
  }
  return line;
}

// Where the target begins: the first word with a character no number has.
std::size_t target_start(std::string_view line) {
  // Start of the current word. In "555 0000 tcp:h:1" it moves to 4 and then to 9, where the 't'
  // ends the search and 9 is returned.
  std::size_t word = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (is_blank(line[i])) {
      word = i + 1;
    } else if (!is_number_char(line[i])) {
      return word;
    }
  }
  return std::string_view::npos;
}

// HOST:PORT, the host possibly in brackets. Empty string when good, else why not.
std::string parse_address(std::string_view address, PhoneBookTarget& target) {
  if (address.empty()) return "needs HOST:PORT";
  if (address.find_first_of(kBlanks) != std::string_view::npos) {
    return "takes one HOST:PORT and nothing after it";
  }
  std::string_view host_part;
  std::string_view port_part;
  if (address.front() == '[') {
    std::size_t close = address.find(']');
    // The size test comes before the read of the character after the bracket, so "[::1]" without a
    // port is refused without reading past the end.
    if (close == std::string_view::npos || close + 1 >= address.size() ||
        address[close + 1] != ':') {
      return "needs [HOST]:PORT";
    }
    // For "[::1]:2323" the closing bracket is at 4: the host is the three characters from 1, the
    // port starts at 6.
    host_part = address.substr(1, close - 1);
    port_part = address.substr(close + 2);
  } else {
    std::size_t colon = address.find(':');
    if (colon == std::string_view::npos) return "needs HOST:PORT";
    host_part = address.substr(0, colon);
    port_part = address.substr(colon + 1);
    if (port_part.find(':') != std::string_view::npos) {
      return "has more than one ':' (an IPv6 host goes in brackets)";
    }
  }
  if (host_part.empty()) return "has no host";
  unsigned port = 0;
  // from_chars stops at the first character that is no digit, so comparing its end with the end of
  // the text refuses "23x". A value too large for unsigned comes back as an error.
  auto [end, error] = std::from_chars(port_part.data(), port_part.data() + port_part.size(), port);
  if (port_part.empty() || error != std::errc{} || end != port_part.data() + port_part.size() ||
      port == 0 || port > 65535) {
    return "has a bad port \"" + std::string(port_part) + "\" (1 to 65535)";
  }
  target.host = host_part;
  target.port = static_cast<std::uint16_t>(port);
  return {};
}

}  // namespace

std::string PhoneBookError::text() const { return "line " + std::to_string(line) + ": " + message; }

PhoneBookFile PhoneBookFile::parse(std::string_view text) {
  PhoneBookFile book;
  int line = 0;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view one = text.substr(0, end);
    // A newline at the very end leaves the text empty, so it adds no further line.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    if (!one.empty() && one.back() == '\r') one.remove_suffix(1);
    book.parse_line(++line, one);
  }
  return book;
}

// Works in stages, each of which reports one error and returns. The entry is indexed and stored
// only after all checks, so a bad line neither becomes an entry nor claims its number.
void PhoneBookFile::parse_line(int line, std::string_view text) {
  text = trim(without_comment(text));
  if (text.empty()) return;
  auto fail = [&](std::string message) { errors_.push_back({line, std::move(message)}); };

  std::size_t split = target_start(text);
  if (split == std::string_view::npos) {
    fail("\"" + std::string(text) + "\" has no target after the number");
    return;
  }
  std::string_view target_text = text.substr(split);
  std::string_view first_word = target_text.substr(0, target_text.find_first_of(kBlanks));
  pc::Nanos ring_time = pc::kDefaultRingTime;
  // The 'a' of the option is no number character, so target_start has already stopped at this word
  // and the option counts as the start of the target text.
  const bool answer_option = first_word.starts_with(kAnswerOption);
  if (answer_option) {
    std::string_view seconds = first_word.substr(kAnswerOption.size());
    unsigned value = 0;
    auto [end, error] = std::from_chars(seconds.data(), seconds.data() + seconds.size(), value);
    if (seconds.empty() || error != std::errc{} || end != seconds.data() + seconds.size() ||
        value > kLongestRingSeconds) {
      fail("\"" + std::string(first_word) + "\" needs whole seconds from 0 to " +
           std::to_string(kLongestRingSeconds));
      return;
    }
    ring_time = static_cast<pc::Nanos>(value) * pc::kSecond;
    target_text = trim(target_text.substr(first_word.size()));
    if (target_text.empty()) {
      fail("no target after \"" + std::string(first_word) + "\"");
      return;
    }
    first_word = target_text.substr(0, target_text.find_first_of(kBlanks));
  }
  // target_start chose this word because it holds a character no number has, so the search below
  // finds one before the end. "55x5 loopback" is reported for its 'x'. After an answer option the
  // word cannot belong to the number, and a bad one is left to the unknown-target error.
  if (!answer_option && is_number_char(first_word.front())) {
    // A word that starts like a number and goes wrong: a typo in the number.
    char bad = *std::find_if_not(first_word.begin(), first_word.end(), is_number_char);
    fail("number word \"" + std::string(first_word) + "\" has '" + bad +
         "', which cannot be dialed");
    return;
  }
  PhoneBookEntry entry;
  entry.line = line;
  entry.ring_time = ring_time;
  entry.number = trim(text.substr(0, split));
  if (entry.number.empty()) {
    fail("no number before \"" + std::string(target_text) + "\"");
    return;
  }
  entry.digits = pc::dialable_digits(entry.number);
  if (entry.digits.empty()) {
    fail("number \"" + entry.number + "\" has no digits");
    return;
  }

  // A target without an operand must equal the whole word, so "loopbacks" is unknown. The others
  // match by prefix, since their operand may follow the ':' directly.
  auto syntax = std::find_if(std::begin(kTargets), std::end(kTargets), [&](const TargetSyntax& t) {
    return t.operand == Operand::none ? first_word == t.name : target_text.starts_with(t.name);
  });
  if (syntax == std::end(kTargets)) {
    fail("unknown target \"" + std::string(first_word) +
         "\" (exec:, pipe:, call:, tcp:, telnet: or loopback)");
    return;
  }
  entry.target.kind = syntax->kind;
  std::string_view operand = trim(target_text.substr(syntax->name.size()));
  std::string name(syntax->name);
  switch (syntax->operand) {
    case Operand::command:
      if (operand.empty()) {
        fail(name + " needs a command");
        return;
      }
      entry.target.command = operand;
      break;
    case Operand::address:
      if (std::string why = parse_address(operand, entry.target); !why.empty()) {
        fail(name + " " + why);
        return;
      }
      break;
    case Operand::none:
      if (!operand.empty()) {
        fail(name + " takes nothing after it");
        return;
      }
      break;
  }

  // The index stored is the position the push_back below will give the entry. For a number already
  // taken nothing is inserted, so the earlier line keeps it and is named in the error.
  auto [at, added] = by_digits_.try_emplace(entry.digits, entries_.size());
  if (!added) {
    fail("number \"" + entry.number + "\" is already on line " +
         std::to_string(entries_[at->second].line));
    return;
  }
  entries_.push_back(std::move(entry));
}

const PhoneBookEntry* PhoneBookFile::find(std::string_view dialed) const {
  const std::string digits = pc::dialable_digits(dialed);
  auto it = by_digits_.find(digits);
  // Nothing dialed reaches nobody, not even the entry for every number.
  if (it == by_digits_.end() && !digits.empty()) it = by_digits_.find(kEveryNumber);
  // The pointer leads into entries_, so it lasts only as long as the book and its entry list stay
  // as they are.
  return it == by_digits_.end() ? nullptr : &entries_[it->second];
}

}  // namespace host
