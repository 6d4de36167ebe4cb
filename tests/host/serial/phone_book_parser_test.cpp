/*
 * Feeds phone book text to the parser and checks the entries, the lookup by dialed number and the
 * exact wording of the errors. Each test parses a short text of its own, so none depends on
 * another. Entries keep the number as written beside the digits that are compared when dialing,
 * and both entries and errors carry the line they came from, counted from 1. A bad line does not
 * stop the parse: the lines around it still become entries, while ok() turns false.
 */
#include "host/serial/phone_book_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace host {
namespace {

TEST(PhoneBookFileTest, ReadsEveryKindOfTarget) {
  PhoneBookFile book = PhoneBookFile::parse(
      "# the desk's numbers\n"
      "\n"
      "555-1234            loopback\n"
      "9,(555) 987-6543    tcp:bbs.example.org:23   # the club\n"
      "*70 555 0000\ttelnet:[::1]:2323\r\n"
      "1   exec:  /bin/sh -l\n"
      "2   pipe:sz -y a#b.bin\n");
  ASSERT_TRUE(book.ok()) << book.errors().front().text();
  ASSERT_EQ(book.entries().size(), 5u);

  const PhoneBookEntry& loop = book.entries()[0];
  EXPECT_EQ(loop.line, 3);
  EXPECT_EQ(loop.number, "555-1234");
  EXPECT_EQ(loop.digits, "5551234");
  EXPECT_EQ(loop.target.kind, TargetKind::loopback);

  const PhoneBookEntry& tcp = book.entries()[1];
  EXPECT_EQ(tcp.number, "9,(555) 987-6543");
  // The comma, parentheses, space and hyphen go, and what can be dialed stays: 9, 555, 987 and
  // 6543 run together.
  EXPECT_EQ(tcp.digits, "95559876543");
  EXPECT_EQ(tcp.target.kind, TargetKind::tcp);
  EXPECT_EQ(tcp.target.host, "bbs.example.org");
  EXPECT_EQ(tcp.target.port, 23);

  const PhoneBookEntry& telnet = book.entries()[2];
  // A number may be several words, joined up to the target; the star is kept because it can be
  // dialed. This line also has a tab before the target and ends in CR LF, and neither gets into
  // the host or port.
  EXPECT_EQ(telnet.digits, "*705550000");
  EXPECT_EQ(telnet.target.kind, TargetKind::telnet);
  // The brackets only keep the colons of an IPv6 address apart from the one before the port, and
  // are not part of the host.
  EXPECT_EQ(telnet.target.host, "::1");
  EXPECT_EQ(telnet.target.port, 2323);

  EXPECT_EQ(book.entries()[3].target.kind, TargetKind::exec);
  // Blanks after exec: are dropped, those inside the command kept.
  EXPECT_EQ(book.entries()[3].target.command, "/bin/sh -l");
  // A '#' inside a word is no comment.
  EXPECT_EQ(book.entries()[4].target.kind, TargetKind::pipe);
  EXPECT_EQ(book.entries()[4].target.command, "sz -y a#b.bin");
}

TEST(PhoneBookFileTest, FindsByTheDigitsTheModemDials) {
  PhoneBookFile book = PhoneBookFile::parse(
      "555-1234 loopback\n"
      "9,(555) 987-6543 exec:sh\n"
      "*70#5 tcp:h:1\n"
      "(#31#) 5550000 tcp:h:2\n");
  ASSERT_TRUE(book.ok()) << book.errors().front().text();
  struct Lookup {
    std::string_view dialed;
    int line;  // 0: not found
  };
  for (const Lookup& l : {Lookup{"5551234", 1}, Lookup{"555 12-34", 1}, Lookup{"95559876543", 2},
                          Lookup{"5559876543", 0}, Lookup{"*70#5", 3}, Lookup{"705", 0},
                          Lookup{"#31#5550000", 4}, Lookup{"55512345", 0}, Lookup{"", 0}}) {
    const PhoneBookEntry* entry = book.find(l.dialed);
    // Lines count from 1, so 0 is free to stand for no entry.
    EXPECT_EQ(entry ? entry->line : 0, l.line) << l.dialed;
  }
}

TEST(PhoneBookFileTest, AnswerSetsHowLongTheNumberRings) {
  PhoneBookFile book = PhoneBookFile::parse(
      "1 loopback\n"
      "2 answer=0 loopback\n"
      "3\tanswer=12   exec:sleep 1; echo answer=3\n");
  ASSERT_TRUE(book.ok()) << book.errors().front().text();
  ASSERT_EQ(book.entries().size(), 3u);
  EXPECT_EQ(book.entries()[0].ring_time, pc::kDefaultRingTime);
  // A zero that was written out is kept and not taken for a missing setting, which gets the
  // default as in the entry before.
  EXPECT_EQ(book.entries()[1].ring_time, 0);
  EXPECT_EQ(book.entries()[1].target.kind, TargetKind::loopback);
  EXPECT_EQ(book.entries()[2].ring_time, 12 * pc::kSecond);
  // Only a word between the number and the target is a setting; the same text inside a command is
  // left alone.
  EXPECT_EQ(book.entries()[2].target.command, "sleep 1; echo answer=3");
}

struct BadLine {
  std::string_view line;
  std::string_view error;
};

// GoogleTest finds this through the namespace of BadLine and shows a failing case by its line
// instead of by its raw bytes.
void PrintTo(const BadLine& bad, std::ostream* os) { *os << bad.line; }

class PhoneBookFileErrorTest : public ::testing::TestWithParam<BadLine> {};

// Each bad line is reported with its number; the good lines around it still count.
TEST_P(PhoneBookFileErrorTest, ReportsTheLine) {
  const BadLine& bad = GetParam();
  PhoneBookFile book =
      PhoneBookFile::parse("1 loopback\n# note\n" + std::string(bad.line) + "\n2 loopback\n");
  // One error for each bad line, even where more than one thing could be said against it.
  ASSERT_EQ(book.errors().size(), 1u);
  EXPECT_EQ(book.errors()[0].text(), bad.error);
  EXPECT_FALSE(book.ok());
  EXPECT_EQ(book.entries().size(), 2u);
  EXPECT_NE(book.find("2"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, PhoneBookFileErrorTest,
    ::testing::Values(
        BadLine{"555-1234", "line 3: \"555-1234\" has no target after the number"},
        BadLine{"loopback", "line 3: no number before \"loopback\""},
        BadLine{"--() loopback", "line 3: number \"--()\" has no digits"},
        BadLine{"555 ssh:host:22",
                "line 3: unknown target \"ssh:host:22\" (exec:, pipe:, call:, tcp:, "
                "telnet: or loopback)"},
        BadLine{"555-12a4 loopback",
                "line 3: number word \"555-12a4\" has 'a', which cannot be dialed"},
        BadLine{"555 1-800-FLOWERS loopback",
                "line 3: number word \"1-800-FLOWERS\" has 'F', which cannot be dialed"},
        BadLine{"5 loopbacks",
                "line 3: unknown target \"loopbacks\" (exec:, pipe:, call:, tcp:, "
                "telnet: or loopback)"},
        BadLine{"5 loopback now", "line 3: loopback takes nothing after it"},
        BadLine{"5 exec:", "line 3: exec: needs a command"},
        BadLine{"5 pipe:   # nothing", "line 3: pipe: needs a command"},
        BadLine{"5 tcp:", "line 3: tcp: needs HOST:PORT"},
        BadLine{"5 tcp:host", "line 3: tcp: needs HOST:PORT"},
        BadLine{"5 tcp::23", "line 3: tcp: has no host"},
        BadLine{"5 tcp:host:0", "line 3: tcp: has a bad port \"0\" (1 to 65535)"},
        BadLine{"5 tcp:host:65536", "line 3: tcp: has a bad port \"65536\" (1 to 65535)"},
        BadLine{"5 telnet:host:2x", "line 3: telnet: has a bad port \"2x\" (1 to 65535)"},
        BadLine{"5 tcp:host:", "line 3: tcp: has a bad port \"\" (1 to 65535)"},
        BadLine{"5 tcp:::1:23",
                "line 3: tcp: has more than one ':' (an IPv6 host goes in brackets)"},
        BadLine{"5 tcp:[::1]23", "line 3: tcp: needs [HOST]:PORT"},
        BadLine{"5 tcp:host:23 extra", "line 3: tcp: takes one HOST:PORT and nothing after it"},
        BadLine{"(1) tcp:host:23", "line 3: number \"(1)\" is already on line 1"},
        BadLine{"5 answer=256 loopback",
                "line 3: \"answer=256\" needs whole seconds from 0 to 255"},
        BadLine{"5 answer=1.5 loopback",
                "line 3: \"answer=1.5\" needs whole seconds from 0 to 255"},
        BadLine{"5 answer= loopback", "line 3: \"answer=\" needs whole seconds from 0 to 255"},
        BadLine{"5 answer=3", "line 3: no target after \"answer=3\""},
        BadLine{"5 answer=3 7 loopback",
                "line 3: unknown target \"7\" (exec:, pipe:, call:, tcp:, telnet: or loopback)"}));

TEST(PhoneBookFileTest, EveryBadLineIsReported) {
  PhoneBookFile book = PhoneBookFile::parse("1\n2 loopback\n3 what\n");
  ASSERT_EQ(book.errors().size(), 2u);
  EXPECT_EQ(book.errors()[0].line, 1);
  EXPECT_EQ(book.errors()[1].line, 3);
}

}  // namespace
}  // namespace host
