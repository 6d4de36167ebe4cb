// Voice calls from the phone book: `call:` entries run their command when the
// modem has dialed, with the number and the dial string, and never give a
// carrier; "*" reaches every number not listed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "backend_test_support.h"
#include "host/serial/file_phone_book.h"
#include "pc/line/hayes_modem.h"

namespace host {
namespace {

using ::testing::HasSubstr;

// Checks how phone book text becomes entries, then runs `call:` entries through a real modem
// object and a real shell command. A test parses a book, wraps it in a FilePhoneBook with a
// working folder, and types AT commands through VoiceLine. Two clocks are at work: the modem moves
// only when the test advances `t`, while the commands run as host processes. So a test must wait
// for the commands before it reads the files they write.
TEST(VoiceCallBook, TheEntryForEveryNumber) {
  PhoneBookFile book = PhoneBookFile::parse(
      "555-0100  loopback\n"
      "*         call:echo \"$NUMBER\" >> CALLS.LOG\n"
      "*70 1     loopback\n");
  ASSERT_TRUE(book.ok()) << book.errors().front().text();
  struct Lookup {
    std::string_view dialed;
    int line;  // 0: not found
  };
  for (const Lookup& l : {Lookup{"5550100", 1}, Lookup{"5559999", 2}, Lookup{"9,,1234", 2},
                          Lookup{"*701", 3}, Lookup{"*", 2}, Lookup{"", 0}, Lookup{"-()", 0}}) {
    const PhoneBookEntry* entry = book.find(l.dialed);
    EXPECT_EQ(entry ? entry->line : 0, l.line) << l.dialed;
  }
  EXPECT_EQ(book.entries()[1].target.kind, TargetKind::call);
  EXPECT_EQ(book.entries()[1].target.command, "echo \"$NUMBER\" >> CALLS.LOG");

  PhoneBookFile twice = PhoneBookFile::parse("* call:a\n(*) call:b\ncall: x\n5 call:\n");
  ASSERT_EQ(twice.errors().size(), 3u);
  EXPECT_EQ(twice.errors()[0].text(), "line 2: number \"(*)\" is already on line 1");
  EXPECT_EQ(twice.errors()[2].text(), "line 4: call: needs a command");
}

// Drives the modem as a UART at 300 baud would, in virtual time; the phone
// book's commands run in host time beside it.
struct VoiceLine {
  explicit VoiceLine(pc::PhoneBook& book) : modem(book) {
    format.baud = 300;
    modem.set_format(format, t);
    modem.set_dtr(true, t);
  }
  void type(std::string_view text) {
    for (char c : text) {
      // The clock moves before each byte, so bytes arrive one character time apart and `t` is left
      // at the arrival of the last one.
      t += format.char_time();
      modem.transmit(static_cast<std::uint8_t>(c), t);
    }
  }
  // Runs for `duration`; returns what the modem answered meanwhile.
  std::string run_for(pc::Nanos duration) {
    const pc::Nanos end = t + duration;
    std::string answer;
    while (t < end) {
      modem.poll(t);
      while (std::optional<std::uint8_t> byte = modem.receive(t))
        answer += static_cast<char>(*byte);
      if (modem.carrier()) carrier_seen = true;
      // An event due right now would leave the clock standing, so the loop then steps one
      // character time. Otherwise it jumps straight to the next event, but not past `end`, which
      // makes minutes of ringing cheap to run.
      pc::Nanos next = modem.next_event(t);
      t = next == t ? t + format.char_time() : std::min(next, end);
    }
    return answer;
  }

