// DATE and TIME: show DOS's date and time, and set them from the argument or
// the line typed at the question (an empty line keeps them).
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "shell/shell_impl.h"

namespace shell {

using pc::Registers;

namespace {

// Up to `most` numbers separated by any of `separators`; nullopt when
// anything else is in the text or a number is missing.
std::optional<std::vector<int>> numbers(const std::string& text, const char* separators, std::size_t most) {
  std::vector<int> out;
  std::string digits;
  auto take = [&] {
    if (digits.empty() || digits.size() > 4) return false;
    out.push_back(std::stoi(digits));
    digits.clear();
    return true;
  };
  for (char c : text) {
    if (std::isdigit(static_cast<unsigned char>(c))) {
      digits.push_back(c);
    } else if (std::string_view(separators).find(c) != std::string_view::npos) {
      if (!take()) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  if (!take() || out.size() > most) return std::nullopt;
  return out;
}

std::string trimmed(const std::string& s) {
  std::size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

}  // namespace

void Shell::date(const std::string& args) {
  // Month-day-year; a year of two digits is 1980 to 2079.
  auto set = [&](const std::string& text) {
    auto n = numbers(text, "-/.", 3);
    if (!n || n->size() < 2) return false;
    Registers r = regs();
    r.set_ah(0x2A);
    m_.interrupt(0x21, r);
    int year = n->size() == 3 ? (*n)[2] : r.cx;
    if (year < 80) year += 2000;
    else if (year < 100) year += 1900;
    r = regs();
    r.set_ah(0x2B);
    r.cx = static_cast<std::uint16_t>(year);
    r.set_dh(static_cast<std::uint8_t>(std::min((*n)[0], 255)));
    r.set_dl(static_cast<std::uint8_t>(std::min((*n)[1], 255)));
    m_.interrupt(0x21, r);
    return r.al() == 0;
  };
  std::string given = trimmed(args);
  if (!given.empty()) {
    if (set(given)) return;
    print("Invalid date\r\n");
  } else {
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    Registers r = regs();
    r.set_ah(0x2A);
    m_.interrupt(0x21, r);
    char text[64];
    std::snprintf(text, sizeof text, "Current date is %s %2d-%02d-%04d\r\n", kDays[r.al() % 7], r.dh(), r.dl(), r.cx);
    print(text);
  }
  for (;;) {
    print("Enter new date (mm-dd-yy): ");
    std::string reply = trimmed(read_line(kReplyBuffer, 11));
    if (reply.empty() || set(reply)) return;
    print("Invalid date\r\n");
  }
}

void Shell::time(const std::string& args) {
  // Hours[:minutes[:seconds[.hundredths]]]; what is left out is 0.
  auto set = [&](const std::string& text) {
    auto n = numbers(text, ":.", 4);
    if (!n) return false;
    n->resize(4, 0);
    for (int v : *n)
      if (v > 255) return false;
    Registers r = regs();
    r.set_ah(0x2D);
    r.set_ch(static_cast<std::uint8_t>((*n)[0]));
    r.set_cl(static_cast<std::uint8_t>((*n)[1]));
    r.set_dh(static_cast<std::uint8_t>((*n)[2]));
    r.set_dl(static_cast<std::uint8_t>((*n)[3]));
    m_.interrupt(0x21, r);
    return r.al() == 0;
  };
  std::string given = trimmed(args);
  if (!given.empty()) {
    if (set(given)) return;
    print("Invalid time\r\n");
  } else {
    Registers r = regs();
    r.set_ah(0x2C);
    m_.interrupt(0x21, r);
    char text[64];
    std::snprintf(text, sizeof text, "Current time is %2d:%02d:%02d.%02d\r\n", r.ch(), r.cl(), r.dh(), r.dl());
    print(text);
  }
  for (;;) {
    print("Enter new time: ");
    std::string reply = trimmed(read_line(kReplyBuffer, 12));
    if (reply.empty() || set(reply)) return;
    print("Invalid time\r\n");
  }
}

}  // namespace shell
