// INT 21h 0Ah, buffered keyboard input, with DOS's template keys. The
// template is the line the caller's buffer still holds from the last call
// (its length in byte 1, ended by CR), so each buffer has its own: the
// shell's command lines and a program's answers do not mix. The line being
// typed runs over the template, and F1 and F3 copy what follows at the place
// reached.
#include "pc/dos/dos.h"

namespace pc {

namespace {

// Scan codes of the editing keys (they come as character 0).
constexpr std::uint8_t kScanF1 = 0x3B;     // one character of the template
constexpr std::uint8_t kScanF3 = 0x3D;     // the rest of the template
constexpr std::uint8_t kScanF5 = 0x3F;     // the line so far becomes the template
constexpr std::uint8_t kScanRight = 0x4D;  // as F1
constexpr std::uint8_t kScanDel = 0x53;    // passes over one character of the template

constexpr std::uint8_t kBackspace = 0x08;
constexpr std::uint8_t kEscape = 0x1B;

}  // namespace

void Dos::buffered_input(Registers& r) {
  Memory& mem = m_.memory();
  FarPtr buf{r.ds, r.dx};
  const std::uint8_t max = mem.read8(buf);
  if (max == 0) return;
  std::string template_line;
  const std::uint8_t held = mem.read8(buf + 1);
  if (held < max && mem.read8(buf + static_cast<std::uint16_t>(2 + held)) == '\r') {
    for (std::uint8_t i = 0; i < held; ++i)
      template_line.push_back(
          static_cast<char>(mem.read8(buf + static_cast<std::uint16_t>(2 + i))));
  }
  std::string line;
  std::size_t place = 0;  // where the line stands in the template

  // One character more, as typed or copied; false (with a beep) when the
  // buffer is full, keeping the last place for the CR.
  auto put = [&](std::uint8_t c) {
    if (line.size() + 1 >= max) {
      console_write(0x07);
      return false;
    }
    line.push_back(static_cast<char>(c));
    ++place;
    console_write(c);
    return true;
  };
  auto copy_template = [&](std::size_t count) {
    while (count-- > 0 && place < template_line.size() &&
           put(static_cast<std::uint8_t>(template_line[place]))) {
    }
  };

  for (;;) {
    std::uint8_t c = console_read();
    if (c == 0) {
      // Extended keys edit against the template; others (and the pop-ups'
      // dummy key) are not text.
      std::uint8_t scan = pending_scan_.value_or(0);
      pending_scan_.reset();
      switch (scan) {
        case kScanF1:
        case kScanRight:
          copy_template(1);
          break;
        case kScanF3:
          copy_template(template_line.size());
          break;
        case kScanDel:
          if (place < template_line.size()) ++place;
          break;
        case kScanF5:  // shown as DOS shows it: '@' and a fresh line
          template_line = line;
          line.clear();
          place = 0;
          console_write("@\r\n");
          break;
        default:
          break;
      }
      continue;
    }
    if (c == '\r') {
      mem.write_block((buf + 2).linear(), line.data(), line.size());
      mem.write8(buf + static_cast<std::uint16_t>(2 + line.size()), '\r');
      mem.write8(buf + 1, static_cast<std::uint8_t>(line.size()));
      console_write('\r');
      return;
    }
    if (c == kBackspace) {
      if (!line.empty()) {
        line.pop_back();
        if (place > 0) --place;
        console_write("\b \b");
      }
      continue;
    }
    if (c == kEscape) {  // cancels the line, as DOS shows it; the template stays
      console_write("\\\r\n");
      line.clear();
      place = 0;
      continue;
    }
    put(c);
  }
}

}  // namespace pc
