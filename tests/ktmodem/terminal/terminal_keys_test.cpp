// Key translation: every translated PC key in every keypad mode of both
// terminals, the delivery of a sequence one key word at a time, and the keys
// that pass unchanged.
#include "ktmodem/terminal/terminal_keys.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "tests/ktmodem/terminal/grid_screen.h"

namespace {

using modem::kTerminalDumb;
using modem::kTerminalVt100;
using modem::kTerminalVt52;

// Keyboard the tests fill by hand through the public queue. A read takes the front word off, so
// the queue's size tells whether the translation went to the keyboard or served a pending
// sequence.
class QueuedKeys final : public modem::TerminalKeys {
 public:
  bool key_waiting() override { return !keys.empty(); }
  std::uint16_t read_key() override {
    // front() on an empty deque is undefined, so an early read is recorded as a failure and gives
    // 0 instead.
    if (keys.empty()) {
      ADD_FAILURE() << "read with no key waiting";
      return 0;
    }
    std::uint16_t k = keys.front();
    keys.pop_front();
    return k;
  }
  std::deque<std::uint16_t> keys;
};

// Reads everything one key press gives; key words with a scan code are shown
// as "<XXXX>".
std::string type_key(modem::TerminalState& s, std::uint16_t terminal, std::uint16_t key) {
  QueuedKeys keys;
  keys.keys.push_back(key);
  std::string out;
  // Readiness is asked before each read because one key word can give several: 0x4800 may yield
  // ESC, [ and A. The loop ends once the queue is empty and nothing is pending in s.
  while (modem::term_key_ready(s, terminal, keys)) {
    const std::uint16_t w = modem::term_read_key(s, terminal, keys);
    // A word above FFh still carries its scan code, so it was not translated: an untouched 0x4800
    // comes out as <4800> and cannot pass for an expected text.
    if (w > 0xFF) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "<%04X>", w);
      out += buf;
    } else {
      out += static_cast<char>(w);
    }
  }
  return out;
}

// The keys with modes: shifted (nullptr: not consulted), alternate, plain.
struct ModalKeyCase {
  std::uint16_t key;
  const char* vt100[3];
  const char* vt52[3];
};

// Some literals are split after \x1b because a hex escape takes every hex digit that follows: in
// one piece, \x1bB would read as the single value 1BBh.
const ModalKeyCase kModalKeys[] = {
    {0x5000,
     {"\x1b[B", "\x1bOr", "2"},
     {"\x1b"
      "B",
      "\x1b?r", "2"}},
    {0x4800,
     {"\x1b[A", "\x1bOx", "8"},
     {"\x1b"
      "A",
      "\x1b?x", "8"}},
    {0x4B00,
     {"\x1b[D", "\x1bOt", "4"},
     {"\x1b"
      "D",
      "\x1b?t", "4"}},
    {0x4D00,
     {"\x1b[C", "\x1bOv", "6"},
     {"\x1b"
      "C",
      "\x1b?v", "6"}},
    {0x4700, {"\x1b[4h", "\x1bOw", "7"}, {"\x1b@", "\x1b?w", "7"}},
    {0x4900, {"\x1b[P", "\x1bOy", "9"}, {"\x1bN", "\x1b?y", "9"}},
    {0x4F00, {"\x1b[L", "\x1bOq", "1"}, {"\x1bL", "\x1b?q", "1"}},
    {0x5100, {"\x1b[M", "\x1bOs", "3"}, {"\x1bM", "\x1b?s", "3"}},
    {0x7700, {"\x1b[H", "\x1bOu", "5"}, {"\x1bH", "\x1b?u", "5"}},
    {0x5200, {nullptr, "\x1bOp", "0"}, {nullptr, "\x1b?p", "0"}},
    {0x5300, {nullptr, "\x1bOn", "."}, {nullptr, "\x1b?n", "."}},
    {0x4E2B, {nullptr, "\x1bOl", ","}, {nullptr, "\x1b?l", ","}},
    {0x4A2D, {nullptr, "\x1bOm", "-"}, {nullptr, "\x1b?m", "-"}},
    {0x372A, {nullptr, "\x1bOM", "\r"}, {nullptr, "\x1b?M", "\r"}},
};

