// The file phone book: reading the file, the far end each kind of entry gets,
// the descriptors of the calls in progress, and the modem's answer when an
// entry cannot be reached.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "backend_test_support.h"
#include "host/serial/file_phone_book.h"
#include "pc/line/hayes_modem.h"

namespace host {
namespace {

using backend_test::host_now;
using backend_test::wait_for;
using ::testing::HasSubstr;

struct FilePhoneBookTest : ::testing::Test {
  backend_test::TempFolder folder;

  std::filesystem::path write(const std::string& name, const std::string& text) {
    std::filesystem::path path = folder.path() / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  FilePhoneBook book(const std::string& text) {
    return FilePhoneBook(PhoneBookFile::parse(text), folder.path());
  }
};

TEST_F(FilePhoneBookTest, LoadingReportsAMissingFileAndEveryBadLine) {
  std::string error;
  EXPECT_FALSE(FilePhoneBook::load(folder.path() / "none.txt", folder.path(), &error));
  EXPECT_THAT(error, HasSubstr("cannot read the phone book"));
  EXPECT_THAT(error, HasSubstr("none.txt"));

  std::filesystem::path bad = write("bad.txt", "1 loopback\n2 modem\n3 tcp:host\n");
  EXPECT_FALSE(FilePhoneBook::load(bad, folder.path(), &error));
  EXPECT_THAT(error, HasSubstr("line 2: unknown target"));
  EXPECT_THAT(error, HasSubstr("line 3: tcp: needs HOST:PORT"));

  std::unique_ptr<FilePhoneBook> good =
      FilePhoneBook::load(write("good.txt", "1 loopback\n"), folder.path(), &error);
  ASSERT_TRUE(good);
  EXPECT_EQ(good->book().entries().size(), 1u);
}

// Files that are not what a phone book should be: each refused at once with
// one line of reason, never read without end, never blocking.
TEST_F(FilePhoneBookTest, OnlyARegularFileOfASaneSizeIsRead) {
  std::filesystem::path fifo = folder.path() / "fifo.txt";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directory(folder.path() / "dir.txt");
  std::filesystem::path big = write("big.txt", "");
  std::filesystem::resize_file(big, 3 * 1024 * 1024);
  struct Case {
    std::filesystem::path file;
    const char* reason;
  } cases[] = {
      {"/dev/zero", "is not a regular file"}, {"/dev/urandom", "is not a regular file"},
      {fifo, "is not a regular file"},        {folder.path() / "dir.txt", "is not a regular file"},
      {big, "is larger than 1048576 bytes"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(FilePhoneBook::load(c.file, folder.path(), &error)) << c.file;
    EXPECT_THAT(error, HasSubstr(c.reason)) << c.file;
    EXPECT_EQ(error.find('\n'), std::string::npos) << c.file;
  }
}

TEST_F(FilePhoneBookTest, BadLinesAreShownEscapedAndAtMostTwentyOfThem) {
  std::string text;
  for (int i = 0; i < 50; ++i) text += "5" + std::to_string(i) + " \x1b[2Jbogus\x07\n";
  std::string error;
  EXPECT_FALSE(FilePhoneBook::load(write("binary.txt", text), folder.path(), &error));
  for (char c : error)
    EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << static_cast<int>(c);
  EXPECT_THAT(error, HasSubstr("<1B>[2Jbogus<07>"));
  EXPECT_THAT(error, HasSubstr("line 20:"));
  EXPECT_THAT(error, ::testing::Not(HasSubstr("line 21:")));
  EXPECT_THAT(error, HasSubstr("and 30 more"));
}

TEST_F(FilePhoneBookTest, EachEntryIsAnsweredByItsKindOfFarEnd) {
  FilePhoneBook phone_book = book(
      "555-1234  loopback\n"
      "2         pipe:pwd; cat\n");
  EXPECT_FALSE(phone_book.dial("999"));
  EXPECT_THAT(phone_book.last_failure(), HasSubstr("no entry"));

  std::unique_ptr<pc::FarEnd> loop = phone_book.dial("5551234");
  ASSERT_TRUE(loop);
  std::uint8_t b = 'L';
  loop->send({&b, 1});
  b = 0;
  EXPECT_EQ(loop->receive({&b, 1}), 1u);
  EXPECT_EQ(b, 'L');
  EXPECT_TRUE(phone_book.wait_fds().empty());  // nothing to wait on for a loopback

  // The program runs in the working folder; its output and its end are waited
  // on while the call lasts.
  std::unique_ptr<pc::FarEnd> program = phone_book.dial("2");
  ASSERT_TRUE(program);
  EXPECT_EQ(phone_book.wait_fds().size(), 2u);
  std::string got;
  ASSERT_TRUE(wait_for(
      [&] {
        program->poll(host_now());
        std::uint8_t buffer[256];
        while (std::size_t n = program->receive(buffer))
          got.append(reinterpret_cast<char*>(buffer), n);
        return got == folder.path().string() + "\n";
      },
      phone_book.wait_fds()))
      << got;
  program->hang_up();
  program.reset();
  EXPECT_TRUE(phone_book.wait_fds().empty());
}

TEST_F(FilePhoneBookTest, AProgramThatCannotStartIsNoAnswer) {
  FilePhoneBook phone_book(PhoneBookFile::parse("7 exec:/bin/sh -i\n"), folder.path() / "gone");
  EXPECT_FALSE(phone_book.dial("7"));
  EXPECT_THAT(phone_book.last_failure(), HasSubstr("cannot enter the working folder"));
}

// With nobody answering, the modem waits S7 seconds for the carrier and says
// NO CARRIER, as for a number that does not answer.
TEST_F(FilePhoneBookTest, TheModemSaysNoCarrierAfterS7WhenTheEntryCannotBeReached) {
  FilePhoneBook phone_book(PhoneBookFile::parse("7 exec:/bin/sh -i\n"), folder.path() / "gone");
  pc::HayesModem modem(phone_book);
  pc::LineFormat format;
  format.baud = 1200;
  pc::Nanos t = 0;
  modem.set_format(format, t);
  modem.set_dtr(true, t);
  for (char c : std::string("ATS7=5DT7\r")) {
    t += format.char_time();
    modem.transmit(static_cast<std::uint8_t>(c), t);
  }
  const pc::Nanos dialed = t;
  std::string answer;
  pc::Nanos answered = pc::kNever;
  while (t < dialed + 10 * pc::kSecond) {
    pc::Nanos next = modem.next_event(t);
    t = std::max(t, std::min(next, dialed + 10 * pc::kSecond));
    modem.poll(t);
    while (std::optional<std::uint8_t> byte = modem.receive(t)) answer += static_cast<char>(*byte);
    if (answer.find("NO CARRIER") != std::string::npos && answered == pc::kNever) answered = t;
    if (next == pc::kNever) break;
  }
  EXPECT_THAT(answer, HasSubstr("NO CARRIER"));
  // The digit's touch tone and its silence, then S7.
  EXPECT_EQ(answered, dialed + 140 * pc::kMillisecond + 5 * pc::kSecond);
}

}  // namespace
}  // namespace host
