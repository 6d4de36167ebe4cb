/*
 * Interprets received bytes one at a time as VT100 text and control sequences. The place reached
 * is kept between calls in `parser_state` of the shared terminal record. Plain bytes go to
 * `vt_output`, while the byte after ESC picks a command from one table. ESC [ instead starts
 * collecting numbers into the record, until a final byte picks a command from a second table and
 * hands it a copy of them. A byte with no entry in its table ends the sequence without effect.
 */
#include "ktmodem/terminal/vt100.h"

#include <array>
#include <string>

#include "ktmodem/terminal/terminal_cursor.h"

namespace modem {

namespace {

constexpr std::uint8_t kEsc = 0x1B;
// Sent for both ESC Z and ESC [ c.
constexpr std::array<std::uint8_t, 7> kIdentity = {kEsc, '[', '?', '1', ';', '2', 'c'};

// A control sequence as collected, taken before its command runs (an answer
// sent in test mode comes back through the interpreter and collects anew).
struct Sequence {
  std::array<std::uint16_t, kCsiParamCount> params;
  // `collected` limits this to 0-9, so `params[index]` is always inside the array.
  std::uint16_t index;
  std::uint16_t marker;

  std::uint16_t p0() const { return params[0]; }
  std::uint16_t p1() const { return params[1]; }
  // A missing number and an explicit 0 look the same here, and both count as 1: ESC [ A and ESC [
  // 0 A each move up one row.
  unsigned p0_or_1() const { return params[0] == 0 ? 1u : params[0]; }
};

using EscapeCommand = void (*)(const Terminal&);
using FinalCommand = void (*)(const Terminal&, const Sequence&);

struct EscapeEntry {
  std::uint8_t byte;
  EscapeCommand run;
};

struct FinalEntry {
  std::uint8_t byte;
  FinalCommand run;
};

void start_sequence(const Terminal& t) {
  TerminalState& s = t.state;
  s.parser_state = vt100_state::control_sequence;
  // `collect` appends digits to what is already stored, so a leftover 5 followed by the digit 3
  // would read as 53.
  for (pc::le16& p : s.csi_params) p = 0;
  s.csi_index = 0;
  s.csi_private = 0;
}

// The record counts rows and columns from 0 and the answer from 1: row 4, column 9 is sent as ESC
// [ 5 ; 10 R. R is not among the final commands, so an answer echoed in test mode ends without
// effect.
void report_cursor(const Terminal& t) {
  std::string answer = "\x1b[" + std::to_string(term_row(t.state) + 1) + ";" +
                       std::to_string(term_col(t.state) + 1) + "R";
  transmit_bytes(t, {reinterpret_cast<const std::uint8_t*>(answer.data()), answer.size()});
}

// Each parameter from the first to the one being collected.
void set_modes(const Terminal& t, const Sequence& q, bool on) {
  // The index is that of the last parameter, so it is included: ESC [ > 1 ; 5 h sets modes 1 and
  // 5. With no number given, mode 0 is passed once.
  for (unsigned i = 0; i <= q.index && i < kCsiParamCount; ++i) set_mode(t, q.params[i], on);
}

void set_or_reset(const Terminal& t, const Sequence& q, bool on) {
  TerminalState& s = t.state;
  const pc::u8 flag = on ? 1 : 0;
  // The marker chooses which set of mode numbers applies. Only the '>' form goes through the whole
  // list; the other two look at the first number alone, so ESC [ 4 ; 20 h turns on insert mode and
  // leaves `auto_cr` as it was.
  if (q.marker == '>') {
    set_modes(t, q, on);
  } else if (q.marker == '?') {
    if (q.p0() == 7) s.wrap_at_eol = flag;
    // `collect` has already set `parser_state` to 0, which means normal to the VT52 interpreter
    // too, so no half-read sequence is carried over.
    if (q.p0() == 2 && !on) t.current_terminal = kTerminalVt52;
  } else {
    if (q.p0() == 4) s.insert_mode = flag;
    if (q.p0() == 20) s.auto_cr = flag;
    if (q.p0() == 2) s.keys_locked = flag;
  }
}

void transmit_by(const Terminal& t, std::uint16_t what) {
  // A missing number is 0, so ESC [ p alone sends the page.
  switch (what) {
    case 0:
      transmit_page(t);
      break;
    case 1:
      transmit_line(t);
      break;
    case 2:
      transmit_character(t);
      break;
    case 3:
      transmit_line25(t);
      break;
    default:
      break;
  }
}

// After ESC; bytes not listed do nothing.
constexpr EscapeEntry kEscapeCommands[] = {
    {'[', [](const Terminal& t) { start_sequence(t); }},
    {'(', [](const Terminal& t) { t.state.parser_state = vt100_state::character_set; }},
    {')', [](const Terminal& t) { t.state.parser_state = vt100_state::character_set; }},
    {'#',
     [](const Terminal& t) {
       // The parser stays in the escape state, so the byte after # is looked up in this same
       // table; the flag is what tells ESC # 7 from ESC 7.
       t.state.hash_seen = 1;
       t.state.parser_state = vt100_state::escape;
     }},
    {'7',
     [](const Terminal& t) {
       // A plain ESC 7 ends here and does nothing.
       if (!t.state.hash_seen) return;
       t.state.hash_seen = 0;
       print_screen(t);
     }},
    {'=', [](const Terminal& t) { t.state.alternate_keypad = 1; }},
    {'>', [](const Terminal& t) { t.state.alternate_keypad = 0; }},
    {'c', [](const Terminal& t) { reset_modes(t); }},
    {'Z', [](const Terminal& t) { transmit_bytes(t, kIdentity); }},
    {'H', [](const Terminal& t) { set_tab(t); }},
    {'M', [](const Terminal& t) { reverse_index(t); }},
    {'D', [](const Terminal& t) { index(t); }},
    {kEsc, [](const Terminal& t) { t.state.parser_state = vt100_state::escape; }},
};

void cursor_position(const Terminal& t, const Sequence& q) {
  // Remote positions count from 1, with 0 or a missing number taken as 1: ESC [ 5 ; 10 H goes to
  // row 4, column 9, and ESC [ H to 0, 0.
  vt_place(t, q.p0() == 0 ? 0 : q.p0() - 1, q.p1() == 0 ? 0 : q.p1() - 1);
}

// Final bytes of a control sequence; others just end it.
constexpr FinalEntry kFinalCommands[] = {
    {'H', cursor_position},
    {'f', cursor_position},
    {'A', [](const Terminal& t, const Sequence& q) { cursor_up(t, q.p0_or_1()); }},
    {'B', [](const Terminal& t, const Sequence& q) { cursor_down(t, q.p0_or_1()); }},
    {'C', [](const Terminal& t, const Sequence& q) { cursor_right(t, q.p0_or_1()); }},
    {'D', [](const Terminal& t, const Sequence& q) { cursor_left(t, q.p0_or_1()); }},
    {'s', [](const Terminal& t, const Sequence&) { save_cursor(t); }},
    {'u', [](const Terminal& t, const Sequence&) { restore_cursor(t, false); }},
    {'J', [](const Terminal& t, const Sequence& q) { erase_in_display(t, q.p0()); }},
    {'K', [](const Terminal& t, const Sequence& q) { erase_in_line(t, q.p0()); }},
    {'L', [](const Terminal& t, const Sequence& q) { insert_lines(t, q.p0_or_1()); }},
    {'M', [](const Terminal& t, const Sequence& q) { delete_lines(t, q.p0_or_1()); }},
    {'P', [](const Terminal& t, const Sequence& q) { delete_characters(t, q.p0_or_1()); }},
    {'@', [](const Terminal& t, const Sequence& q) { insert_characters(t, q.p0_or_1()); }},
    {'Z', [](const Terminal& t, const Sequence& q) { back_tab(t, q.p0_or_1()); }},
    {'g',
     [](const Terminal& t, const Sequence& q) {
       // ESC [ g without a number counts as 0; numbers other than 0 and 3 do nothing.
       if (q.p0() == 0) clear_tab(t);
       if (q.p0() == 3) clear_all_tabs(t);
     }},
    {'h', [](const Terminal& t, const Sequence& q) { set_or_reset(t, q, true); }},
    {'l', [](const Terminal& t, const Sequence& q) { set_or_reset(t, q, false); }},
    {'m',
     [](const Terminal& t, const Sequence& q) { t.state.reverse_video = q.p0() == 7 ? 1 : 0; }},
    {'c',
     [](const Terminal& t, const Sequence& q) {
       // The last number decides. In test mode the identity answer itself comes back as ESC [ ? 1
       // ; 2 c; its last number is 2, so it is not answered again and no endless exchange starts.
       if (q.params[q.index] == 0) transmit_bytes(t, kIdentity);
     }},
    {'n', [](const Terminal& t, const Sequence&) { report_cursor(t); }},
    {'p', [](const Terminal& t, const Sequence& q) { transmit_by(t, q.p0()); }},
    {'w', [](const Terminal& t, const Sequence& q) { set_speed(t, vt100_speed_code(q.p0())); }},
    {'z', [](const Terminal& t, const Sequence&) { reset_modes(t); }},
};

// One slot for each byte value means any received byte is a valid index. Unlisted bytes stay null,
// so the caller must test the slot before calling. If a byte were listed twice, the later entry
// would win.
constexpr std::array<EscapeCommand, 256> kEscapeByByte = [] {
  std::array<EscapeCommand, 256> table{};
  for (const EscapeEntry& e : kEscapeCommands) table[e.byte] = e.run;
  return table;
}();

constexpr std::array<FinalCommand, 256> kFinalByByte = [] {
  std::array<FinalCommand, 256> table{};
  for (const FinalEntry& e : kFinalCommands) table[e.byte] = e.run;
  return table;
}();

Sequence collected(const TerminalState& s) {
  Sequence q{};
  for (std::size_t i = 0; i < kCsiParamCount; ++i) q.params[i] = s.csi_params[i];
  q.index = std::min<std::uint16_t>(s.csi_index, kCsiParamCount - 1);
  q.marker = s.csi_private;
  return q;
}

void collect(const Terminal& t, std::uint8_t c) {
  TerminalState& s = t.state;
  const std::size_t i = std::min<std::size_t>(s.csi_index, kCsiParamCount - 1);
  if (c >= '0' && c <= '9') {
    // Digits build the number from the left: '1' then '2' gives 1 * 10 + 2 = 12. The result is cut
    // to 16 bits, so 65536 becomes 0.
    s.csi_params[i] = static_cast<std::uint16_t>(s.csi_params[i] * 10u + (c - '0'));
  } else if (c == ';') {
    // The index stops at 9; further separators are ignored and later digits go on extending the
    // tenth number.
    if (s.csi_index < kCsiParamCount - 1) s.csi_index = static_cast<std::uint16_t>(s.csi_index + 1);
  } else if (c == '?' || c == '>') {
    // The marker is accepted anywhere in the sequence, and the last one seen counts.
    s.csi_private = c;
  } else {
    const Sequence q = collected(s);
    s.parser_state = vt100_state::normal;
    if (FinalCommand run = kFinalByByte[c]) run(t, q);
  }
}

}  // namespace

// Each state returns to normal before its command runs: an answer sent in test
// mode comes straight back through here and must find the interpreter ready.
void vt100_display(const Terminal& t, std::uint8_t c) {
  TerminalState& s = t.state;
  switch (s.parser_state) {
    case vt100_state::escape:
      s.parser_state = vt100_state::normal;
      // ESC # counts only for the byte straight after it: a mark left by
      // ESC # 8 would make a later ESC 7 (save cursor elsewhere) print.
      if (c != '#' && c != '7' && c != kEsc) s.hash_seen = 0;
      if (EscapeCommand run = kEscapeByByte[c]) run(t);
      break;
    case vt100_state::control_sequence:
      collect(t, c);
      break;
    case vt100_state::character_set:
      // The byte naming the character set is swallowed, so the B of ESC ( B is not displayed.
      s.parser_state = vt100_state::normal;
      break;
    default:
      if (c == kEsc) {
        s.parser_state = vt100_state::escape;
      } else {
        // The default case also receives state values this interpreter does not define; storing
        // normal clears them.
        s.parser_state = vt100_state::normal;
        vt_output(t, c);
      }
      break;
  }
}

}  // namespace modem