  pc::HayesModem modem;
  pc::LineFormat format;
  pc::Nanos t = 0;
  bool carrier_seen = false;
};

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(VoiceCallBook, TheCommandRunsWhenDialedAndTheModemRingsWithoutACarrier) {
  backend_test::TempFolder folder;
  FilePhoneBook book(
      PhoneBookFile::parse("* call:printf '%s|%s|%s\\n' \"$NUMBER\" \"$DIAL_STRING\" \"$(pwd)\" >> "
                           "CALLS.LOG\n"),
      folder.path());
  VoiceLine line(book);
  line.type("AT E0 S8=1 S7=255\r");
  // The command that turns echo off is itself still echoed, since E0 acts only once the line is
  // carried out.
  EXPECT_EQ(line.run_for(pc::kSecond), "AT E0 S8=1 S7=255\r\r\nOK\r\n");
  // Long distance as KTVOICE dials it: three commands.
  line.type("AT DT9,1010;\r");
  line.run_for(3 * pc::kSecond);
  EXPECT_EQ(book.call_commands().running(), 0u) << "nothing runs before the call is placed";
  line.type("AT DT555-1234;\r");
  line.run_for(3 * pc::kSecond);
  line.type("AT DT4711\r");
  // S7=255 lets the modem wait 255 seconds for a carrier, so after 250 it must still be silent.
  EXPECT_EQ(line.run_for(250 * pc::kSecond), "");
  // Virtual time says nothing about the shell's progress; without this wait the log could be read
  // before it is written.
  book.call_commands().wait_all();
  // The number joins the digits of all three commands (9 1010, 5551234, 4711), while the dial
  // string keeps the T, commas, hyphens and semicolons. The last part shows that the command runs
  // in the book's folder.
  EXPECT_EQ(read_file(folder.path() / "CALLS.LOG"),
            "9101055512344711|T9,1010;T555-1234;T4711|" + folder.path().string() + "\n");
  EXPECT_TRUE(line.modem.off_hook()) << "still ringing";
  EXPECT_THAT(line.run_for(10 * pc::kSecond), HasSubstr("NO CARRIER")) << "S7 runs out";
  EXPECT_FALSE(line.carrier_seen);
}

TEST(VoiceCallBook, TheCommandGoesOnAfterTheModemLetsGo) {
  backend_test::TempFolder folder;
  FilePhoneBook book(
      PhoneBookFile::parse("5550100 call:read x < FIFO; echo \"$NUMBER done\" > AFTER\n"),
      folder.path());
  // Opening a FIFO for reading blocks until a writer opens it, which keeps the command running for
  // as long as the test needs. It must exist before the number is dialed.
  ASSERT_EQ(mkfifo((folder.path() / "FIFO").c_str(), 0600), 0);
  VoiceLine line(book);
  line.type("AT E0 S7=255\r");
  line.run_for(pc::kSecond);
  line.type("AT DT5550100\r");
  line.run_for(10 * pc::kSecond);
  ASSERT_EQ(book.call_commands().running(), 1u);
  // T on the talking screen: a lone carriage return, and DTR drops later.
  line.type("\r");
  EXPECT_EQ(line.run_for(pc::kSecond), "\r\nNO CARRIER\r\n");
  line.modem.set_dtr(false, line.t);
  EXPECT_EQ(book.call_commands().running(), 1u) << "the call goes on in the handset";
  // Opening the write end releases the waiting `read`, and the temporary stream closes at the end
  // of the statement, so the command can finish.
  std::ofstream(folder.path() / "FIFO") << "hang up\n";
  book.call_commands().wait_all();
  EXPECT_EQ(read_file(folder.path() / "AFTER"), "5550100 done\n");
}

TEST(VoiceCallBook, ACommandThatCannotStartIsReportedAndStillNoCarrier) {
  backend_test::TempFolder folder;
  // The folder "gone" is not created, so the command fails before it runs.
  FilePhoneBook book(PhoneBookFile::parse("* call:true\n"), folder.path() / "gone");
  VoiceLine line(book);
  line.type("AT E0 S7=5 DT12\r");
  // The caller sees the same result as for an unanswered call: S7=5 runs out well inside these ten
  // seconds.
  EXPECT_THAT(line.run_for(10 * pc::kSecond), HasSubstr("NO CARRIER"));
  EXPECT_THAT(book.last_failure(), HasSubstr("cannot enter the working folder"));
  EXPECT_EQ(book.call_commands().running(), 0u);
  EXPECT_FALSE(line.carrier_seen);
}

}  // namespace
}  // namespace host
