/*
 * Plays a written conversation against a Subject and reports the first line that does not hold.
 * run() loads a file and run_text() takes it line by line, giving each line a new Parser, while
 * one Runner lasts for the whole text. The Parser consumes its view of the line from the front;
 * the Runner then sends, waits or compares. Bytes received but not yet expected stay in the Runner
 * from line to line, and finish() demands that none are left.
 */
#include "tests/support/transcript.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>

namespace transcript {
namespace {

// Bytes spelled as a transcript writes them, for failure messages.
std::string spelled(std::string_view bytes) {
  std::string out;
  // Unsigned, so that a byte such as C9h prints as \xC9 and not as a negative number widened to
  // eight digits.
  for (unsigned char c : bytes) {
    if (c == '\r')
      out += "\\r";
    else if (c == '\n')
      out += "\\n";
    else if (c == '\\' || c == '"')
      out += std::string("\\") + static_cast<char>(c);
    else if (c >= 0x20 && c < 0x7F)
      out += static_cast<char>(c);
    else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

// Holds a view into the caller's line, which must stay unchanged while the parser is in use. Once
// ok is false it stays false, and callers test it before they act on what was read.
struct Parser {
  std::string_view rest;
  std::string where;
  bool ok = true;

  void fail(const std::string& why) {
    ADD_FAILURE() << where << ": " << why;
    ok = false;
  }
  void blanks() {
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  }
  long number() {
    blanks();
    std::size_t n = 0;
    while (n < rest.size() && std::isdigit(static_cast<unsigned char>(rest[n]))) ++n;
    if (n == 0) {
      fail("a number expected at '" + std::string(rest) + "'");
      return 0;
    }
    long v = std::stol(std::string(rest.substr(0, n)));
    rest.remove_prefix(n);
    return v;
  }
  // Skips blanks even when the character is not there, so blanks may stand between a string, its *
  // and the count.
  bool take(char c) {
    blanks();
    if (rest.empty() || rest.front() != c) return false;
    rest.remove_prefix(1);
    return true;
  }
  // Called after the backslash is consumed, with at least one character left. The two tables run
  // in parallel: the position found in kFrom picks the byte in kTo.
  char escaped() {
    char c = rest.front();
    rest.remove_prefix(1);
    static constexpr std::string_view kFrom = "rntbe\\\"", kTo = "\r\n\t\b\x1b\\\"";
    if (std::size_t i = kFrom.find(c); i != std::string_view::npos) return kTo[i];
    // Takes exactly two characters, so \x41B is the byte 41h followed by the letter B.
    if (c == 'x' && rest.size() >= 2) {
      char hex[3] = {rest[0], rest[1], 0};
      rest.remove_prefix(2);
      return static_cast<char>(std::strtol(hex, nullptr, 16));
    }
    fail(std::string("unknown escape \\") + c);
    return 0;
  }
  // One or more quoted parts, each with an optional *N.
  std::string bytes() {
    std::string out;
    // Tells an empty string in quotes, which is valid, from a line with no quotes at all.
    bool any = false;
    while (ok && take('"')) {
      std::string part;
      while (ok && !rest.empty() && rest.front() != '"') {
        char c = rest.front();
        rest.remove_prefix(1);
        part += c == '\\' && !rest.empty() ? escaped() : c;
      }
      if (!take('"')) fail("a string without its closing quote");
      long times = take('*') ? number() : 1;
      // The count applies to its own part: "ab"*2 "c" gives ababc.
      for (long i = 0; i < times; ++i) out += part;
      any = true;
    }
    if (!any) fail("a quoted string expected");
    return out;
  }
  pc::Nanos duration() {
    take('+');
    const long whole = number();
    // Despite its name, tenths collects all digits after the point, and scale grows with them:
    // 2.25s gives 25 and 100. The sum below multiplies by the unit before dividing, as 25 / 100
    // alone would be 0 in integers.
    long tenths = 0, scale = 1;
    if (take('.'))
      for (; !rest.empty() && std::isdigit(static_cast<unsigned char>(rest.front()));
           rest.remove_prefix(1)) {
        tenths = tenths * 10 + (rest.front() - '0');
        scale *= 10;
      }
    blanks();
    pc::Nanos unit = rest.starts_with("ms")  ? pc::kMillisecond
                     : rest.starts_with("s") ? pc::kSecond
                                             : 0;
    if (unit == 0) fail("a time needs its unit, s or ms");
    rest = {};
    return whole * unit + tenths * unit / scale;
  }
  void end() {
    blanks();
    // A comment may follow the line's form. Nothing more is reported once the line has failed.
    if (ok && !rest.empty() && rest.front() != '#')
      fail("more than the line's form at '" + std::string(rest) + "'");
  }
};

class Runner {
 public:
  explicit Runner(Subject& s) : s_(s) {}

  // The caller has skipped leading blanks and empty lines, so a first character exists.
  void line(Parser& p) {
    const char kind = p.rest.front();
    p.rest.remove_prefix(1);
    if (kind == '>') {
      const std::string bytes = p.bytes();
      p.end();
      if (p.ok) s_.send(bytes);
    } else if (kind == '<') {
      const std::string want = p.bytes();
      p.end();
      if (p.ok) expect(p, want);
    } else if (kind == '@') {
      const pc::Nanos time = p.duration();
      if (p.ok) s_.advance(time);
    } else if (kind == '?') {
      check(p);
    } else {
      p.fail(std::string("a line starts with >, <, @, ? or #, not ") + kind);
    }
  }

  void finish(const std::string& where) {
    // Gives late bytes time to arrive, so that surplus output is caught even when it trails the
    // last line.
    s_.advance(s_.settle);
    pending_ += s_.take_received();
    EXPECT_EQ(spelled(pending_), "") << where << ": bytes came that the transcript does not expect";
  }

 private:
  void expect(Parser& p, const std::string& want) {
    // Takes what has already come and lets no time pass, so this means "nothing so far"; to cover
    // a period, put an @ line before it.
    if (want.empty()) {  // nothing has come
      pending_ += s_.take_received();
      if (!pending_.empty()) p.fail("expected nothing, got \"" + spelled(pending_) + "\"");
      return;
    }
    // The number of bytes ends the wait, not their content. With the default step and patience
    // that is at most 3000 steps of 10 ms.
    for (pc::Nanos waited = 0; pending_.size() < want.size() && waited < s_.patience;
         waited += s_.step) {
      s_.advance(s_.step);
      pending_ += s_.take_received();
    }
    pending_ += s_.take_received();
    // Surplus bytes wait for the next line: with OK and RING pending and OK expected, RING stays.
    // If too few came, got is simply shorter and fails the comparison.
    const std::string got = pending_.substr(0, want.size());
    pending_.erase(0, got.size());
    if (got != want)
      p.fail("expected \"" + spelled(want) + "\"\n           got \"" + spelled(got) + "\"");
  }

  void check(Parser& p) {
    p.blanks();
    if (p.rest.starts_with("cursor")) {
      p.rest.remove_prefix(6);
      const long row = p.number();
      if (!p.take(',')) p.fail("cursor ROW,COLUMN");
      const long column = p.number();
      p.end();
      const auto [r, c] = s_.cursor();
      if (p.ok && (r != row || c != column))
        p.fail("cursor at " + std::to_string(r) + "," + std::to_string(c));
    } else if (p.rest.starts_with("row")) {
      p.rest.remove_prefix(3);
      const long row = p.number();
      const std::string want = p.bytes();
      p.end();
      // The row is not read after a parsing failure. Trailing blanks are cut from the screen's
      // side alone, so an expected text that ends in a blank cannot match.
      std::string got = p.ok ? s_.row(static_cast<int>(row)) : want;
      got.erase(got.find_last_not_of(' ') + 1);
      if (got != want) p.fail("row " + std::to_string(row) + " is \"" + spelled(got) + "\"");
    } else {
      p.fail("? takes cursor or row");
    }
  }

  Subject& s_;
  std::string pending_;
};

}  // namespace

void run_text(std::string_view text, std::string_view name, Subject& subject) {
  Runner runner(subject);
  std::istringstream in{std::string(text)};
  std::string line;
  // The first line that fails ends the run: what follows it assumed it held.
  for (int number = 1; std::getline(in, line); ++number) {
    // Comments and empty lines are counted too, so the number agrees with the line in the file.
    Parser p{line, std::string(name) + ":" + std::to_string(number)};
    p.blanks();
    if (p.rest.empty() || p.rest.front() == '#') continue;
    runner.line(p);
    // Leaves without finish(), since bytes left over after a failure would just be reported a
    // second time.
    if (!p.ok) return;
  }
  runner.finish(std::string(name) + ": at its end");
}

std::string read(const std::filesystem::path& file) {
  // Binary mode keeps a carriage return at a line's end, and Parser::end would take it for surplus
  // text, so transcripts need plain newlines.
  std::ifstream in(file, std::ios::binary);
  EXPECT_TRUE(in) << "no transcript " << file;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void run(const std::filesystem::path& file, Subject& subject) {
  run_text(read(file), file.filename().string(), subject);
}

std::vector<std::string> with_one_expected_byte_changed(std::string_view text) {
  std::vector<std::string> out;
  // Finds a < that directly follows a newline; the increment steps past that newline to the next
  // search.
  for (std::size_t at = 0; (at = text.find("\n<", at)) != std::string_view::npos; ++at) {
    const std::size_t quote = text.find('"', at);
    // An empty first string has no byte to change, so the line yields no copy.
    if (quote == std::string_view::npos || text[quote + 1] == '"') continue;
    // An escape is one byte: \xHH, or a backslash and a letter.
    std::size_t length = text[quote + 1] != '\\' ? 1 : text[quote + 2] == 'x' ? 4 : 2;
    // A first byte written as ? becomes ! because replacing it with itself would change nothing.
    const char other = text[quote + 1] == '?' ? '!' : '?';
    std::string changed(text);
    // Swaps the whole spelling for one character: \x0D loses four characters, \r two, and both
    // become a single ?.
    changed.replace(quote + 1, length, 1, other);
    out.push_back(std::move(changed));
  }
  return out;
}

}  // namespace transcript
