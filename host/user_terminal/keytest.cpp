/*
 * Runs a small DOS program on the given machine: it either reads keys through INT 16h and prints
 * each word with its name until ESC, or prints the words for the key names in the command tail.
 * keytest_image() describes the program's memory, and keytest_main() picks the mode and runs it.
 * Except for the title, text goes out through one line buffer at the start of the data segment.
 */
#include "host/user_terminal/keytest.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "doslib/dos_calls.h"
#include "host/user_terminal/key_names.h"
#include "pc/le_types.h"

namespace host {

namespace {

using pc::u8;

struct KeytestData {
  std::array<u8, 96> line;  // the text being written, '$'-terminated for DOS
};
// The structure is laid over the machine's memory at offset 0 of the data segment, so its layout
// must not shift with padding or new fields.
static_assert(offsetof(KeytestData, line) == 0);
static_assert(sizeof(KeytestData) == 96);

constexpr std::uint16_t kEscWord = 0x011B;
constexpr std::string_view kTitle = " KEYTEST ";
constexpr u8 kRule = 0xC4;  // ─

class Keytest {
 public:
  Keytest(pc::Machine& m, const pc::ProgramStart& start) : m_(m), ds_(start.data_segment) {}

  int interactive() {
    title();
    print(" ESC ends\r\nKey words as the BIOS keyboard service (INT 16h) gives them:\r\n");
    for (;;) {
      pc::Registers r = regs();
      r.set_ah(0x00);
      m_.interrupt(0x16, r);
      print(word_text(r.ax) + "  " + key_name(r.ax) + "\r\n");
      // Tested after printing, so the ESC that ends the program still gets its line.
      if (r.ax == kEscWord) return 0;
    }
  }

  int names(std::string_view tail) {
    print("Word   Key\r\n" + std::string(5, static_cast<char>(kRule)) + "  " +
          std::string(10, static_cast<char>(kRule)) + "\r\n");
    int unknown = 0;
    for (std::string_view name : words(tail)) {
      auto word = key_word_from_name(name);
      if (word) {
        print(word_text(*word) + "  " + std::string(name) + "\r\n");
      } else {
        print("?????  " + std::string(name) + ": no such key\r\n");
        ++unknown;
      }
    }
    // A DOS exit code is one byte, in which 256 unknown names would read as 0.
    return std::min(unknown, 255);
  }

 private:
  // The results are views into text, which must outlive them. Runs of blanks give no empty words:
  // " ALT-M  F1" yields "ALT-M" and "F1".
  static std::vector<std::string_view> words(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t pos = 0;
    while ((pos = text.find_first_not_of(" \t", pos)) != std::string_view::npos) {
      std::size_t end = std::min(text.find_first_of(" \t", pos), text.size());
      out.push_back(text.substr(pos, end - pos));
      pos = end;
    }
    return out;
  }

  static std::string word_text(std::uint16_t word) {
    char text[8];
    std::snprintf(text, sizeof text, "%04Xh", word);
    return text;
  }

  // Each BIOS call starts from a new copy, so that values left in the caller's registers by the
  // previous call do not carry over.
  pc::Registers regs() const {
    pc::Registers r = m_.registers();
    r.ds = ds_;
    r.es = ds_;
    return r;
  }

  KeytestData& data() { return m_.memory().object_at<KeytestData>(pc::FarPtr{ds_, 0}); }

  // DOS standard output, a line buffer at a time.
  void print(const std::string& text) {
    // One of the 96 bytes is kept for the terminator, so 200 characters go out as pieces of 95, 95
    // and 10.
    const std::size_t room = data().line.size() - 1;
    for (std::size_t at = 0; at < text.size(); at += room) {
      std::string part = text.substr(at, room);
      std::copy(part.begin(), part.end(), data().line.begin());
      data().line[part.size()] = '$';
      doslib::DosCalls(m_).print_string(
          pc::FarPtr{ds_, static_cast<std::uint16_t>(offsetof(KeytestData, line))});
    }
  }

  // The title in its own colours, written through the BIOS at the cursor.
  void title() {
    pc::Registers r = regs();
    r.set_ah(0x03);
    r.set_bh(0);
    m_.interrupt(0x10, r);
    const std::uint8_t row = r.dh(), column = r.dl();
    // Function 09h writes a character without moving the cursor, so the cursor is set before each
    // one. The extra last step only places it behind the title: starting at column 0, the nine
    // characters leave it at column 9, where print() carries on.
    for (std::size_t i = 0; i <= kTitle.size(); ++i) {
      r = regs();
      r.set_ah(0x02);
      r.set_bh(0);
      r.set_dh(row);
      r.set_dl(static_cast<std::uint8_t>(column + i));
      m_.interrupt(0x10, r);
      if (i == kTitle.size()) break;
      r = regs();
      r.set_ah(0x09);
      r.set_al(static_cast<std::uint8_t>(kTitle[i]));
      r.set_bh(0);
      r.set_bl(kKeytestTitleAttribute);
      r.cx = 1;
      m_.interrupt(0x10, r);
    }
  }

  pc::Machine& m_;
  std::uint16_t ds_;
};

}  // namespace

pc::ProgramImage keytest_image() {
  pc::ProgramImage image;
  image.program_name = kKeytestProgramName;
  image.code_paragraphs = 1;
  image.extra_paragraphs = 32;  // stack
  // Must cover the whole of KeytestData, which data() maps onto these bytes.
  image.data.assign(sizeof(KeytestData), 0);
  return image;
}

int keytest_main(pc::Machine& m, const pc::ProgramStart& start) {
  Keytest k(m, start);
  // A tail of nothing but blanks counts as no names.
  if (start.tail.find_first_not_of(" \t") == std::string::npos) return k.interactive();
  return k.names(start.tail);
}

}  // namespace host