struct FixedKeyCase {
  std::uint16_t key;
  const char* vt100;
  const char* vt52;
};

// The key word counts as a whole, not just the scan code in its high byte: 0x4800 changes with the
// modes, while 0x4838, the same scan code with the character 8 below it, gives the arrow in all of
// them.
const FixedKeyCase kFixedKeys[] = {
    {0x5032, "\x1b[B",
     "\x1b"
     "B"},
    {0x4838, "\x1b[A",
     "\x1b"
     "A"},
    {0x4B34, "\x1b[D",
     "\x1b"
     "D"},
    {0x4D36, "\x1b[C",
     "\x1b"
     "C"},
    {0x7800, "\x1bOP", "\x1bP"},
    {0x7900, "\x1bOQ", "\x1bQ"},
    {0x7A00, "\x1bOR", "\x1bR"},
    {0x7B00, "\x1bOS", "\x1bS"},
    {0x7C00, "\x1bOT", "\x1bT"},
    {0x7D00, "\x1bOU", "\x1bU"},
    {0x7E00, "\x1bOV", "\x1bV"},
    {0x7F00, "\x1bOW", "\x1bW"},
    {0x8000, "\x1bOX", "\x1bX"},
    {0x8100, "\x1b[~", "\x1b~"},
    {0x8200, "\x1b[H", "\x1bH"},
    {0x8300, "\x1b[2J",
     "\x1b"
     "E"},
};

struct Modes {
  bool shifted;
  bool alternate;
};
constexpr Modes kModes[] = {{false, false}, {false, true}, {true, false}, {true, true}};

TEST(TerminalKeys, ModalKeysInEveryMode) {
  for (const ModalKeyCase& k : kModalKeys) {
    for (std::uint16_t terminal : {kTerminalVt100, kTerminalVt52}) {
      const char* const* texts = terminal == kTerminalVt100 ? k.vt100 : k.vt52;
      for (const Modes m : kModes) {
        modem::TerminalState s = modem::initial_terminal_state();
        s.keypad_shifted = m.shifted;
        s.alternate_keypad = m.alternate;
        // Shifted wins over alternate where the key has a shifted text. With both on, VT100 key
        // 0x4800 expects ESC [ A, but 0x5200 has nullptr there and falls through to ESC O p; with
        // both off it expects 0.
        const char* expected = m.shifted && texts[0] ? texts[0] : m.alternate ? texts[1] : texts[2];
        EXPECT_EQ(type_key(s, terminal, k.key), expected)
            << std::hex << k.key << " terminal " << terminal << " shifted " << m.shifted
            << " alternate " << m.alternate;
        EXPECT_EQ(s.key_sequence, 0);
      }
    }
  }
}

TEST(TerminalKeys, HomeShiftedFollowsInsertMode) {
  modem::TerminalState s = modem::initial_terminal_state();
  s.keypad_shifted = 1;
  // With insert mode on, the shifted key sends ESC [ 4 l, where the table expects ESC [ 4 h from
  // the initial state.
  s.insert_mode = 1;
  EXPECT_EQ(type_key(s, kTerminalVt100, 0x4700), "\x1b[4l");
  EXPECT_EQ(type_key(s, kTerminalVt52, 0x4700), "\x1bO");
  s.keypad_shifted = 0;
  EXPECT_EQ(type_key(s, kTerminalVt100, 0x4700), "7");
}

TEST(TerminalKeys, FixedKeysInEveryMode) {
  for (const FixedKeyCase& k : kFixedKeys) {
    for (const Modes m : kModes) {
      modem::TerminalState s = modem::initial_terminal_state();
      s.keypad_shifted = m.shifted;
      s.alternate_keypad = m.alternate;
      EXPECT_EQ(type_key(s, kTerminalVt100, k.key), k.vt100) << std::hex << k.key;
      EXPECT_EQ(type_key(s, kTerminalVt52, k.key), k.vt52) << std::hex << k.key;
    }
  }
}

