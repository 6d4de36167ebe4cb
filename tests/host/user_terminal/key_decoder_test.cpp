/*
 * Feeds byte strings to a KeyDecoder and compares the key words that come out with words looked up
 * by name. Most tests are tables run through expect_decodes, which decodes each input as one block
 * and again byte by byte, so a result may not depend on how the reads split a sequence. The others
 * call feed, expire and deadline themselves with explicit times, since the decoder is given the
 * time by its caller. Both sides of a comparison go through names(), so a failure prints key names
 * instead of numbers.
 */
#include "host/user_terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "host/user_terminal/key_names.h"

namespace host {
namespace {

using pc::kMillisecond;
using pc::kSecond;
using Keys = std::vector<KeyWord>;

// An unknown name is reported but does not stop the test: a function that returns a value cannot
// use ASSERT. The 0 put in its place keeps the later words in their positions.
Keys keys(const std::vector<std::string_view>& names) {
  Keys out;
  for (std::string_view n : names) {
    auto w = key_word_from_name(n);
    EXPECT_TRUE(w.has_value()) << n;
    out.push_back(w.value_or(0));
  }
  return out;
}

// The separator is added only once s holds something, and the braces make an empty list visible as
// "{}".
std::string names(const Keys& ks) {
  std::string s;
  for (KeyWord k : ks) s += (s.empty() ? "" : " ") + key_name(k);
  return "{" + s + "}";
}

// Everything the bytes give once they have settled: fed at once, then the
// escape timeout let run.
Keys decode_whole(std::string_view bytes, KeyDecoderOptions options = {}) {
  KeyDecoder d(options);
  Keys out = d.feed(bytes, 0);
  // The bytes were fed at time 0, so one second is past any timeout used here and whatever was
  // still pending comes out.
  Keys rest = d.expire(kSecond);
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

// The same bytes arriving one at a time, a millisecond apart.
Keys decode_bytewise(std::string_view bytes, KeyDecoderOptions options = {}) {
  KeyDecoder d(options);
  Keys out;
  pc::Nanos t = 0;
  for (char c : bytes) {
    Keys got = d.feed_byte(static_cast<std::uint8_t>(c), t);
    out.insert(out.end(), got.begin(), got.end());
    // The step must stay below the escape timeout. Each byte restarts that timeout, so a long
    // sequence still never expires halfway.
    t += kMillisecond;
  }
  Keys rest = d.expire(t + kSecond);
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

struct Case {
  std::string_view bytes;
  // Names in the order the keys must come out; an empty list means the bytes give no key at all.
  std::vector<std::string_view> keys;
};

// Each case is decoded by two new decoders, so nothing left pending by one case can leak into the
// next.
void expect_decodes(std::initializer_list<Case> cases, KeyDecoderOptions options = {}) {
  for (const Case& c : cases) {
    std::string shown = testing::PrintToString(std::string(c.bytes));
    Keys want = keys(c.keys);
    EXPECT_EQ(names(decode_whole(c.bytes, options)), names(want)) << shown;
    EXPECT_EQ(names(decode_bytewise(c.bytes, options)), names(want)) << shown << " byte by byte";
  }
}

// Enter and CTRL-J stay apart here: \r is ENTER, \n is CTRL-J. The NUL case gives its length,
// because a view made from the bare literal would end at the NUL and be empty.
TEST(KeyDecoder, PlainBytesGiveThePcsWords) {
  expect_decodes({
      {"a", {"a"}},
      {"A", {"A"}},
      {"1!", {"1", "!"}},
      {" ", {"SPACE"}},
      {"+-*", {"+", "-", "*"}},  // the main keyboard's, not the keypad's
      {"\r", {"ENTER"}},
      {"\t", {"TAB"}},
      {"\x7f", {"BACKSPACE"}},
      {"\x08", {"CTRL-BACKSPACE"}},
      {"\x01\x1a", {"CTRL-A", "CTRL-Z"}},
      {"\n", {"CTRL-J"}},
      {std::string_view("\0", 1), {"CTRL-2"}},
  });
}

// The number after the semicolon is 1 plus the modifier bits, SHIFT 1, ALT 2 and CTRL 4. So 5 is
// CTRL, and 6 is 1 + 4 + 1, CTRL with SHIFT, where CTRL decides the word; 1 means no modifier.
TEST(KeyDecoder, XtermSequences) {
  expect_decodes({
      {"\x1b[A\x1b[B\x1b[C\x1b[D", {"UP", "DOWN", "RIGHT", "LEFT"}},
      {"\x1bOA\x1bOD", {"UP", "LEFT"}},
      {"\x1b[H\x1b[F\x1bOH\x1bOF", {"HOME", "END", "HOME", "END"}},
      {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {"INS", "DEL", "PGUP", "PGDN"}},
      {"\x1bOP\x1bOQ\x1bOR\x1bOS", {"F1", "F2", "F3", "F4"}},
      {"\x1b[15~\x1b[17~\x1b[21~", {"F5", "F6", "F10"}},
      {"\x1b[1;5D\x1b[1;5C", {"CTRL-LEFT", "CTRL-RIGHT"}},
      {"\x1b[1;5H\x1b[1;5F", {"CTRL-HOME", "CTRL-END"}},
      {"\x1b[5;5~\x1b[6;5~", {"CTRL-PGUP", "CTRL-PGDN"}},
      {"\x1b[1;2P\x1b[1;5P\x1b[1;3P", {"SHIFT-F1", "CTRL-F1", "ALT-F1"}},
      {"\x1b[15;5~\x1b[21;3~\x1b[21;2~", {"CTRL-F5", "ALT-F10", "SHIFT-F10"}},
      {"\x1bO5P", {"CTRL-F1"}},        // older xterm
      {"\x1b[1;6C", {"CTRL-RIGHT"}},   // CTRL-SHIFT
      {"\x1b[1;2C", {"SHIFT-RIGHT"}},  // the keypad's 6 with SHIFT
      {"\x1b[3;1~", {"DEL"}},
      {"\x1b[Z", {"SHIFT-TAB"}},
      {"\x1bOk\x1bOm\x1bOj", {"KP+", "KP-", "KP*"}},
      {"\x1bOM\x1bOo\x1bOX", {"ENTER", "/", "="}},
      {"\x1bOp\x1bOw\x1bOn", {"KP0", "KP7", "KP."}},
  });
}

// The case of the last letter matters: ESC O D is LEFT but ESC O d is CTRL-LEFT. In ESC [ [ A the
// second bracket must not end the sequence, or the A would come out as a typed letter.
TEST(KeyDecoder, TmuxScreenLinuxAndRxvtSequences) {
  expect_decodes({
      {"\x1b[1~\x1b[4~", {"HOME", "END"}},            // tmux, screen, Linux console
      {"\x1b[[A\x1b[[E", {"F1", "F5"}},               // Linux console
      {"\x1b[11~\x1b[14~", {"F1", "F4"}},             // rxvt, PuTTY
      {"\x1b[7~\x1b[8~", {"HOME", "END"}},            // rxvt
      {"\x1bOd\x1bOc", {"CTRL-LEFT", "CTRL-RIGHT"}},  // rxvt
      {"\x1b[d", {"SHIFT-LEFT"}},
      {"\x1b[7^\x1b[8^\x1b[5^\x1b[6^", {"CTRL-HOME", "CTRL-END", "CTRL-PGUP", "CTRL-PGDN"}},
      {"\x1b[7$", {"SHIFT-HOME"}},
      {"\x1b[11^\x1b[21^", {"CTRL-F1", "CTRL-F10"}},
      {"\x1bOl", {"KP+"}},  // PuTTY's keypad +
  });
}

TEST(KeyDecoder, EverySequenceInTheTableIsReached) {
  // Finds entries that can never match, for example two with the same bytes but different keys, or
  // one cut short by a shorter entry.
  for (const TerminalSequence& s : terminal_sequences()) {
    const PcKey* key = find_pc_key(s.key);
    ASSERT_NE(key, nullptr) << s.key;
    // Word 0 means the key has no word with this modifier, so such an entry could never give a
    // key.
    ASSERT_NE(key->with(s.modifier), 0) << s.key;
    EXPECT_EQ(names(decode_whole(s.bytes)), names({key->with(s.modifier)}))
        << testing::PrintToString(std::string(s.bytes));
  }
}

// The key typed after a dropped sequence shows where the drop ends: for F11 the x must come out,
// but no stray 3 or ~ from the sequence. Paste markers vanish too, while the text between them
// arrives as typing.
TEST(KeyDecoder, KeysThePcLacksAreDroppedWhole) {
  expect_decodes({
      {"\x1b[23~x", {"x"}},  // F11
      {"\x1b[1;5A", {}},     // CTRL-UP
      {"\x1b[1;3D", {}},     // ALT-LEFT
      {"\x1b[1;7D", {}},     // CTRL-ALT-LEFT: ALT wins, as in the BIOS, and has no word
      {"\x1b[I\x1b[O", {}},  // focus reports
      {"\x1b[200~hi\x1b[201~", {"h", "i"}},
      {"\x1b[1;5Dz", {"CTRL-LEFT", "z"}},
  });
}

// ESC joins the next key only if that key has an ALT word; otherwise both come out in order. Some
// literals are split because a hex escape takes in every hex digit after it: "\x1ba" would be read
// as the one number 1BAh.
TEST(KeyDecoder, EscapeAndAKeyAreAlt) {
  expect_decodes({
      {"\x1b"
       "a\x1bM",
       {"ALT-A", "ALT-M"}},
      {"\x1b"
       "1\x1b"
       "0",
       {"ALT-1", "ALT-0"}},
      {"\x1b-\x1b=", {"ALT--", "ALT-="}},
      {"\x1b!\x1b+", {"ALT-1", "ALT-="}},  // SHIFT held as well
      {"\x1b ", {"ALT-SPACE"}},
      // No ALT form on the PC: the user typed ESC and then the key.
      {"\x1b;", {"ESC", ";"}},
      {"\x1b\r", {"ESC", "ENTER"}},
      {"\x1b\x1b", {"ESC", "ESC"}},
      {"\x1b\x1b[A", {"ESC", "UP"}},
  });
}

TEST(KeyDecoder, LoneEscapeWaitsForTheTimeout) {
  KeyDecoder d;
  EXPECT_TRUE(d.feed("\x1b", 0).empty());
  EXPECT_EQ(d.deadline(), 40 * kMillisecond);
  // The deadline itself counts as expired: 39 ms gives nothing, 40 ms gives the ESC.
  EXPECT_TRUE(d.expire(39 * kMillisecond).empty());
  EXPECT_EQ(names(d.expire(40 * kMillisecond)), names(keys({"ESC"})));
  EXPECT_EQ(d.deadline(), pc::kNever);
}

TEST(KeyDecoder, TheTimeoutRunsFromTheLastByte) {
  KeyDecoder d;
  EXPECT_TRUE(d.feed("\x1b", 0).empty());
  EXPECT_TRUE(d.feed("O", 30 * kMillisecond).empty());
  EXPECT_EQ(d.deadline(), 70 * kMillisecond);
  // 60 ms is more than 40 ms after the ESC, but only 30 ms after the O, so the P still completes
  // F1.
  EXPECT_EQ(names(d.feed("P", 60 * kMillisecond)), names(keys({"F1"})));
}

// No expire call comes between the two feeds, so feed must settle what fell due at 40 ms before it
// looks at the new byte. Otherwise the result would be ALT-A.
TEST(KeyDecoder, KeyAfterTheTimeoutIsNotAlt) {
  KeyDecoder d;
  EXPECT_TRUE(d.feed("\x1b", 0).empty());
  // The writer missed the deadline: the ESC still came first, on its own.
  EXPECT_EQ(names(d.feed("a", 100 * kMillisecond)), names(keys({"ESC", "a"})));
}

// ESC O is also what ALT-O sends, so it becomes one key. ALT-[ has no word on the PC, so a cut-off
// ESC [ falls apart into ESC and each character after it.
TEST(KeyDecoder, TimedOutPartialSequencesAreWhatWasTyped) {
  const Case partials[] = {
      {"\x1bO", {"ALT-O"}},
      {"\x1b[", {"ESC", "["}},
      {"\x1b[1;", {"ESC", "[", "1", ";"}},
  };
  for (const Case& p : partials) {
    KeyDecoder d;
    EXPECT_TRUE(d.feed(p.bytes, 0).empty());
    EXPECT_EQ(names(d.expire(40 * kMillisecond)), names(keys(p.keys)))
        << testing::PrintToString(std::string(p.bytes));
  }
}

// The pending bytes come out before the key that cut them short. An ESC does double duty: it ends
// the old sequence and opens the next one.
TEST(KeyDecoder, ControlByteCutsASequenceShort) {
  expect_decodes({
      {"\x1b[1\r", {"ESC", "[", "1", "ENTER"}},
      {"\x1bO\x1bOP", {"ALT-O", "F1"}},
  });
}

TEST(KeyDecoder, TimeoutIsAnOption) {
  KeyDecoder d({.escape_timeout = 25 * kMillisecond});
  d.feed("\x1b", 0);
  EXPECT_EQ(d.deadline(), 25 * kMillisecond);
  EXPECT_EQ(names(d.expire(25 * kMillisecond)), names(keys({"ESC"})));
}

TEST(KeyDecoder, Utf8CharactersArriveAsCodePage437) {
  // Scan code 0, as ALT and the keypad digits enter them; € has no byte.
  const std::string_view typed = "\xc3\xa9\xe2\x94\x82\xe2\x82\xac\xe2\x98\xba";  // é│€☺
  const Keys want = {0x0082, 0x00B3, 0x0001};
  EXPECT_EQ(names(decode_whole(typed)), names(want));
  // These characters take two or three bytes, so this run shows that an incomplete one is held
  // back and not taken for meta keys.
  EXPECT_EQ(names(decode_bytewise(typed)), names(want));
}

// The meta key is the byte without bit 7: B1h gives 31h, "1", and E1h gives 61h, "a". The overlong
// case gives 60h, 0Dh and 2Dh, and of these only "-" has an ALT word.
TEST(KeyDecoder, BytesThatCannotBeUtf8AreMeta) {
  expect_decodes({
      {"\xb1", {"ALT-1"}},               // a lone continuation byte: meta 1
      {"\xe1x", {"ALT-A", "x"}},         // a lead byte without its continuation
      {"\xe1", {"ALT-A"}},               // ... or with nothing after it
      {"\xc0\xc1", {"ALT-2", "ALT-A"}},  // never UTF-8: meta @ (SHIFT-2) and meta A
      {"\xe0\x8d\xad", {"ALT--"}},  // overlong: three meta keys, of which only - has an ALT word
  });
}

// With this option each high byte stands alone, even where two would make a valid UTF-8 character.
TEST(KeyDecoder, EighthBitMetaIsAlt) {
  KeyDecoderOptions meta{.high_bit = HighBitInput::meta};
  expect_decodes(
      {
          {"\xe1\xcd", {"ALT-A", "ALT-M"}},
          {"\xcf", {"ALT-O"}},  // not the start of an SS3 sequence
          {"\xb1\xbd\xad", {"ALT-1", "ALT-=", "ALT--"}},
          {"\xc3\xa9", {"ALT-C", "ALT-0"}},  // not é: meta C and meta ) (SHIFT-0)
      },
      meta);
}

// The prefix acts on one key only: in 1Dh O P the O becomes ALT-O and the P is plain, so O does
// not start a sequence here. A whole escape sequence counts as one key, as in 1Dh ESC O P for
// ALT-F1.
TEST(KeyDecoder, PrefixGivesTheFallbacks) {
  expect_decodes({
      {"\x1d=\x1d-", {"ALT-=", "ALT--"}},
      {"\x1dm\x1dM\x1dv", {"ALT-M", "ALT-M", "ALT-V"}},
      {"\x1d"
       "5\x1d"
       "0",
       {"ALT-5", "ALT-0"}},
      {"\x1d+\x1d_\x1d*", {"KP+", "KP-", "KP*"}},
      {"\x1dOP", {"ALT-O", "P"}},
      {"\x1d\x1bOP\x1d\x1b[21~", {"ALT-F1", "ALT-F10"}},
      {"\x1d\x1b[D\x1d\x1bOC", {"CTRL-LEFT", "CTRL-RIGHT"}},
      {"\x1d\x1b[1~\x1d\x1b[4~\x1d\x1b[5~\x1d\x1b[6~",
       {"CTRL-HOME", "CTRL-END", "CTRL-PGUP", "CTRL-PGDN"}},
      {"\x1d\x7f\x1d\r\x1d\t", {"CTRL-BACKSPACE", "CTRL-ENTER", "SHIFT-TAB"}},
      {"\x1d\x1d", {"CTRL-]"}},
      {"\x1d;", {";"}},          // no fallback: the key as it is
      {"\x1d\x1bx", {"ALT-X"}},  // no fallback for ALT-X itself
  });
}

TEST(KeyDecoder, EscapeCancelsThePrefixAndThePrefixNeverTimesOut) {
  KeyDecoder d;
  EXPECT_TRUE(d.feed("\x1d", 0).empty());
  EXPECT_TRUE(d.prefix_pending());
  // A pending prefix sets no deadline, so prefix_pending is what tells the caller that a key is
  // awaited.
  EXPECT_EQ(d.deadline(), pc::kNever);
  EXPECT_EQ(names(d.feed("x", 10 * kSecond)), names(keys({"ALT-X"})));
  EXPECT_FALSE(d.prefix_pending());

  // This ESC could still open a sequence, such as the one for ALT-F1, so the cancel is known only
  // after the timeout. The later a is then a plain key.
  d.feed("\x1d\x1b", 11 * kSecond);
  EXPECT_TRUE(d.expire(12 * kSecond).empty());
  EXPECT_FALSE(d.prefix_pending());
  EXPECT_EQ(names(d.feed("a", 13 * kSecond)), names(keys({"a"})));
}

TEST(KeyDecoder, WithoutPrefixCtrlBracketReachesThePc) {
  expect_decodes({{"\x1d=", {"CTRL-]", "="}}}, {.prefix = std::nullopt});
}

TEST(KeyDecoder, PrefixCommandsAreForDwpcAndGiveNoKey) {
  struct CommandCase {
    std::string_view bytes;
    std::vector<std::string_view> keys;
    std::vector<DeskCommand> commands;
  };
  // For the letters that are commands, case matters: 1Dh s is send, while 1Dh S is still ALT-S.
  // For other letters, such as m and M, both cases give the ALT key.
  const CommandCase cases[] = {
      {"\x1dq", {}, {DeskCommand::quit}},
      {"\x1d?", {}, {DeskCommand::help}},
      {"\x1dQ", {"ALT-Q"}, {}},  // the capital is still the PC's key
      {"a\x1d?b\x1dqc", {"a", "b", "c"}, {DeskCommand::help, DeskCommand::quit}},
      {"\x1d\x1dq", {"CTRL-]", "q"}, {}},  // the prefix twice is the prefix key
      {"\x1ds\x1dr\x1dS", {"ALT-S"}, {DeskCommand::send, DeskCommand::receive}},
      {"\x1d"
       "b"
       "\x1d"
       "c"
       "\x1d"
       "C",
       {"ALT-C"},
       {DeskCommand::send_break, DeskCommand::ctrl_break}},
      {"\x1d\x1b", {}, {DeskCommand::cancel}},  // ESC after the prefix: nothing for the PC
  };
  for (const CommandCase& c : cases) {
    KeyDecoder d;
    Keys got = d.feed(c.bytes, 0);
    // Needed for the last case, where the ESC becomes a cancel only when its timeout has run.
    std::vector<KeyWord> more = d.expire(pc::kSecond);
    got.insert(got.end(), more.begin(), more.end());
    EXPECT_EQ(names(got), names(keys(c.keys))) << testing::PrintToString(std::string(c.bytes));
    EXPECT_EQ(d.take_commands(), c.commands) << testing::PrintToString(std::string(c.bytes));
    // Taking the commands also clears them, so none is carried out twice.
    EXPECT_TRUE(d.take_commands().empty());
  }
}

// The byte is the low five bits of the character: "]" is 5Dh and gives 1Dh, "_" is 5Fh and gives
// 1Fh. C-[ is refused, since it would be 1Bh, the ESC that starts sequences.
TEST(KeyDecoder, EscapeNamesGiveThePrefixByte) {
  for (std::string_view name : {"CTRL-A", "C-a", "^A", "ctrl-a"})
    EXPECT_EQ(prefix_from_name(name), 0x01) << name;
  EXPECT_EQ(prefix_from_name("C-]"), 0x1D);
  EXPECT_EQ(prefix_from_name("^_"), 0x1F);
  for (std::string_view name : {"C-[", "a", "CTRL-", "C-ab", "M-a", "^1", ""})
    EXPECT_EQ(prefix_from_name(name), std::nullopt) << name;
  EXPECT_EQ(prefix_name(0x01), "CTRL-A");
  // Another prefix: CTRL-A's key after it, CTRL-] is the PC's own.
  KeyDecoder d({.prefix = 0x01});
  Keys got = d.feed("\x01q\x1d\x01\x01", 0);
  EXPECT_EQ(d.take_commands(), std::vector<DeskCommand>{DeskCommand::quit});
  EXPECT_EQ(names(got), names(keys({"CTRL-]", "CTRL-A"})));
  EXPECT_NE(d.fallback_help().find("press CTRL-A"), std::string::npos);
}

TEST(KeyDecoder, HelpListsThePrefixAndItsFallbacks) {
  std::string help = KeyDecoder().fallback_help();
  // CTRL-] and 40 ms are the default prefix and escape timeout, so these strings have to agree
  // with the default options.
  for (std::string_view part : {"press CTRL-]", "A..Z", "ALT-A..ALT-Z", "ALT-=", "KP+", "CTRL-LEFT",
                                "ESC cancels", "40 ms", "quit dwpc"})
    EXPECT_NE(help.find(part), std::string::npos) << part << "\n" << help;
  std::string no_prefix = KeyDecoder({.prefix = std::nullopt}).fallback_help();
  EXPECT_EQ(no_prefix.find("CTRL-]"), std::string::npos) << no_prefix;
}

}  // namespace
}  // namespace host
