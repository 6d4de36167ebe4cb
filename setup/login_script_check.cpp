/*
 * Checks a script in one pass from left to right, with no tree built and nothing run. Scan holds
 * the position and refers to the caller's string, so the blanks that check_login_script erases
 * vanish from what Scan reads too. Each command moves the position past its closing parenthesis,
 * where the next one is expected.
 */
#include "setup/login_script_check.h"

#include <cctype>

namespace setup {
namespace {

class Scan {
 public:
  explicit Scan(const std::string& s) : s_(s) {}
  std::size_t at = 0;

  bool take(char c) {
    if (at >= s_.size() || s_[at] != c) return false;
    ++at;
    return true;
  }
  // Also succeeds on no digits at all; the caller then tests what follows.
  void digits() {
    while (at < s_.size() && s_[at] >= '0' && s_[at] <= '9') ++at;
  }
  // A double quote, any characters (a backslash takes the next one with it),
  // a double quote.
  bool quoted() {
    if (!take('"')) return false;
    while (at < s_.size()) {
      const char c = s_[at++];
      if (c == '"') return true;
      // A backslash as the last character moves the position one past the end; the bounds tests
      // here and in take() allow for that, and the string counts as unclosed.
      if (c == '\\') ++at;
    }
    return false;
  }

 private:
  const std::string& s_;
};

bool command(Scan& scan, char letter) {
  switch (letter) {
    case 'P':  // P(digits)
      scan.digits();
      return scan.take(')');
    case 'S':  // S("string")
      return scan.quoted() && scan.take(')');
    case 'W':  // W("string") or W("string",digits)
      if (!scan.quoted()) return false;
      if (scan.take(')')) return true;
      if (!scan.take(',')) return false;
      scan.digits();
      return scan.take(')');
    case 'K':  // K("string1") or K("string1","string2")
      if (!scan.quoted()) return false;
      if (scan.take(')')) return true;
      return scan.take(',') && scan.quoted() && scan.take(')');
  }
  return false;
}

}  // namespace

bool check_login_script(std::string& script) {
  Scan scan(script);
  while (scan.at < script.size()) {
    if (script[scan.at] == ' ') {
      // The position stays: the next character has moved into it. Blanks inside quotes never get
      // here, as quoted() has passed them.
      script.erase(scan.at, 1);
      continue;
    }
    if (scan.at + 1 >= script.size() || script[scan.at + 1] != '(') return false;
    // Only this copy is upper-cased; the script keeps the case it was typed in.
    const char letter =
        static_cast<char>(std::toupper(static_cast<unsigned char>(script[scan.at])));
    scan.at += 2;
    if (!command(scan, letter)) return false;
  }
  return true;
}

}  // namespace setup
