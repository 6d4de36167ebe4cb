#pragma once
// What sits in front of libvterm's vterm_input_write: a program's output with
// what libvterm 0.1.4 cannot take capped or dropped, the way a terminal
// ignores what it does not understand, so that no output crashes or hangs it.
//
// libvterm 0.1.4 has no bound on a control sequence's parameters (the 17th
// and later are written over the parser's own pointers), keeps a parameter's
// value in a long that overflows, gives a C1 control sent as UTF-8 a width of
// -1 (the cursor then walks off the left edge and tab stops are written out of
// bounds), overruns its array of decoded characters when a UTF-8 sequence
// left unfinished by one write is broken by the next, sizes arrays on the
// stack by the length of a write, and rescans every combining mark of a glyph
// at each further one. So the guard
//   - keeps the first 16 parameters of a control sequence (as DEC terminals
//     do) and of each value the digits up to kMaxParameter;
//   - hands libvterm only well-formed UTF-8, whole sequences in one write
//     (each malformed one becomes U+FFFD), without C1 controls;
//   - keeps at most kMaxMarks combining marks on one character, asking
//     libvterm itself (a one-line terminal of its own) which code points it
//     joins to the character before them;
//   - drops SOS, PM and APC strings whole, as terminals do (libvterm would
//     show their contents as text);
//   - passes on only the requests for a setting (DECRQSS) that libvterm
//     answers: it formats its refusal of the others with an int read as a
//     string;
//   - cancels REP where the glyph it would repeat has no width (libvterm then
//     loops for ever), as the terminal that owns the guard tells;
//   - writes at most kMaxWrite bytes at a time.
// The guard follows libvterm's parser through every byte so that it knows
// which of these applies; everything else passes unchanged. The same guard
// serves a terminal without UTF-8, where 8-bit C1 controls are recognised:
// their CSI, DCS and OSC become the 7-bit forms (libvterm keeps a stale
// leader behind an 8-bit CSI).
#include <vterm.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pcterm {

class VtInputGuard {
 public:
  static constexpr int kMaxParameters = 16;
  static constexpr long kMaxParameter = 65535;
  static constexpr int kMaxMarks = VTERM_MAX_CHARS_PER_CELL - 1;
  static constexpr std::size_t kMaxWrite = 4096;

  explicit VtInputGuard(bool utf8 = true);
  ~VtInputGuard();
  VtInputGuard(const VtInputGuard&) = delete;
  VtInputGuard& operator=(const VtInputGuard&) = delete;

  // Whether libvterm's last glyph had a width: REP repeats it, and for ever
  // when it had none (a lone combining mark). Without it REP passes.
  using RepeatCheck = bool (*)(const void* user);

  // The program's output, any amount, split anywhere: filtered into vt.
  void write(VTerm* vt, std::string_view bytes, RepeatCheck may_repeat = nullptr,
             const void* user = nullptr);
  // What write hands libvterm for these bytes, appended to out. A sequence
  // that is not finished yet is held until the bytes that finish it.
  void filter(std::string_view bytes, std::string& out);
  // Hands vt an ESC held back, so that bytes written into it now find it as
  // the program's output left it (a resize's own sequences).
  void flush(VTerm* vt);

 private:
  enum class State {
    ground,
    escape,  // after ESC (held back while nothing followed it)
    csi_leader,
    csi_parameters,
    csi_intermediates,
    string,         // OSC or DCS: handed on
    string_escape,  // ESC inside one (held back)
    ignored,        // SOS, PM or APC: dropped
    ignored_escape,
    query,  // DCS: held while it may be a request for a setting (DECRQSS)
    query_escape,
  };

  void byte(std::uint8_t c, std::string& out);
  void escape_byte(std::uint8_t c, std::string& out);
  void csi_byte(std::uint8_t c, std::string& out);
  void query_byte(std::uint8_t c, std::string& out);
  void finish_query(std::string& out, std::string_view terminator);
  void ground_byte(std::uint8_t c, std::string& out);
  void utf8_byte(std::uint8_t c, std::string& out);
  void start_sequence();
  void end_parameter();
  void flush_sequence(std::string& out);
  void code_point(char32_t c, std::string_view encoded, std::string& out);
  void replacement(std::string& out);
  bool joins_previous(char32_t c, std::string_view encoded);

  bool utf8_;
  State state_ = State::ground;
  bool escape_held_ = false;
  // The control sequence's parameters so far.
  int separators_ = 0;
  long value_ = 0;
  int zeros_ = 0;
  bool capped_ = false;  // the parameter's further digits are dropped
  // A UTF-8 sequence begun.
  char sequence_[4] = {};
  int sequence_length_ = 0;
  int sequence_needed_ = 0;
  // Combining marks on the last character.
  int marks_ = 0;
  // libvterm's own answer to which code points join: asked once each.
  VTerm* probe_ = nullptr;
  bool probe_joined_ = false;
  std::vector<std::uint64_t> asked_, joining_;
  std::string query_;
  std::string escape_intermediates_;
  bool plain_ = true;     // a control sequence without leader or intermediates
  bool aligned_ = false;  // DECALN since the last text
  struct Repeat {
    std::size_t offset;
    bool after_alignment;
  };
  std::vector<Repeat> repeats_;  // REP's final bytes in pending_
  std::string pending_;
};

}  // namespace pcterm
