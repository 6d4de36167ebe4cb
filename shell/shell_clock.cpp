// DATE and TIME: show DOS's date and time, and set them from the argument or
// the line typed at the question (an empty line keeps them). MODE COMn.
#include <algorithm>
#include <cctype>
#include <cstdio>

#include "shell/shell_impl.h"

namespace shell {

using pc::Registers;

namespace {

// Up to `most` numbers separated by any of `separators`; nullopt when
// anything else is in the text or a number is missing.
std::optional<std::vector<int>> numbers(const std::string& text, const char* separators,
                                        std::size_t most) {
  std::vector<int> out;
  std::string digits;
  auto take = [&] {
    // At most four digits keeps stoi within range. An empty run means two separators in a row or
    // one at the start, so "12--25" fails at the second dash.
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
  // The last number has no separator after it and is taken here; this also rejects empty text and
  // a trailing separator such as "12-".
  if (!take() || out.size() > most) return std::nullopt;
  return out;
}

// Text of blanks only becomes empty, which the callers take as no answer.
std::string trimmed(const std::string& s) {
  std::size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

}  // namespace

// A valid argument sets the date without any question. An invalid one goes straight to the
// question without showing the current date, and the question repeats until DOS accepts a date or
// the reply is empty.
void Shell::date(const std::string& args) {
  // Month-day-year; a year of two digits is 1980 to 2079.
  auto set = [&](const std::string& text) {
    auto n = numbers(text, "-/.", 3);
    // Month and day are required; a missing year is taken from DOS's present date.
    if (!n || n->size() < 2) return false;
    int year = n->size() == 3 ? (*n)[2] : dos_.date().year;
    // 79 becomes 2079 and 80 becomes 1980; from 100 on the year is used as typed.
    if (year < 80)
      year += 2000;
    else if (year < 100)
      year += 1900;
    // Capping at 255 keeps the cast to a byte from wrapping: month 257 would otherwise turn into
    // month 1 and be accepted.
    return dos_.set_date({.year = static_cast<std::uint16_t>(year),
                          .month = static_cast<std::uint8_t>(std::min((*n)[0], 255)),
                          .day = static_cast<std::uint8_t>(std::min((*n)[1], 255)),
                          .weekday = 0});
  };
  std::string given = trimmed(args);
  if (!given.empty()) {
    if (set(given)) return;
    print("Invalid date\r\n");
  } else {
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    const doslib::Date today = dos_.date();
    char text[64];
    // The remainder keeps the weekday inside the seven-entry table.
    std::snprintf(text, sizeof text, "Current date is %s %2d-%02d-%04d\r\n",
                  kDays[today.weekday % 7], today.month, today.day, today.year);
    print(text);
  }
  for (;;) {
    print("Enter new date (mm-dd-yy): ");
    // The size counts the carriage return, leaving ten characters, enough for "12-25-1984".
    std::string reply = trimmed(read_line(kReplyBuffer, 11));
    if (reply.empty() || set(reply)) return;
    print("Invalid date\r\n");
  }
}

// Follows the same course as date: argument first, then the question until a time is accepted or
// the reply is empty.
void Shell::time(const std::string& args) {
  // Hours[:minutes[:seconds[.hundredths]]]; what is left out is 0.
  auto set = [&](const std::string& text) {
    // Both separators are treated alike, so "12.30" means 12:30 and not seconds with hundredths.
    auto n = numbers(text, ":.", 4);
    if (!n) return false;
    // Pads with zeros, so "9" means 9:00:00.00 and the four indexes below always exist.
    n->resize(4, 0);
    // A value over 255 is refused before the cast to a byte, where 256 would become 0 and pass as
    // midnight.
    for (int v : *n)
      if (v > 255) return false;
    return dos_.set_time({.hour = static_cast<std::uint8_t>((*n)[0]),
                          .minute = static_cast<std::uint8_t>((*n)[1]),
                          .second = static_cast<std::uint8_t>((*n)[2]),
                          .hundredths = static_cast<std::uint8_t>((*n)[3])});
  };
  std::string given = trimmed(args);
  if (!given.empty()) {
    if (set(given)) return;
    print("Invalid time\r\n");
  } else {
    const doslib::TimeOfDay now = dos_.time();
    char text[64];
    std::snprintf(text, sizeof text, "Current time is %2d:%02d:%02d.%02d\r\n", now.hour, now.minute,
                  now.second, now.hundredths);
    print(text);
  }
  for (;;) {
    print("Enter new time: ");
    // Leaves eleven characters beside the carriage return, enough for "12:30:45.50".
    std::string reply = trimmed(read_line(kReplyBuffer, 12));
    if (reply.empty() || set(reply)) return;
    print("Invalid time\r\n");
  }
}

// MODE COMn[:]baud[,parity[,data[,stop]]], as the PC BIOS takes the
// settings (INT 14h function 00h); parity N, O or E, 7 or 8 data bits.
void Shell::mode(const std::string& args) {
  std::string text = upper(trimmed(args));
  auto invalid = [&] { print("Invalid parameter\r\n"); };
  // The length is tested first, so that text[3] exists when it is read.
  if (text.size() < 4 || text.compare(0, 3, "COM") != 0 || (text[3] != '1' && text[3] != '2'))
    return invalid();
  // The BIOS counts ports from 0, so COM1 is 0; the closing message adds the 1 back.
  const int port = text[3] - '1';
  std::vector<std::string> fields;
  std::size_t at = text.find_first_of(": ", 4);
  std::string rest = at == std::string::npos ? "" : text.substr(at + 1);
  // The "<=" gives one more round after a trailing comma and one for an empty rest, so there is
  // always at least one field. "1200,N," gives three, the last one empty.
  for (std::size_t start = 0; start <= rest.size();) {
    std::size_t comma = rest.find(',', start);
    if (comma == std::string::npos) comma = rest.size();
    fields.push_back(trimmed(rest.substr(start, comma - start)));
    start = comma + 1;
  }
  static constexpr int kSpeeds[] = {110, 150, 300, 600, 1200, 2400, 4800, 9600};
  // Holds the index in kSpeeds, which is also the BIOS's code for the speed: 1200 is 4. It stays
  // -1 for any speed not listed.
  int speed = -1;
  for (int i = 0; i < 8; ++i)
    if (!fields.empty() && fields[0] == std::to_string(kSpeeds[i])) speed = i;
  // A field that is missing or empty takes its default: "1200,,8" means even parity, 8 data bits
  // and 1 stop bit.
  const std::string parity = fields.size() > 1 && !fields[1].empty() ? fields[1] : "E";
  const std::string data = fields.size() > 2 && !fields[2].empty() ? fields[2] : "7";
  const std::string stop = fields.size() > 3 && !fields[3].empty() ? fields[3] : "1";
  const int parity_bits = parity == "N" ? 0 : parity == "O" ? 1 : parity == "E" ? 3 : -1;
  // Everything is checked before the interrupt, so a bad parameter leaves the port as it was.
  if (speed < 0 || parity_bits < 0 || (data != "7" && data != "8") ||
      (stop != "1" && stop != "2") || fields.size() > 4)
    return invalid();
  Registers r = regs();
  r.set_ah(0x00);
  // Speed goes in bits 7 to 5, parity in 4 and 3, stop bits in 2 and data length in 1 and 0.
  // 1200,N,8,1 gives 80h + 3 = 83h, and 1200,E,7,1 gives 80h + 18h + 2 = 9Ah.
  r.set_al(static_cast<std::uint8_t>(speed << 5 | parity_bits << 3 | (stop == "2") << 2 |
                                     (data == "8" ? 3 : 2)));
  r.dx = static_cast<std::uint16_t>(port);
  m_.interrupt(0x14, r);
  print("COM" + std::to_string(port + 1) + ": " + std::to_string(kSpeeds[speed]) + "," +
        static_cast<char>(std::tolower(parity[0])) + "," + data + "," + stop + "\r\n");
}

}  // namespace shell
