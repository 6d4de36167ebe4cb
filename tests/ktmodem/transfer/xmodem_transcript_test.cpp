// XMODEM conversations with the remote, as transcript files (transcripts/):
// KTMODEM on line at 9600 baud, the transfer started with F2 or F3, and the
// test playing the remote byte for byte.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/ktmodem/transfer/transfer_desk.h"
#include "tests/support/transcript.h"

namespace {

using namespace transfertest;

// A remote that says only what the transcript gives it.
class ScriptedRemote : public PeerLine {
 protected:
  void byte_from_pc(std::uint8_t, Nanos) override {}
};

struct TranscriptCase {
  const char* file;
  const char* key;            // F2 sends, F3 receives
  const char* name_on_drive;  // the file sent or received
  std::string bytes;          // its bytes
};

class XmodemSubject : public transcript::Subject {
 public:
  explicit XmodemSubject(const TranscriptCase& c) : t(remote) {
    if (std::string_view(c.key) == "F2") t.k.d.write_file(c.name_on_drive, c.bytes);
    taken_ = remote.from_pc.size();  // the XON on line, before the transfer
    t.command(c.key, std::string(c.name_on_drive) + "=x");
    t.k.key(c.key);
    step = 5 * kMillisecond;
  }
  void send(std::string_view bytes) override {
    remote.reply(t.k.machine().now() + kTurnaround, bytes);
  }
  std::string take_received() override {
    std::string out;
    for (; taken_ < remote.from_pc.size(); ++taken_)
      out.push_back(static_cast<char>(remote.from_pc[taken_].byte));
    return out;
  }
  void advance(Nanos time) override { t.run(time); }
  std::pair<int, int> cursor() const override { return t.k.d.cursor(); }
  std::string row(int r) const override { return t.k.d.row(r); }

  ScriptedRemote remote;
  TransferDesk t;

 private:
  std::size_t taken_ = 0;
};

std::filesystem::path file(const TranscriptCase& c) {
  return std::filesystem::path(__FILE__).parent_path() / "transcripts" / c.file;
}

class XmodemTranscript : public ::testing::TestWithParam<TranscriptCase> {};

TEST_P(XmodemTranscript, HoldsAndTheFileIsWhole) {
  const TranscriptCase& c = GetParam();
  XmodemSubject pc(c);
  transcript::run(file(c), pc);
  EXPECT_EQ(pc.t.status(), "Transfer complete.  Press any key.");
  EXPECT_EQ(pc.t.k.d.read_file(c.name_on_drive), c.bytes);
}

TEST_P(XmodemTranscript, FailsWithAnyExpectedByteChanged) {
  const auto copies =
      transcript::with_one_expected_byte_changed(transcript::read(file(GetParam())));
  EXPECT_FALSE(copies.empty());
  for (const std::string& copy : copies) {
    XmodemSubject pc(GetParam());
    pc.patience = 5 * kSecond;
    EXPECT_NONFATAL_FAILURE(transcript::run_text(copy, "copy", pc), "copy:");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, XmodemTranscript,
    ::testing::Values(TranscriptCase{"xmodem_receive.txt", "F3", "GOT.BIN",
                                     std::string(128, 'A') + std::string(128, 'B')},
                      TranscriptCase{"xmodem_receive_bad_block.txt", "F3", "GOT.BIN",
                                     std::string(128, 'A') + std::string(128, 'B')},
                      TranscriptCase{"xmodem_send.txt", "F2", "SENT.TXT", "0123456789abcdefghij"}),
    [](const auto& p) {
      std::string name = p.param.file;
      return name.substr(0, name.find('.'));
    });

}  // namespace
