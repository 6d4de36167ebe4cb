#include "pc/line/hayes_modem.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pc/line/loopback_far_end.h"
#include "pc/line/scripted_far_end.h"
#include "pc/line/table_phone_book.h"
#include "tests/pc/line/uart_driver.h"

namespace pc {
namespace {

// Test names show the text sent, control characters spelled out.
std::string shown(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\r')
      out += "\\r";
    else if (c == '\b')
      out += "\\b";
    else
      out += c;
  }
  return out;
}

std::unique_ptr<FarEnd> loopback() { return std::make_unique<LoopbackFarEnd>(); }

// A touch tone of the default S11 (70 ms) and the silence after it.
constexpr Nanos kTone = 140 * kMillisecond;

// From the end of a dial command of `tones` touch-tone digits to CONNECT.
constexpr Nanos until_connect(int tones, Nanos ring = kDefaultRingTime) {
  return tones * kTone + ring + HayesModem::handshake_time;
}

class HayesModemTest : public ::testing::Test {
 protected:
  HayesModemTest() : uart(modem, 300) {}

  // Sends a command and returns everything answered within a second.
  std::string command(std::string_view text) {
    uart.type(text);
    uart.run_for(kSecond);
    return uart.take();
  }

  // KTMODEM's set-up: no echo, digit results, no escape, 1 s commas, 45 s wait.
  void set_up_as_dialer() {
    ASSERT_EQ(command("AT E0 Q0 V0 S2=128 S8=1 S7=45\r"), "AT E0 Q0 V0 S2=128 S8=1 S7=45\r0\r");
  }

  // Dials into a far end that answers, and waits for the connection, not
  // for the end of the guard time after it.
  void connect_to(TablePhoneBook::Answer answer) {
    book.add("5551234", std::move(answer));
    uart.type("AT DT5551234\r");
    uart.run_for(until_connect(7) + HayesModem::data_guard_time / 2);
    ASSERT_TRUE(modem.carrier());
    uart.take();
  }

  bool dcd() const { return modem.status(uart.now()).dcd; }

