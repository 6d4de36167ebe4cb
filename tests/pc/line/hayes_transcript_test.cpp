// The Hayes modem's conversations, as transcript files (transcripts/).
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "pc/line/hayes_modem.h"
#include "pc/line/loopback_far_end.h"
#include "pc/line/table_phone_book.h"
#include "tests/pc/line/uart_driver.h"
#include "tests/support/transcript.h"

namespace pc {
namespace {

// Lets the transcript runner talk to a modem through the simulated UART, so time in a transcript
// is virtual time. A modem has no screen, so the two screen queries record a failure and return an
// empty value.
class ModemSubject : public transcript::Subject {
 public:
  explicit ModemSubject(std::uint32_t baud) : uart(modem, baud) {
    // The baud is captured by value because the book keeps this function beyond the constructor's
    // parameter.
    book.add("5551234", [baud] { return std::make_unique<LoopbackFarEnd>(baud); });
  }
  void send(std::string_view bytes) override { uart.type(bytes); }
  std::string take_received() override { return uart.take(); }
  void advance(Nanos time) override { uart.run_for(time); }
  std::pair<int, int> cursor() const override {
    ADD_FAILURE() << "a modem has no screen";
    return {};
  }
  std::string row(int) const override {
    ADD_FAILURE() << "a modem has no screen";
    return {};
  }

  // Declaration order matters: the modem is built on the book, and the driver's constructor
  // already calls the modem.
  TablePhoneBook book;
  HayesModem modem{book};
  UartDriver uart;
};

std::filesystem::path file(const char* name) {
  return std::filesystem::path(__FILE__).parent_path() / "transcripts" / name;
}

struct TranscriptCase {
  const char* file;
  std::uint32_t baud;
};

class HayesTranscript : public ::testing::TestWithParam<TranscriptCase> {};

TEST_P(HayesTranscript, Holds) {
  ModemSubject modem(GetParam().baud);
  transcript::run(file(GetParam().file), modem);
}

TEST_P(HayesTranscript, FailsWithAnyExpectedByteChanged) {
  const std::vector<std::string> copies =
      transcript::with_one_expected_byte_changed(transcript::read(file(GetParam().file)));
  // Without this, an empty list would let the loop pass having checked nothing.
  EXPECT_FALSE(copies.empty());
  for (const std::string& copy : copies) {
    ModemSubject modem(GetParam().baud);
    // Passes only if the run reports exactly one nonfatal failure containing "copy:", so the
    // runner must stop at the first mismatch.
    EXPECT_NONFATAL_FAILURE(transcript::run_text(copy, "copy", modem), "copy:");
  }
}

INSTANTIATE_TEST_SUITE_P(Files, HayesTranscript,
                         ::testing::Values(TranscriptCase{"hayes_commands.txt", 300},
                                           TranscriptCase{"hayes_call.txt", 1200}),
                         [](const auto& p) {
                           std::string name = p.param.file;
                           return name.substr(0, name.find('.'));
                         });

// The runner itself: one byte off, a byte too many, a byte that never comes
// and a line it cannot read each fail.
TEST(TranscriptRunner, FailsOnEveryKindOfMismatch) {
  // The modem answers AT with "AT\r\r\nOK\r\n". The first text expects \r as the last byte, the
  // second leaves the \n unexpected, and the third waits for another \r.
  for (const char* text :
       {"> \"AT\\r\"\n< \"AT\\r\\r\\nOK\\r\\r\"\n", "> \"AT\\r\"\n< \"AT\\r\\r\\nOK\\r\"\n",
        "> \"AT\\r\"\n< \"AT\\r\\r\\nOK\\r\\n\\r\"\n", "> \"AT\\r\"\n! \"AT\"\n", "@ +1 minute\n",
        "> \"AT\\r\" x\n"}) {
    SCOPED_TRACE(text);
    ModemSubject modem(300);
    EXPECT_NONFATAL_FAILURE(transcript::run_text(text, "case", modem), "case");
  }
  ModemSubject modem(300);
  transcript::run_text("> \"AT\\r\"  # a comment\n< \"AT\\r\" \"\\r\\nOK\\r\\n\"\n@ +1.5s\n",
                       "good", modem);
}

}  // namespace
}  // namespace pc
