#pragma once
// The auto-login script: commands written back to back, each a letter and an
// argument list in parentheses.
//
//   S("text")            transmit the text
//   P(n)                 pause n seconds
//   W("text") W("text",n)  show what the remote sends until the text came; give up after n seconds
//   K("prompt") K("prompt","text2")  read a line from the user, transmit it, then text2 (default
//   CR)
//
// The runner reads the script only within the span it is given: the end of the
// span counts as the end of the script, wherever it falls.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace modem {

inline constexpr std::string_view kLoginTitle = " LOGIN";
inline constexpr std::string_view kLoginStatus = "Press ESC to abort auto-login.";

// A decoded text: at most kScriptTextBytes bytes, always closed by a zero byte.
// Bytes of a longer text in the script are dropped.
inline constexpr std::size_t kScriptTextBytes = 40;
using ScriptText = std::array<std::uint8_t, kScriptTextBytes + 1>;
// The longest line the user can type at a K prompt.
inline constexpr std::size_t kLoginLineChars = 39;

// What the script runs against: the port, the terminal, the keyboard, the
// clock and the message line of on-line mode.
class LoginIo {
 public:
  virtual ~LoginIo() = default;
  // One byte to the remote.
  virtual void transmit(std::uint8_t byte) = 0;
  // The next received byte, or -1 when none is waiting. Never waits.
  virtual std::int16_t receive() = 0;
  // A byte on the terminal, as if received.
  virtual void show(std::uint8_t byte) = 0;
  virtual bool key_waiting() = 0;
  // The next key word, waiting for one.
  virtual std::uint16_t read_key() = 0;
  virtual void wait_seconds(std::int16_t n) = 0;
  // Whole seconds since midnight.
  virtual std::int32_t clock_seconds() = 0;
  virtual void beep() = 0;
  // Whether the message line is drawn (the window, or the full screen with menus).
  virtual bool message_line_shown() = 0;
  // The message line cleared, then given the text (empty: only cleared).
  virtual void set_message(std::string_view text) = 0;
  // The title cleared, then given the text (empty: only cleared).
  virtual void set_title(std::string_view text) = 0;
};

void run_login_script(LoginIo& io, std::span<const std::uint8_t> script);

// Positions are indexes into the script; parsing never goes past its end.
// A text starts with a double quote at `position`; otherwise `out` is empty
// and `position` comes back unchanged.
std::size_t parse_text(std::span<const std::uint8_t> script, std::size_t position, ScriptText& out);
// Decimal digits, none giving 0, kept in 16 bits.
std::size_t parse_number(std::span<const std::uint8_t> script, std::size_t position,
                         std::uint16_t& out);

// 1, or 0 when the user pressed Esc.
int script_pause(LoginIo& io, std::uint16_t n);
// 1 when the text came, 0 on time-out (n seconds, 0 for none) or Esc.
int wait_for_text(LoginIo& io, const ScriptText& text, std::uint16_t n);
// 1 when a line was typed and transmitted, 0 when the user pressed Esc.
int prompt_and_send(LoginIo& io, const ScriptText& prompt);

}  // namespace modem
