#include "ktmodem/login/login_script.h"

#include <algorithm>

#include "ktmodem/dialing/dialing_clock.h"

namespace modem {

namespace {

constexpr std::uint8_t kQuote = '"';
constexpr std::uint8_t kBackslash = '\\';
constexpr std::uint8_t kCaret = '^';
constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kEnter = 0x0D;
constexpr std::uint8_t kBackspace = 0x08;
// What the terminal shows for each typed character of a K line: the line is
// often a password.
constexpr std::uint8_t kTypedMask = '*';

struct Escape {
  std::uint8_t letter;  // lower case; the upper case means the same
  std::uint8_t byte;
};
constexpr std::array<Escape, 4> kEscapes = {{{'r', 0x0D}, {'n', 0x0A}, {'t', 0x09}, {'b', 0x08}}};

std::uint8_t lower(std::uint8_t c) {
  return c >= 'A' && c <= 'Z' ? static_cast<std::uint8_t>(c + 0x20) : c;
}

// Backslash and the character after it.
std::uint8_t backslash_byte(std::uint8_t c) {
  for (const Escape& e : kEscapes)
    if (e.letter == lower(c)) return e.byte;
  return c;  // \" \\ and every other character stand for themselves
}

// Caret and the character after it; -1 for a pair that stands for nothing.
int caret_byte(std::uint8_t c) {
  if (c >= 'a' && c <= 'z') return c - 'a' + 1;
  if (c >= 0x40 && c <= 0x5F) return c - 0x40;
  if (c == '?') return 0x7F;
  return -1;
}

// The script's bytes, with a zero for every position past its end.
class ScriptBytes {
 public:
  explicit ScriptBytes(std::span<const std::uint8_t> script) : script_(script) {}
  std::uint8_t at(std::size_t p) const { return p < script_.size() ? script_[p] : 0; }

