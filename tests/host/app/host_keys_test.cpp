// Keys from INT 16h to the Linux program: each PC key word against the bytes a
// program in raw mode reads (through od, into a file on drive C:).
#include <gtest/gtest.h>

#include <sstream>

#include "tests/host/app/host_desk.h"

namespace host {
namespace {

// Checks the bytes a Linux program reads for each PC key word pressed. Every test hands a table of
// words and expected bytes to expect_keys, which passes it to bytes_read; that runs a shell
// pipeline under HOST, presses the words and parses the hex dump left in KEYS.TXT. The keys go in
// as one stream, so each case is found by adding up the lengths of those before it, and a missing
// or extra byte shifts all later cases.
struct KeyCase {
  std::uint16_t word;
  std::string bytes;
};

// The program: raw mode, READY (written so the command line does not show
// it), then the next `count` bytes in hexadecimal into KEYS.TXT.
std::string reader(const std::string& modes, std::size_t count) {
  // printf expands the octal escapes, and sends modes ahead of READY so they are in the output
  // first. head ends the pipeline after count bytes; with fewer it keeps waiting. Without -An and
  // -v, offsets and the "*" for repeated lines would reach the parser.
  return "host stty raw -echo; printf '" + modes + "\\122\\105\\101\\104\\131'; head -c " +
         std::to_string(count) + " | od -An -tx1 -v > KEYS.TXT";
}

std::string hex(const std::string& bytes) {
  std::string out;
  char two[4];
  for (unsigned char b : bytes) {
    std::snprintf(two, sizeof two, " %02x", b);
    out += two;
  }
  return out;
}

// Runs the reader with the keys pressed in order; the bytes it read.
std::string bytes_read(const std::vector<KeyCase>& cases, const std::string& modes = "") {
  testing::HostDesk h;
  std::size_t count = 0;
  for (const KeyCase& k : cases) count += k.bytes.size();
  h.d.type(reader(modes, count) + "\r");
  // Keys pressed before this could arrive while the tty is not yet raw.
  EXPECT_TRUE(h.run_until([&] { return h.d.row(0).starts_with("READY"); }));
  for (const KeyCase& k : cases) h.d.press_word(k.word);
  EXPECT_TRUE(h.until_host_ends());
  std::stringstream od(h.d.read_file("KEYS.TXT"));
  std::string got;
  for (std::string byte; od >> byte;)
    got.push_back(static_cast<char>(std::stoi(byte, nullptr, 16)));
  return got;
}

void expect_keys(const std::vector<KeyCase>& cases, const std::string& modes = "") {
  const std::string got = bytes_read(cases, modes);
  std::size_t at = 0;
  for (const KeyCase& k : cases) {
    char word[8];
    std::snprintf(word, sizeof word, "%04Xh", k.word);
    // substr throws when its start is past the end, so at is clamped and a short read shows as a
    // mismatch.
    EXPECT_EQ(hex(got.substr(std::min(at, got.size()), k.bytes.size())), hex(k.bytes))
        << "key word " << word;
    at += k.bytes.size();
  }
  EXPECT_EQ(got.size(), at);
}

TEST(HostKeys, EveryKeyAsAnXtermSendsIt) {
  // Literals are split after \x1b where a hex digit follows, since the escape would swallow it.
  // The NUL needs an explicit length, and FF00h must send nothing.
  expect_keys({
      {0x1E61, "a"},
      {0x1E41, "A"},
      {0x1E01, "\x01"},
      {0x2E03, "\x03"},
      {0x1E00,
       "\x1b"
       "a"},
      {0x3200,
       "\x1b"
       "m"},
      {0x7800,
       "\x1b"
       "1"},
      {0x8300, "\x1b="},
      {0x0E08, "\x7f"},
      {0x0E7F, "\x08"},
      {0x0E00, "\x1b\x7f"},
      {0x1C0D, "\r"},
      {0x1C0A, "\n"},
      {0x0F09, "\t"},
      {0x0F00, "\x1b[Z"},
      {0x011B, "\x1b"},
      {0x4800, "\x1b[A"},
      {0x5000, "\x1b[B"},
      {0x4D00, "\x1b[C"},
      {0x4B00, "\x1b[D"},
      {0x7300, "\x1b[1;5D"},
      {0x7400, "\x1b[1;5C"},
      {0x8D00, "\x1b[1;5A"},
      {0x9100, "\x1b[1;5B"},
      {0x4700, "\x1b[H"},
      {0x4F00, "\x1b[F"},
      {0x4900, "\x1b[5~"},
      {0x5100, "\x1b[6~"},
      {0x5200, "\x1b[2~"},
      {0x5300, "\x1b[3~"},
      {0x7700, "\x1b[1;5H"},
      {0x8400, "\x1b[5;5~"},
      {0x3B00, "\x1bOP"},
      {0x3E00, "\x1bOS"},
      {0x3F00, "\x1b[15~"},
      {0x4400, "\x1b[21~"},
      {0x5400, "\x1b[1;2P"},
      {0x6200, "\x1b[15;5~"},
      {0x7100, "\x1b[21;3~"},
      {0x8600, "\x1b[24~"},
      {0x4C35, "5"},
      {0x4E2B, "+"},
      {0x4A2D, "-"},
      {0x372A, "*"},
      {0x0300, std::string(1, '\0')},
      {0x0082, "\xc3\xa9"},
      {0x00C4, "\xe2\x94\x80"},
      {0xFF00, ""},
      {0x48E0, "\x1b[A"},
      {0x0D3D, "="},
  });
}

TEST(HostKeys, CursorKeysAndKeypadInTheModesTheProgramAsksFor) {
  // The scan code decides: 4C35h becomes ESC O u, but 0231h stays "1".
  expect_keys(
      {
          {0x4800, "\x1bOA"},
          {0x4B00, "\x1bOD"},
          {0x4700, "\x1bOH"},
          {0x4C35, "\x1bOu"},
          {0x5230, "\x1bOp"},
          {0x532E, "\x1bOn"},
          {0x4E2B, "\x1bOk"},
          {0x4A2D, "\x1bOm"},
          {0x372A, "\x1bOj"},
          {0x1C0D, "\r"},
          {0x7300, "\x1b[1;5D"},
          {0x0231, "1"},
      },
      "\\033[?1h\\033=");
}

}  // namespace
}  // namespace host
