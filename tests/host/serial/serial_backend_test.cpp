// make_serial_backend: the --com1/--com2 specs, what each opens, and its errors.
#include "host/serial/serial_backend.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>

#include "backend_test_support.h"
#include "host/serial/pty_line.h"
#include "host/serial/tty_line.h"
#include "pc/line/hayes_modem.h"
#include "pc/line/serial_test_lines.h"

namespace host {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Feeds spec strings to make_serial_backend and checks what comes back: the line's type, the
// description, label and wait fds, or the error text. The temporary folder stands in for the
// drive, so the default phone book is looked for there, and the tests put their links and files
// there too. Each open goes through the fixture, which clears the error first, so one string can
// serve several opens in a row. A returned back-end owns its line, and the pty tests depend on
// when it is destroyed.
struct SerialBackendTest : ::testing::Test {
  backend_test::TempFolder drive;

  void write(const std::string& name, const std::string& text) {
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the next open reads it.
    std::ofstream(drive.path() / name, std::ios::binary) << text;
  }
  SerialBackend open(const std::string& spec, std::string& error) {
    error.clear();
    SerialBackend b = make_serial_backend(spec, drive.path(), &error);
    // Holds for failed opens too: the callable must be set even when there is no line, since
    // callers invoke it without looking.
    EXPECT_TRUE(b.wait_fds) << spec;
    return b;
  }
};

struct BadSpec {
  const char* spec;
  const char* error;
};

TEST_F(SerialBackendTest, BadSpecsAndFailedOpensSayWhy) {
  write("bad.txt", "1 loopback\n2 dial:me\n");
  // Each text need only occur somewhere in the error. A bare "modem" fails here only because this
  // test never writes phonebook.txt into the folder.
  const BadSpec cases[] = {
      {"", "unknown serial back-end ''"},
      {"serial",
       "unknown serial back-end 'serial' (none | loopback | pty[:LINK] | modem[:PHONEBOOK] | "
       "tty:DEVICE)"},
      {"pty:/dev/ptmx", "cannot make the link /dev/ptmx: something that is not a link is there"},
      {"pty:", "'pty:' needs a LINK after the ':'"},
      {"pty:/nonexistent/folder/link", "cannot make the link /nonexistent/folder/link"},
      {"none:", "'none' takes nothing after it"},
      {"tty", "'tty' needs :DEVICE"},
      {"tty:", "'tty:' needs a DEVICE after the ':'"},
      {"modem:", "'modem:' needs a PHONEBOOK after the ':'"},
      {"modem", "cannot read the phone book"},
      {"modem:/nonexistent/book.txt", "cannot read the phone book /nonexistent/book.txt"},
      {"tty:/nonexistent/ttyS9", "/nonexistent/ttyS9: No such file or directory"},
      {"tty:/dev/null", "/dev/null: not a terminal device"},
  };
  for (const BadSpec& c : cases) {
    std::string error;
    SerialBackend b = open(c.spec, error);
    EXPECT_FALSE(b.line) << c.spec;
    EXPECT_THAT(error, HasSubstr(c.error)) << c.spec;
    EXPECT_TRUE(b.wait_fds().empty()) << c.spec;
  }
  std::string error;
  open("modem:" + (drive.path() / "bad.txt").string(), error);
  EXPECT_THAT(error, HasSubstr("has errors:\n  line 2: unknown target \"dial:me\""));
  open("modem", error);
  EXPECT_THAT(error, HasSubstr((drive.path() / "phonebook.txt").string()));
}

TEST_F(SerialBackendTest, APtyLinkPointsAtTheSlaveReplacesOnlyALinkAndGoesWithTheLine) {
  const std::filesystem::path link = drive.path() / "modem-line";
  std::filesystem::create_symlink("/dev/pts/nothing-any-more",
                                  link);  // left by a dwpc that was killed
  std::string error;
  {
    // Lives only to the end of this block; destroying it is what has to remove the link.
    SerialBackend pty = open("pty:" + link.string(), error);
    ASSERT_EQ(error, "");
    auto* line = dynamic_cast<PtyLine*>(pty.line.get());
    ASSERT_TRUE(line);
    EXPECT_EQ(std::filesystem::read_symlink(link), line->slave_name());
    EXPECT_EQ(pty.description,
              "pseudo-terminal " + line->slave_name() + " (link " + link.string() + ")");
    EXPECT_EQ(pty.label(), "pty " + link.string());
  }
  // symlink_status looks at the link itself. Following it would also report nothing for a leftover
  // link whose slave is gone, and the check would pass wrongly.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)))
      << "gone with the line";

  write("notes.txt", "keep me");
  SerialBackend refused = open("pty:" + (drive.path() / "notes.txt").string(), error);
  EXPECT_FALSE(refused.line);
  EXPECT_THAT(error, HasSubstr("something that is not a link is there"));
  // Refusing is not enough: the file is read back to show that its content survived the attempt.
  std::ifstream kept(drive.path() / "notes.txt");
  std::string text;
  std::getline(kept, text);
  EXPECT_EQ(text, "keep me");
}

TEST_F(SerialBackendTest, EachSpecOpensItsLine) {
  std::string error;
  // No line and no error: a null line alone does not mean failure, the error text tells the two
  // apart.
  SerialBackend none = open("none", error);
  EXPECT_EQ(error, "");
  EXPECT_FALSE(none.line);

  SerialBackend loop = open("loopback", error);
  EXPECT_EQ(error, "");
  EXPECT_TRUE(dynamic_cast<pc::LoopbackLine*>(loop.line.get()));

  // Must stay open to the end of the test, as its slave serves as the device of the tty spec
  // below.
  SerialBackend pty = open("pty", error);
  ASSERT_EQ(error, "");
  auto* pty_line = dynamic_cast<PtyLine*>(pty.line.get());
  ASSERT_TRUE(pty_line);
  EXPECT_EQ(pty.description, "pseudo-terminal " + pty_line->slave_name());
  EXPECT_TRUE(std::filesystem::exists(pty_line->slave_name()));

  // The default phone book is drive C:'s phonebook.txt.
  write("phonebook.txt", "1 loopback\n");
  SerialBackend modem = open("modem", error);
  ASSERT_EQ(error, "");
  EXPECT_TRUE(dynamic_cast<pc::HayesModem*>(modem.line.get()));
  EXPECT_THAT(modem.description, HasSubstr((drive.path() / "phonebook.txt").string()));
  EXPECT_TRUE(modem.wait_fds().empty());

  // A pty slave as the device: it has no modem-control lines, which is said, not fatal.
  SerialBackend tty = open("tty:" + pty_line->slave_name(), error);
  ASSERT_EQ(error, "");
  EXPECT_TRUE(dynamic_cast<TtyLine*>(tty.line.get()));
  EXPECT_THAT(tty.description,
              StartsWith("serial device " + pty_line->slave_name() + " (no modem-control lines"));
  EXPECT_EQ(tty.wait_fds().size(), 1u);
}

}  // namespace
}  // namespace host
