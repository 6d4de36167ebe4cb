#pragma once
// Terminal input to BIOS key words. One table of byte sequences covers xterm,
// tmux and screen, the Linux console and rxvt (CSI and SS3 forms, xterm's ";2"
// SHIFT, ";3" ALT and ";5" CTRL parameters, rxvt's "$" and "^" endings); the
// decoder is a state machine fed bytes with the time they arrived, so it does no
// I/O and tests drive it directly.
//
// Rules the table alone does not say:
//  - A lone ESC is the ESC key once `escape_timeout` has passed with no further
//    byte; ESC and a byte within it are ALT and that key. Where the PC has no ALT
//    form for the key, they are ESC and then the key, since the user probably
//    typed both.
//  - Terminals send 7Fh for BACKSPACE and 08h for CTRL-BACKSPACE, the reverse of
//    the PC; both come out as the PC gives them (0E08h, 0E7Fh).
//  - A complete sequence the table does not know is dropped, so that a key the
//    PC lacks (F11, CTRL-UP) never arrives as stray characters.
//  - Keys a terminal cannot send come through a prefix key (CTRL-] by default)
//    and the key after it; `fallback_help` lists them.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/user_terminal/key_names.h"
#include "pc/clock.h"

namespace host {

// Sent by the writer at start and end: cursor keys and keypad in application
// mode, so that keypad + and - (ESC O k, ESC O m) differ from the main keys.
inline constexpr std::string_view kKeypadApplicationOn = "\x1b[?1h\x1b=";
inline constexpr std::string_view kKeypadApplicationOff = "\x1b[?1l\x1b>";

// What a byte with the eighth bit set means.
enum class HighBitInput {
  // UTF-8: a character code page 437 has arrives with scan code 0 (as ALT and the
  // keypad digits give it), others are dropped. A byte that cannot be UTF-8 there
  // is a meta key, as below.
  utf8,
  // Every such byte is ALT and the key of the byte without that bit, for
  // terminals whose meta key sets the eighth bit.
  meta,
};

struct KeyDecoderOptions {
  pc::Nanos escape_timeout = 40 * pc::kMillisecond;
  HighBitInput high_bit = HighBitInput::utf8;
  // The fallback prefix; none turns fallbacks off and gives CTRL-] to the PC.
  std::optional<std::uint8_t> prefix = 0x1D;
};

// One entry of the table: the bytes a terminal sends and the PC key with the
// modifier it stands for.
struct TerminalSequence {
  std::string_view bytes;
  std::string_view key;  // a name from key_names.h
  Modifier modifier;
};
std::span<const TerminalSequence> terminal_sequences();

// One fallback: after the prefix, the keys in `after` give those in `gives`.
// Ranges are written "A..Z", "F1..F10".
struct Fallback {
  std::string_view after;
  std::string_view gives;
};
std::span<const Fallback> fallbacks();

// What the prefix does for dwpc itself rather than the PC: the key after the
// prefix (as typed, so that "q" quits while "Q" stays ALT-Q) and what it asks.
// ESC after the prefix cancels it, and is also the command `cancel` (a
// running transfer's).
enum class DeskCommand { quit, help, send, receive, send_break, ctrl_break, cancel };
struct PrefixCommand {
  char after;
  DeskCommand command;
  std::string_view what;
};
std::span<const PrefixCommand> prefix_commands();

// The byte of a prefix key as --escape names it: CTRL-A, C-a or ^A for 01h,
// up to CTRL-_ (1Fh); ESC itself cannot be the prefix. nullopt for others.
std::optional<std::uint8_t> prefix_from_name(std::string_view name);
// "CTRL-]" for 1Dh.
std::string prefix_name(std::uint8_t byte);

class KeyDecoder {
 public:
  explicit KeyDecoder(KeyDecoderOptions options = {});

  // Decodes bytes that arrived at `now` (not earlier than any time given before)
  // and returns the keys they complete, oldest first.
  std::vector<KeyWord> feed(std::string_view bytes, pc::Nanos now);
  std::vector<KeyWord> feed_byte(std::uint8_t byte, pc::Nanos now);

  // When the bytes held back (a lone ESC, a partial sequence) resolve by
  // themselves; pc::kNever when none are. The writer waits for input no longer
  // than this and then calls expire().
  pc::Nanos deadline() const;
  std::vector<KeyWord> expire(pc::Nanos now);

  // The prefix was typed and waits for its key (a status hint for the writer).
  bool prefix_pending() const { return prefix_armed_; }
  // The commands typed since the last call, oldest first.
  std::vector<DeskCommand> take_commands() { return std::exchange(commands_, {}); }

  const KeyDecoderOptions& options() const { return options_; }

  // The text for `dwpc --help`: the prefix, its fallbacks and the ESC rule.
  std::string fallback_help() const;

 private:
  enum class State { ground, escape, csi, ss3, utf8 };

  void take(std::uint8_t b, std::vector<KeyWord>& out);
  void take_escaped(std::uint8_t b, std::vector<KeyWord>& out);
  void take_sequence(std::uint8_t b, std::vector<KeyWord>& out);
  void take_utf8(std::uint8_t b, std::vector<KeyWord>& out);
  void flush(std::vector<KeyWord>& out);
  void alt_or_escape(std::uint8_t c, std::vector<KeyWord>& out);
  void meta(std::uint8_t c, std::vector<KeyWord>& out);
  void emit(KeyWord w, std::vector<KeyWord>& out);

  KeyDecoderOptions options_;
  std::vector<std::pair<KeyWord, KeyWord>> fallback_map_;
  State state_ = State::ground;
  std::string pending_;
  std::size_t utf8_length_ = 0;
  pc::Nanos last_byte_ = 0;
  bool prefix_armed_ = false;
  std::vector<DeskCommand> commands_;
};

}  // namespace host
