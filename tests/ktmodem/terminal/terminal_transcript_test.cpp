// The VT52 and VT100 terminals' conversations with a remote, as transcript
// files (transcripts/): the remote's bytes in, the answers and screen out.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/ktmodem/terminal/grid_screen.h"
#include "tests/support/transcript.h"

namespace {

using modem::kTerminalVt100;
using modem::kTerminalVt52;

// Lets the transcript runner drive a GridTerminal: the remote's bytes go in through send, and
// answers, cursor and rows are read back from the grid. The terminal stays public so that a test
// can check the screen's counters after the run.
class TerminalSubject : public transcript::Subject {
 public:
  explicit TerminalSubject(std::uint16_t kind) : t(kind) {}
  void send(std::string_view bytes) override { t.feed(bytes); }
  // The exchange empties the buffer, so each call returns only the answers given since the last
  // one.
  std::string take_received() override { return std::exchange(t.screen.sent, {}); }
  void advance(pc::Nanos) override {}
  std::pair<int, int> cursor() const override { return {t.row(), t.col()}; }
  std::string row(int r) const override { return t.screen.row_trimmed(r); }

  modem_test::GridTerminal t;
};

struct TranscriptCase {
  const char* file;
  std::uint16_t terminal;
};

std::filesystem::path file(const TranscriptCase& c) {
  return std::filesystem::path(__FILE__).parent_path() / "transcripts" / c.file;
}

class TerminalTranscript : public ::testing::TestWithParam<TranscriptCase> {};

TEST_P(TerminalTranscript, Holds) {
  TerminalSubject terminal(GetParam().terminal);
  transcript::run(file(GetParam()), terminal);
  EXPECT_EQ(terminal.t.screen.outside, 0);
  EXPECT_EQ(terminal.t.screen.misuse, 0);
}

TEST_P(TerminalTranscript, FailsWithAnyExpectedByteChanged) {
  const auto copies =
      transcript::with_one_expected_byte_changed(transcript::read(file(GetParam())));
  // Without a single copy the loop below would pass having checked nothing.
  EXPECT_FALSE(copies.empty());
  for (const std::string& copy : copies) {
    // Each copy starts on a fresh terminal, as the previous run left its cursor, modes and screen
    // changed.
    TerminalSubject terminal(GetParam().terminal);
    // The macro wants exactly one failure, with "copy:" in its text, so a run that reports several
    // mismatches fails here as well.
    EXPECT_NONFATAL_FAILURE(transcript::run_text(copy, "copy", terminal), "copy:");
  }
}

INSTANTIATE_TEST_SUITE_P(Files, TerminalTranscript,
                         ::testing::Values(TranscriptCase{"vt100_answers.txt", kTerminalVt100},
                                           TranscriptCase{"vt100_session.txt", kTerminalVt100},
                                           TranscriptCase{"vt52_answers.txt", kTerminalVt52}),
                         [](const auto& p) {
                           // A dot is not allowed in a test name, so vt100_answers.txt becomes
                           // vt100_answers.
                           std::string name = p.param.file;
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