TEST(TerminalKeys, OtherKeysAndDumbPassUnchanged) {
  modem::TerminalState s = modem::initial_terminal_state();
  s.alternate_keypad = 1;
  for (std::uint16_t key : {0x1E61, 0x3B00, 0x4400, 0x7400, 0x7300, 0x011B, 0x1C0D, 0x0000}) {
    QueuedKeys keys;
    keys.keys.push_back(key);
    EXPECT_EQ(modem::term_read_key(s, kTerminalVt100, keys), key) << std::hex << key;
  }
  for (const ModalKeyCase& k : kModalKeys) {
    QueuedKeys keys;
    keys.keys.push_back(k.key);
    EXPECT_EQ(modem::term_read_key(s, kTerminalDumb, keys), k.key);
    EXPECT_EQ(s.key_sequence, 0);
  }
}

TEST(TerminalKeys, SequenceComesBeforeTheNextKey) {
  modem::TerminalState s = modem::initial_terminal_state();
  QueuedKeys keys;
  keys.keys = {0x8300, 0x1E61};
  // The first read takes 0x8300 and returns just its ESC; the 0x1E61 behind it has to stay queued
  // while [2J is pending.
  EXPECT_EQ(modem::term_read_key(s, kTerminalVt100, keys), 0x1B);
  EXPECT_EQ(keys.keys.size(), 1u);
  EXPECT_NE(s.key_sequence, 0);
  // With the keyboard empty, only the pending sequence can make the terminal ready, and a read
  // that went to the queue would fail the test.
  keys.keys.clear();
  EXPECT_TRUE(modem::term_key_ready(s, kTerminalVt100, keys))
      << "the rest of the sequence is ready";
  EXPECT_FALSE(modem::term_key_ready(s, kTerminalDumb, keys)) << "DUMB looks at the keyboard only";
  EXPECT_EQ(modem::term_read_key(s, kTerminalVt100, keys), '[');
  // The terminal switches to VT52 mid-sequence: the rest still comes out.
  EXPECT_EQ(modem::term_read_key(s, kTerminalVt52, keys), '2');
  EXPECT_EQ(modem::term_read_key(s, kTerminalVt52, keys), 'J');
  EXPECT_FALSE(modem::term_key_ready(s, kTerminalVt52, keys));
}

TEST(TerminalKeys, ArrowsSendDigitsAfterReset) {
  for (std::uint16_t terminal : {kTerminalVt100, kTerminalVt52}) {
    modem_test::GridTerminal t(terminal);
    // Both modes are on before the reset, so plain digits prove that it clears both: shifted would
    // send arrows, alternate longer sequences.
    t.state.keypad_shifted = 1;
    t.state.alternate_keypad = 1;
    t.feed(terminal == kTerminalVt100 ? "\x1b"
                                        "c"
                                      : "\x1bz");
    std::string digits;
    for (std::uint16_t key : {0x5000, 0x4800, 0x4B00, 0x4D00})
      digits += type_key(t.state, terminal, key);
    EXPECT_EQ(digits, "2846") << terminal;
  }
}

TEST(TerminalKeys, RemoteSetsTheKeypadModes) {
  modem_test::GridTerminal t(kTerminalVt52);
  t.feed("\x1bt");
  EXPECT_EQ(type_key(t.state, kTerminalVt52, 0x4800),
            "\x1b"
            "A");
  // ESC u has to turn the shifted keypad off before the effect of ESC = can show, since shifted
  // wins over alternate.
  t.feed("\x1bu\x1b=");
  EXPECT_EQ(type_key(t.state, kTerminalVt52, 0x4800), "\x1b?x");
  t.feed("\x1b<\x1b[>7l\x1b[>6h");
  EXPECT_EQ(type_key(t.state, kTerminalVt100, 0x4800), "\x1b[A");
}

}  // namespace