  TablePhoneBook book;
  HayesModem modem{book};
  UartDriver uart;
};

// ---- command state: transcripts/hayes_commands.txt ------------------------------

TEST_F(HayesModemTest, StatusLinesOfAnIdleModem) {
  ModemStatusLines lines = modem.status(uart.now());
  EXPECT_TRUE(lines.cts);
  EXPECT_TRUE(lines.dsr);
  EXPECT_FALSE(lines.dcd);
  EXPECT_FALSE(lines.ri);
}

// ---- dialing -------------------------------------------------------------------

struct DialCase {
  std::string_view setup;  // after the dialer's set-up string
  std::string_view dial;
  std::string_view digits;  // what the phone book is asked for
  Nanos dialing_time;       // from the end of the command to the number ringing
};

void PrintTo(const DialCase& c, std::ostream* os) { *os << shown(c.dial); }

class HayesDialTest : public HayesModemTest, public ::testing::WithParamInterface<DialCase> {};

TEST_P(HayesDialTest, DialsTheDigitsInTheirTimeAndTheCommaPauses) {
  const DialCase& c = GetParam();
  set_up_as_dialer();
  ASSERT_EQ(command(c.setup), c.setup.empty() ? "" : "0\r");
  uart.type(c.dial);
  const Nanos sent = uart.now();
  if (c.dialing_time > 0) {
    uart.run_until(sent + c.dialing_time - 1);
    EXPECT_TRUE(book.dialed().empty());
  }
  uart.run_until(sent + c.dialing_time);
  EXPECT_EQ(book.dialed(), std::vector<std::string>{std::string(c.digits)});
}

INSTANTIATE_TEST_SUITE_P(
    DialStrings, HayesDialTest,
    ::testing::Values(
        DialCase{"", "AT DT9,,5551234\r", "95551234", 8 * kTone + 2 * kSecond},
        DialCase{"AT S8=3\r", "AT DT9,,5551234\r", "95551234", 8 * kTone + 6 * kSecond},
        DialCase{"AT S8=0\r", "AT DT9,,5551234\r", "95551234", 8 * kTone},
        DialCase{"", "AT DT(555) 123-4567\r", "5551234567", 10 * kTone},
        DialCase{"", "ATD T *70, 555 1234\r", "*705551234", 10 * kTone + kSecond},
        DialCase{"", "AT DT12#3*4\r", "12#3*4", 6 * kTone},
        DialCase{"AT S11=50\r", "AT DT12#3*4\r", "12#3*4", 6 * 100 * kMillisecond},
        // A pulse dial has no way to send # and *; each digit is its
        // pulses at ten a second and the pause after them.
        DialCase{"", "AT DP12#3*4\r", "1234",
                 10 * HayesModem::pulse_time + 4 * HayesModem::interdigit_time},
        DialCase{"", "AT DP0\r", "0", 10 * HayesModem::pulse_time + HayesModem::interdigit_time},
        DialCase{"", "atdt5551234\r", "5551234", 7 * kTone}));

TEST_F(HayesModemTest, NextEventFollowsTheDialingAndTheRinging) {
  set_up_as_dialer();
  uart.type("AT DT9,,5551234\r");
  const Nanos sent = uart.now();
  const Nanos dialed = sent + 8 * kTone + 2 * kSecond;
  for (Nanos at : {sent + kTone, sent + kTone + kSecond, sent + kTone + 2 * kSecond,
                   sent + 2 * kTone + 2 * kSecond}) {
    EXPECT_EQ(modem.next_event(uart.now()), at);
    uart.run_until(at);
  }
  uart.run_until(dialed - 1);
  for (Nanos at : {dialed, dialed + kDefaultRingTime}) {
    EXPECT_EQ(modem.next_event(uart.now()), at);
    uart.run_until(at);
  }
  // Nobody answered: the carrier wait runs out S7 seconds after the dialing.
  EXPECT_EQ(modem.next_event(uart.now()), dialed + 45 * kSecond);
  EXPECT_EQ(book.dialed(), std::vector<std::string>{"95551234"});
  EXPECT_TRUE(book.answered().empty());
}

struct ConnectCase {
  std::uint32_t baud;  // the PC's line speed when it dials
  std::string_view setup;
  std::string_view result;
  std::uint32_t far_end_speed;  // the speed the far end answers at
};

void PrintTo(const ConnectCase& c, std::ostream* os) {
  *os << c.baud << ' ' << shown(c.setup) << ' ' << c.far_end_speed;
}

class HayesConnectTest : public HayesModemTest,
                         public ::testing::WithParamInterface<ConnectCase> {};

TEST_P(HayesConnectTest, ConnectsAfterRingingAndTrainingWithTheCodeOfTheSpeed) {
  const ConnectCase& c = GetParam();
  uart.set_baud(c.baud);
  command(c.setup);
  const std::uint32_t answer_speed = c.far_end_speed;
  book.add("555-1234", [answer_speed] { return std::make_unique<LoopbackFarEnd>(answer_speed); });
  uart.type("AT DT5551234\r");
  const Nanos sent = uart.now();
  uart.run_until(sent + until_connect(7) - 1);
  EXPECT_EQ(uart.received(), "");
  EXPECT_FALSE(dcd());
  uart.run_for(kSecond / 2);
  EXPECT_EQ(uart.received(), c.result);
  EXPECT_EQ(uart.arrival(0), sent + until_connect(7));
  EXPECT_TRUE(dcd());
}

INSTANTIATE_TEST_SUITE_P(
    Speeds, HayesConnectTest,
    // The answering speed decides, not the speed the PC dials at: the
    // dialer dials AUTO at 300 and switches on CONNECT 1200.
    ::testing::Values(ConnectCase{300, "AT E0 V0 X0\r", "1\r", 1200},
                      ConnectCase{300, "AT E0 V0 X1\r", "5\r", 1200},
                      ConnectCase{300, "AT E0 V0 X1\r", "1\r", 300},
                      ConnectCase{1200, "AT E0 V0 X0\r", "1\r", 1200},
                      ConnectCase{1200, "AT E0 V0 X1\r", "5\r", 1200},
                      ConnectCase{2400, "AT E0 V0 X1\r", "1\r", 300},
                      ConnectCase{300, "AT E0 X1\r", "\r\nCONNECT\r\n", 300},
                      ConnectCase{300, "AT E0 X1\r", "\r\nCONNECT 1200\r\n", 1200},
                      ConnectCase{1200, "AT E0 X0\r", "\r\nCONNECT\r\n", 1200}));

struct NoAnswerCase {
  std::string_view setup;
  std::string_view dial;
  Nanos result_after;
};

void PrintTo(const NoAnswerCase& c, std::ostream* os) { *os << shown(c.dial); }

class HayesNoAnswerTest : public HayesModemTest,
                          public ::testing::WithParamInterface<NoAnswerCase> {};

TEST_P(HayesNoAnswerTest, NoCarrierWhenTheWaitRunsOut) {
  const NoAnswerCase& c = GetParam();
  set_up_as_dialer();
  command(c.setup);
  uart.type(c.dial);
  const Nanos sent = uart.now();
  uart.run_until(sent + c.result_after - 1);
  EXPECT_EQ(uart.received(), "");
  EXPECT_TRUE(modem.off_hook());
  uart.run_for(kSecond);
  EXPECT_EQ(uart.received(), "3\r");
  EXPECT_EQ(uart.arrival(0), sent + c.result_after);
  EXPECT_FALSE(modem.off_hook());
  EXPECT_FALSE(dcd());
}

INSTANTIATE_TEST_SUITE_P(
    Waits, HayesNoAnswerTest,
    ::testing::Values(NoAnswerCase{"", "AT DT5551234\r", 7 * kTone + 45 * kSecond},
                      NoAnswerCase{"", "AT DT9,,5551234\r", 8 * kTone + 47 * kSecond},
                      NoAnswerCase{"AT S7=255\r", "AT DT5551234\r", 7 * kTone + 255 * kSecond},
                      NoAnswerCase{"AT S7=10 S8=2\r", "AT DT9,5551234\r",
                                   8 * kTone + 12 * kSecond}));

TEST_F(HayesModemTest, AFarEndGoneBeforeTheHandshakeIsNoAnswer) {
  book.add("5551234", [] {
    auto far = std::make_unique<ScriptedFarEnd>();
    far->drop_line();
    return far;
  });
  set_up_as_dialer();
  uart.type("AT DT5551234\r");
  const Nanos sent = uart.now();
  uart.run_for(60 * kSecond);
  EXPECT_EQ(uart.received(), "3\r");
  EXPECT_EQ(uart.arrival(0), sent + 7 * kTone + 45 * kSecond);
  EXPECT_FALSE(dcd());
}

// The far end is made when the call is answered: a program starts, a peer is
// connected, a script begins only then.
TEST_F(HayesModemTest, TheFarEndIsMadeWhenTheNumberIsAnswered) {
  for (Nanos ring : {Nanos{0}, 10 * kSecond}) {
    TablePhoneBook table;
    HayesModem m{table};
    UartDriver line(m, 1200);
    table.add("5551234", loopback, ring);
    line.type("ATE0V0\r");
    line.run_for(kSecond);
    line.take();
    line.type("ATDT5551234\r");
    const Nanos sent = line.now();
    line.run_until(sent + 7 * kTone);
    EXPECT_EQ(table.dialed(), std::vector<std::string>{"5551234"});
    if (ring > 0) {
      line.run_until(sent + 7 * kTone + ring - 1);
      EXPECT_TRUE(table.answered().empty()) << ring / kSecond << " s";
    }
    line.run_until(sent + 7 * kTone + ring);
    EXPECT_EQ(table.answered(), std::vector<std::string>{"5551234"});
    line.run_for(HayesModem::handshake_time + kSecond);
    EXPECT_EQ(line.received(), "1\r");
    EXPECT_EQ(line.arrival(0), sent + until_connect(7, ring)) << ring / kSecond << " s";
  }
}

struct ShortWaitCase {
  std::string_view setup;
  bool answered;  // the wait outlasts the ringing, not the training
};

void PrintTo(const ShortWaitCase& c, std::ostream* os) { *os << shown(c.setup); }

class HayesShortWaitTest : public HayesModemTest,
                           public ::testing::WithParamInterface<ShortWaitCase> {};

TEST_P(HayesShortWaitTest, AWaitShorterThanTheCallNeverConnects) {
  const ShortWaitCase& c = GetParam();
  auto record = std::make_shared<ScriptedFarEnd::Record>();
  book.add("5551234", [record] { return std::make_unique<ScriptedFarEnd>(record); });
  set_up_as_dialer();
  command(c.setup);
  uart.type("AT DT5551234\r");
  uart.run_for(10 * kSecond);
  EXPECT_EQ(uart.take(), "3\r");
  EXPECT_EQ(book.answered().size(), c.answered ? 1u : 0u);
  EXPECT_EQ(record->hung_up_by_modem, c.answered);
  EXPECT_FALSE(dcd());
}

INSTANTIATE_TEST_SUITE_P(Waits, HayesShortWaitTest,
                         ::testing::Values(ShortWaitCase{"AT S7=1\r", false},
                                           ShortWaitCase{"AT S7=5\r", true}));

// ---- abandoning a call -------------------------------------------------------------

TEST_F(HayesModemTest, AnyByteWhileDialingAbandonsTheCallBeforeItIsPlaced) {
  set_up_as_dialer();
  uart.type("AT DT9,,,,5551234\r");
  uart.run_for(kSecond + kSecond / 2);
  uart.type("x");
  const Nanos aborted = uart.now();
  uart.run_for(60 * kSecond);
  EXPECT_EQ(uart.received(), "3\r");
  EXPECT_EQ(uart.arrival(0), aborted);
  EXPECT_TRUE(book.dialed().empty());
  EXPECT_FALSE(modem.off_hook());
}

class HayesAbandonTest : public HayesModemTest, public ::testing::WithParamInterface<bool> {};

// While the number rings nobody has answered yet; while the modems train the
// far end is there and is hung up.
TEST_P(HayesAbandonTest, ACarriageReturnBeforeTheCarrierEndsTheCall) {
  const bool training = GetParam();
  auto record = std::make_shared<ScriptedFarEnd::Record>();
  book.add("5551234", [record] { return std::make_unique<ScriptedFarEnd>(record); });
  set_up_as_dialer();
  uart.type("AT DT5551234\r");
  uart.run_for(training ? until_connect(7) - HayesModem::handshake_time / 2 : 7 * kTone + kSecond);
  uart.type("\r");
  uart.run_for(60 * kSecond);
  EXPECT_EQ(uart.received(), "3\r");
  EXPECT_EQ(record->hung_up_by_modem, training);
  EXPECT_EQ(book.answered().size(), training ? 1u : 0u);
  EXPECT_FALSE(dcd());
  EXPECT_FALSE(modem.off_hook());
}

INSTANTIATE_TEST_SUITE_P(Moments, HayesAbandonTest, ::testing::Bool());

// The voice dialer: the modem keeps the line while the telephone rings; a lone
// carriage return lets go of it, and a second one is no command at all.
TEST_F(HayesModemTest, VoiceDialIsEndedByALoneCarriageReturn) {
  ASSERT_EQ(command("AT S8=1 S7=255\r"), "AT S8=1 S7=255\r\r\nOK\r\n");
  uart.type("AT DT9,,5551234\r");
  uart.run_for(4 * kSecond);
  EXPECT_EQ(uart.take(), "AT DT9,,5551234\r");
  EXPECT_EQ(book.dialed(), std::vector<std::string>{"95551234"});
  EXPECT_EQ(book.dial_strings(), std::vector<std::string>{"T9,,5551234"});
  EXPECT_TRUE(modem.off_hook());
  uart.run_for(100 * kSecond);
  EXPECT_EQ(uart.take(), "");

  EXPECT_EQ(command("\r"), "\r\nNO CARRIER\r\n");
  EXPECT_FALSE(modem.off_hook());
  EXPECT_EQ(command("\r"), "\r");
  uart.run_for(300 * kSecond);
  EXPECT_EQ(uart.take(), "");
}

// ---- dials ended by ';' ------------------------------------------------------------

// Long distance through a PBX: access number, then the number, then the user
// code, each its own command with the dialer's waits between.
TEST_F(HayesModemTest, SemicolonDialsKeepTheLineAndGatherTheDigits) {
  book.add("9 1010 555-1234 42", loopback);
  set_up_as_dialer();

  uart.type("AT DT9,,1010;\r");
  const Nanos sent = uart.now();
  uart.run_until(sent + 5 * kTone + 2 * kSecond - 1);
  EXPECT_EQ(uart.received(), "");
  uart.run_for(kSecond);
  EXPECT_EQ(uart.received(), "0\r");
  EXPECT_EQ(uart.arrival(0), sent + 5 * kTone + 2 * kSecond);
  uart.take();
  EXPECT_TRUE(modem.off_hook());
  EXPECT_FALSE(dcd());
  EXPECT_TRUE(book.dialed().empty());

  uart.type("AT DT5551234;\r");
  uart.run_for(3 * kSecond);
  EXPECT_EQ(uart.take(), "0\r");
  EXPECT_TRUE(modem.off_hook());

  uart.type("AT DT42\r");
  uart.run_for(until_connect(2) + kSecond / 2);
  EXPECT_EQ(uart.take(), "1\r");
  EXPECT_EQ(book.dialed(), std::vector<std::string>{"91010555123442"});
  EXPECT_EQ(book.dial_strings(), std::vector<std::string>{"T9,,1010;T5551234;T42"})
      << "the commands' dial strings";
  EXPECT_TRUE(dcd());
}

TEST_F(HayesModemTest, SemicolonDialAnswersInWordsWithEcho) {
  ASSERT_EQ(command("AT S8=1 S7=255\r"), "AT S8=1 S7=255\r\r\nOK\r\n");
  uart.type("AT DT1010;\r");
  uart.run_for(kSecond);
  EXPECT_EQ(uart.take(), "AT DT1010;\r\r\nOK\r\n");
  // An empty last command places the call with what was dialed so far.
  uart.type("AT DT\r");
  uart.run_for(kSecond);
  EXPECT_EQ(book.dialed(), std::vector<std::string>{"1010"});
}

// A dialer whose wait is shorter than the commas interrupts the dial with the
// next command; what is left of that command must not dial anything.
TEST_F(HayesModemTest, ACommandDuringASemicolonDialAbandonsIt) {
  set_up_as_dialer();
  uart.type("AT DT9,,1010;\r");
  uart.run_for(kSecond);
  uart.type("AT DT5551234;\r");
  uart.run_for(60 * kSecond);
  EXPECT_EQ(uart.take(), "3\r");
  EXPECT_FALSE(modem.off_hook());
  EXPECT_TRUE(book.dialed().empty());
}

TEST_F(HayesModemTest, HangUpCommandLetsGoOfAHeldLine) {
  set_up_as_dialer();
  ASSERT_EQ(command("AT DT1010;\r"), "0\r");
  ASSERT_TRUE(modem.off_hook());
  EXPECT_EQ(command("ATH\r"), "0\r");
  EXPECT_FALSE(modem.off_hook());
  // The digits dialed before the hang-up are gone.
  command("AT DT5551234\r");
  EXPECT_EQ(book.dialed(), std::vector<std::string>{"5551234"});
}

// ---- on line ---------------------------------------------------------------------

TEST_F(HayesModemTest, OnLineBytesGoToTheFarEndAndBack) {
  set_up_as_dialer();
  connect_to(loopback);
  // With the escape disabled even this is plain data.
  uart.type("ATH\r+++");
  uart.run_for(kSecond);
  EXPECT_EQ(uart.received(), "ATH\r+++");
  EXPECT_TRUE(dcd());
}

TEST_F(HayesModemTest, FarEndHangingUpDropsTheCarrierAfterItsLastBytes) {
  auto record = std::make_shared<ScriptedFarEnd::Record>();
  set_up_as_dialer();
  connect_to([record] {
    auto far = std::make_unique<ScriptedFarEnd>(record);
    far->pause(kSecond).say("login: ").expect("guest\r").say("bye\r\n").drop_line();
    return far;
  });
  // The script started with the answer, the guard time after CONNECT ends now.
  uart.run_for(kSecond);
  EXPECT_EQ(uart.take(), "login: ");
  uart.type("guest\r");
  uart.run_for(300 * kMillisecond);
  EXPECT_EQ(uart.take(), "bye\r\n");
  // DCD goes at once; the modem's NO CARRIER only after the lost-carrier delay
  // (S10, 0.7 s), so a terminal sees the carrier gone before the modem's words.
  EXPECT_FALSE(dcd());
  uart.run_for(300 * kMillisecond);
  EXPECT_EQ(uart.take(), "");
  uart.run_for(kSecond);
  EXPECT_EQ(uart.take(), "3\r");
  EXPECT_EQ(record->heard, "guest\r");
  EXPECT_FALSE(record->hung_up_by_modem);
  EXPECT_FALSE(dcd());
  EXPECT_FALSE(modem.off_hook());
  EXPECT_EQ(command("AT\r"), "0\r");
}

// What a far end says as it answers waits for the guard time after CONNECT;
// its script's pauses count from the answer.
TEST_F(HayesModemTest, TheFarEndsFirstBytesFollowTheGuardTime) {
  set_up_as_dialer();
  book.add("5551234", [] {
    auto far = std::make_unique<ScriptedFarEnd>();
    far->say("hello").pause(5 * kSecond).say("x");
    return far;
  });
  uart.type("AT DT5551234\r");
  const Nanos sent = uart.now();
  uart.run_for(20 * kSecond);
  EXPECT_EQ(uart.received(), "1\rhellox");
  EXPECT_EQ(uart.arrival(0), sent + until_connect(7));
  EXPECT_EQ(uart.arrival(2), sent + until_connect(7) + HayesModem::data_guard_time);
  EXPECT_EQ(uart.arrival(7), sent + 7 * kTone + kDefaultRingTime + 5 * kSecond);
}

class HayesDtrTest : public HayesModemTest, public ::testing::WithParamInterface<Nanos> {};

// DTR falls at the given time after the dial command: during the training or
// on line. Either way the call ends and nothing connects afterwards.
TEST_P(HayesDtrTest, DtrDropHangsUp) {
  auto record = std::make_shared<ScriptedFarEnd::Record>();
  book.add("5551234", [record] { return std::make_unique<ScriptedFarEnd>(record); });
  set_up_as_dialer();
  uart.type("AT DT5551234\r");
  uart.run_for(GetParam());
  uart.take();
  uart.set_dtr(false);
  EXPECT_FALSE(dcd());
  EXPECT_FALSE(modem.off_hook());
  EXPECT_TRUE(record->hung_up_by_modem);
  uart.run_for(60 * kSecond);
  EXPECT_EQ(uart.take(), "3\r");
  uart.set_dtr(true);
  EXPECT_EQ(command("AT\r"), "0\r");
}

INSTANTIATE_TEST_SUITE_P(Moments, HayesDtrTest,
                         ::testing::Values(until_connect(7) - kSecond, until_connect(7) + kSecond));

// A dialer's redial: hang up by DTR, dial again; the far ends of both calls
// share one record.
TEST_F(HayesModemTest, RedialAfterDtrDropConnectsAgain) {
  auto record = std::make_shared<ScriptedFarEnd::Record>();
  book.add("5551234", [record] { return std::make_unique<ScriptedFarEnd>(record); });
  set_up_as_dialer();
  for (int call = 0; call < 2; ++call) {
    uart.type("AT DT5551234\r");
    uart.run_for(until_connect(7) + kSecond / 2);
    EXPECT_EQ(uart.take(), "1\r") << call;
    uart.set_dtr(false);
    uart.run_for(kSecond);
    EXPECT_EQ(uart.take(), "3\r") << call;
    uart.set_dtr(true);
  }
  EXPECT_TRUE(record->hung_up_by_modem);
}

TEST_F(HayesModemTest, DtrDropOnHookSaysNothing) {
  set_up_as_dialer();
  uart.set_dtr(false);
  uart.run_for(kSecond);
  EXPECT_EQ(uart.take(), "");
}

// ---- the escape ------------------------------------------------------------------

// On line, "a" is typed, then nothing for quiet_before, then `typed`.
struct EscapeCase {
  std::string_view setup;
  Nanos quiet_before;
  std::string_view typed;
  Nanos escape_after;  // from the last byte typed; kNever: no escape
};

void PrintTo(const EscapeCase& c, std::ostream* os) { *os << shown(c.typed); }

class HayesEscapeTest : public HayesModemTest, public ::testing::WithParamInterface<EscapeCase> {};

TEST_P(HayesEscapeTest, EscapeNeedsTheGuardTimes) {
  const EscapeCase& c = GetParam();
  auto record = std::make_shared<ScriptedFarEnd::Record>();
  ASSERT_EQ(command("AT E0 V0\r"), "AT E0 V0\r0\r");
  command(c.setup);
  connect_to([record] { return std::make_unique<ScriptedFarEnd>(record); });
  uart.type("a");
  uart.run_for(c.quiet_before);
  uart.type(c.typed);
  const Nanos typed = uart.now();
  uart.run_for(3 * kSecond);
  EXPECT_EQ(record->heard, "a" + std::string(c.typed));  // the escape is data too
  EXPECT_TRUE(dcd());
  if (c.escape_after != kNever) {
    EXPECT_EQ(uart.received(), "0\r");
    EXPECT_EQ(uart.arrival(0), typed + c.escape_after);
  } else {
    EXPECT_EQ(uart.received(), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Sequences, HayesEscapeTest,
                         ::testing::Values(EscapeCase{"", kSecond, "+++", kSecond},
                                           EscapeCase{"AT S2=42\r", kSecond, "***", kSecond},
                                           EscapeCase{"AT S12=25\r", kSecond / 2, "+++",
                                                      kSecond / 2},
                                           EscapeCase{"AT S2=128\r", kSecond, "+++", kNever},
                                           EscapeCase{"AT S2=200\r", kSecond, "+++", kNever},
                                           EscapeCase{"", kSecond * 9 / 10, "+++", kNever},
                                           EscapeCase{"", kSecond, "x+++", kNever},
                                           EscapeCase{"", kSecond, "++++", kNever},
                                           EscapeCase{"", kSecond, "+++x", kNever}));

TEST_F(HayesModemTest, EscapedCallResumesWithOAndEndsWithH) {
  ASSERT_EQ(command("AT E0 V0\r"), "AT E0 V0\r0\r");
  auto record = std::make_shared<ScriptedFarEnd::Record>();
  connect_to([record] { return std::make_unique<ScriptedFarEnd>(record); });
  uart.run_for(kSecond);
  uart.type("+++");
  uart.run_for(2 * kSecond);
  ASSERT_EQ(uart.take(), "0\r");

  EXPECT_EQ(command("ATD5551234\r"), "4\r");  // no second call on a held line
  EXPECT_EQ(command("ATO\r"), "1\r");
  uart.type("hi");
  uart.run_for(kSecond);
  EXPECT_EQ(record->heard, "+++hi");

  uart.run_for(kSecond);
  uart.type("+++");
  uart.run_for(2 * kSecond);
  ASSERT_EQ(uart.take(), "0\r");
  EXPECT_EQ(command("ATH\r"), "0\r");
  EXPECT_TRUE(record->hung_up_by_modem);
  EXPECT_FALSE(dcd());
  EXPECT_FALSE(modem.off_hook());
}

}  // namespace
}  // namespace pc
