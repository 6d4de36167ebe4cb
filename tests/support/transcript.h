#pragma once
// Byte conversations as text files, driven in virtual time:
//
//   # a comment
//   > "AT S7?\r"             bytes the test sends to the subject
//   < "\r\n030\r\n" "x"*3    bytes the subject must send next ("" for none yet)
//   @ +2s                    time passes (s or ms)
//   ? cursor 4,0             the subject's cursor: row, column
//   ? row 3 "text"           a screen row, trailing blanks dropped
//
// A string is one or more quoted parts, each with an optional repeat count
// (*N), and takes \r \n \t \b \e \\ \" and \xHH. A `<` line waits until as many
// bytes have come as it expects (at most `Subject::patience` of virtual time);
// a byte more than the file expects, by its end and `Subject::settle` after,
// is a failure too.
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pc/clock.h"

namespace transcript {

class Subject {
 public:
  virtual ~Subject() = default;
  virtual void send(std::string_view bytes) = 0;
  // Everything the subject sent since the last call.
  virtual std::string take_received() = 0;
  virtual void advance(pc::Nanos time) = 0;
  virtual std::pair<int, int> cursor() const = 0;
  virtual std::string row(int r) const = 0;

  pc::Nanos step = 10 * pc::kMillisecond;
  pc::Nanos patience = 30 * pc::kSecond;
  pc::Nanos settle = pc::kSecond;
};

// Runs the file's lines against the subject; the first mismatch is a test
// failure naming the file's line, and ends the run.
void run(const std::filesystem::path& file, Subject& subject);
// The same for a text held in the test (its name stands for the file's).
void run_text(std::string_view text, std::string_view name, Subject& subject);

// The file's text.
std::string read(const std::filesystem::path& file);
// The text once for each `<` line, with that line's first expected byte
// changed: a transcript whose every copy fails checks what it says it checks.
std::vector<std::string> with_one_expected_byte_changed(std::string_view text);

}  // namespace transcript