 private:
  std::span<const std::uint8_t> script_;
};

// Seconds from start to now on the clock of the day, which goes back to zero
// at midnight.
std::int32_t elapsed_seconds(std::int32_t start, std::int32_t now) {
  return now >= start ? now - start : now + kClockSecondsPerDay - start;
}

std::uint8_t key_character(std::uint16_t key) { return static_cast<std::uint8_t>(key); }

// Keys typed meanwhile are read; true when one of them was Esc.
bool esc_pressed(LoginIo& io) { return io.key_waiting() && key_character(io.read_key()) == kEsc; }

// Up to the first zero byte: a caret and the at sign end a text for sending.
void transmit_text(LoginIo& io, const ScriptText& text) {
  for (std::uint8_t c : text) {
    if (c == 0) return;
    io.transmit(c);
  }
}

void show_abort_hint(LoginIo& io) {
  if (io.message_line_shown()) io.set_message(kLoginStatus);
}

}  // namespace

std::size_t parse_text(std::span<const std::uint8_t> script, std::size_t position,
                       ScriptText& out) {
  out.fill(0);
  const ScriptBytes s(script);
  if (s.at(position) != kQuote) return position;
  std::size_t p = position + 1;
  std::size_t length = 0;
  const auto put = [&](std::uint8_t b) {
    if (length < kScriptTextBytes) out[length++] = b;
  };
  // A zero byte is the end of the script, inside a text as anywhere.
  for (;;) {
    const std::uint8_t c = s.at(p);
    if (c == 0) return p;
    if (c == kQuote) return p + 1;
    if (c == kBackslash || c == kCaret) {
      const std::uint8_t next = s.at(p + 1);
      if (next == 0) return p + 1;
      if (c == kBackslash) {
        put(backslash_byte(next));
      } else if (const int b = caret_byte(next); b >= 0) {
        put(static_cast<std::uint8_t>(b));
      }
      p += 2;
      continue;
    }
    put(c);
    ++p;
  }
}

std::size_t parse_number(std::span<const std::uint8_t> script, std::size_t position,
                         std::uint16_t& out) {
  const ScriptBytes s(script);
  out = 0;
  for (std::uint8_t c = s.at(position); c >= '0' && c <= '9'; c = s.at(++position))
    out = static_cast<std::uint16_t>(out * 10 + (c - '0'));
  return position;
}

int script_pause(LoginIo& io, std::uint16_t n) {
  for (std::uint16_t i = 0; i < n; ++i) {
    io.wait_seconds(1);
    if (esc_pressed(io)) return 0;
  }
  return 1;
}

int wait_for_text(LoginIo& io, const ScriptText& text, std::uint16_t n) {
  const std::int32_t start = io.clock_seconds();
  std::size_t matched = 0;
  for (;;) {
    if (const std::int16_t c = io.receive(); c != -1) {
      io.show(static_cast<std::uint8_t>(c));
      // A mismatch starts the match over without comparing this byte again.
      if (c == text[matched]) {
        ++matched;
        if (matched == text.size() || text[matched] == 0) return 1;
      } else {
        matched = 0;
      }
    }
    if (n != 0 && elapsed_seconds(start, io.clock_seconds()) > n) return 0;
    if (esc_pressed(io)) return 0;
  }
}

int prompt_and_send(LoginIo& io, const ScriptText& prompt) {
  if (prompt[0] != 0 && io.message_line_shown()) {
    const auto end = std::find(prompt.begin(), prompt.end(), 0);
    io.set_message({reinterpret_cast<const char*>(prompt.data()),
                    static_cast<std::size_t>(end - prompt.begin())});
  }
  ScriptText line{};
  std::size_t length = 0;
  for (;;) {
    const std::uint8_t c = key_character(io.read_key());
    if (c == kEnter) break;
    if (c == kEsc) {
      line.fill(0);
      return 0;
    }
    if (c == 0) {
      io.beep();  // an extended key has no character for the line
    } else if (c == kBackspace) {
      if (length > 0) {
        line[--length] = 0;
        io.show(kBackspace);
      }
    } else if (length == kLoginLineChars) {
      io.beep();
    } else {
      line[length++] = c;
      io.show(kTypedMask);
    }
  }
  transmit_text(io, line);
  line.fill(0);
  return 1;
}

void run_login_script(LoginIo& io, std::span<const std::uint8_t> script) {
  io.wait_seconds(1);
  io.set_title(kLoginTitle);
  show_abort_hint(io);

  const ScriptBytes s(script);
  std::size_t p = 0;
  bool abort = false;
  ScriptText text1;
  ScriptText text2;
  while (s.at(p) != 0 && !abort) {
    const std::uint8_t command = lower(s.at(p));
    if (command != 's' && command != 'p' && command != 'w' && command != 'k') break;
    ++p;
    if (s.at(p) == '(') {
      ++p;
      switch (command) {
        case 's':  // S(text)
          p = parse_text(script, p, text1);
          transmit_text(io, text1);
          break;
        case 'p': {  // P(n)
          std::uint16_t n = 0;
          p = parse_number(script, p, n);
          abort = script_pause(io, n) == 0;
          break;
        }
        case 'w': {  // W(text) or W(text,n)
          p = parse_text(script, p, text1);
          std::uint16_t n = 0;
          if (s.at(p) == ',') p = parse_number(script, p + 1, n);
          abort = wait_for_text(io, text1, n) == 0;
          break;
        }
        case 'k': {  // K(text1) or K(text1,text2)
          p = parse_text(script, p, text1);
          if (s.at(p) == ',') {
            p = parse_text(script, p + 1, text2);
          } else {
            text2.fill(0);
            text2[0] = kEnter;
          }
          abort = prompt_and_send(io, text1) == 0;
          transmit_text(io, text2);
          show_abort_hint(io);
          break;
        }
      }
    }
    // Over the closing parenthesis, or over whatever stands after a letter
    // without an argument list.
    if (s.at(p) != 0) ++p;
  }

  io.set_title({});
  if (io.message_line_shown()) io.set_message({});
}

}  // namespace modem
