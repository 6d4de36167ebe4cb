// Pausing a call with F8 and taking it up at the next pop-up, through the
// Hayes modem: the call time, the terminal's text and the line are kept, in
// the window and in the full screen; a remote that hangs up meanwhile, and a
// carrier lost after the call was taken up again.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "pc/line/hayes_modem.h"
#include "pc/line/loopback_far_end.h"
#include "pc/line/scripted_far_end.h"
#include "pc/line/table_phone_book.h"
#include "tests/ktmodem/online/online_desk.h"

namespace {

using onlinetest::kMillisecond;
using onlinetest::kSecond;
using onlinetest::OnlineDesk;

constexpr const char* kNumber = "5551234";

struct PausingDesk {
  explicit PausingDesk(pc::TablePhoneBook::Answer answer) { book.add(kNumber, std::move(answer)); }

  // Preset 1 at 1200 baud, in the window unless `full_screen`.
  void call(bool full_screen = false) {
    k.block().dial.entry_number[1].assign(kNumber);
    k.block().entry_baud[1] = 0x80;
    k.block().entry_screen[1] = full_screen ? 1 : 0;
    application_screen = k.d.screen();
    k.key("ALT-M");
    k.key("F3", 10 * kSecond);
    ASSERT_TRUE(modem.carrier());
  }

  pc::TablePhoneBook book;
  pc::HayesModem modem{book};
  OnlineDesk k{&modem};
  std::string application_screen;
};

std::unique_ptr<pc::FarEnd> loopback() { return std::make_unique<pc::LoopbackFarEnd>(); }

TEST(OnlinePause, PauseAndResumeKeepTheCallTimeTheTextAndTheLine) {
  PausingDesk p(loopback);
  p.call();
  OnlineDesk& k = p.k;
  ASSERT_EQ(k.title(), "ON-LINE");
  k.type("abc");
  k.advance(400 * kMillisecond);
  ASSERT_EQ(k.work_row(0), "abc");
  const std::uint32_t call_start = k.data().call_start;
  k.advance(5 * kSecond);

  k.key("F8");
  EXPECT_EQ(k.d.screen(), p.application_screen) << "the application has its screen back";
  EXPECT_TRUE(p.modem.carrier()) << "the modem keeps the call";
  EXPECT_EQ(k.online().call_paused, 1);
  k.advance(20 * kSecond);
  EXPECT_TRUE(p.modem.carrier());

  k.key("ALT-M");
  EXPECT_EQ(k.title(), "ON-LINE");
  EXPECT_EQ(k.status(), "F1 for Help.  F9 to EXIT.");
  EXPECT_EQ(k.work_row(0), "abc");
  EXPECT_EQ(k.data().call_start, call_start) << "no new call time";
  EXPECT_EQ(k.call_time(), k.expected_call_time());
  EXPECT_EQ(k.call_time().substr(0, 3), "00:");
  EXPECT_GE(std::stoi(k.call_time().substr(3)), 25);
  EXPECT_EQ(p.book.dialed().size(), 1u) << "nothing was dialed again";
  EXPECT_EQ(k.online().call_paused, 0);
  EXPECT_EQ(k.online().resumed_at_popup, 1);

  // The terminal goes on where it stood.
  k.type("d");
  k.advance(200 * kMillisecond);
  EXPECT_EQ(k.work_row(0), "abcd");

  k.key("F9");
  EXPECT_FALSE(p.modem.carrier()) << "DTR dropped";
  EXPECT_EQ(k.d.screen(), p.application_screen);
  k.key("ALT-M");
  EXPECT_EQ(k.title(), " MODEM") << "no call to take up";
}

TEST(OnlinePause, ACallPausedInTheFullScreenComesBackThere) {
  PausingDesk p(loopback);
  p.call(true);
  OnlineDesk& k = p.k;
  k.type("full");
  k.advance(200 * kMillisecond);
  ASSERT_EQ(k.full_row(0), "full");
  k.key("F8");
  EXPECT_EQ(k.d.screen(), p.application_screen);
  k.advance(3 * kSecond);
  k.key("ALT-M");
  EXPECT_EQ(k.data().full_screen, 1);
  EXPECT_EQ(k.full_row(0), "full");
  EXPECT_EQ(k.full_row(23),
            "F1HELP    F2SEND    F3RECV    F4SETC    F5H/UP    F6SETD    F7MARK    F8PAUS");
  EXPECT_EQ(k.trimmed(24, 0, 60), "F1 for Help.  F9 to EXIT.");
  EXPECT_EQ(k.online().paused_full_screen, 0);
  k.type("!");
  k.advance(200 * kMillisecond);
  EXPECT_EQ(k.full_row(0), "full!");
  k.key("F9");
  EXPECT_FALSE(p.modem.carrier());
  EXPECT_EQ(k.d.screen(), p.application_screen);
}

// The far end answers an "x" and hangs up ten seconds later.
std::unique_ptr<pc::FarEnd> hangs_up_soon() {
  auto far = std::make_unique<pc::ScriptedFarEnd>();
  far->expect("x").say("hi").pause(10 * kSecond).drop_line();
  return far;
}

TEST(OnlinePause, ARemoteThatHungUpMeanwhileDoesNotEndTheCallTakenUp) {
  PausingDesk p(hangs_up_soon);
  p.call();
  OnlineDesk& k = p.k;
  k.type("x");
  k.advance(500 * kMillisecond);
  ASSERT_EQ(k.work_row(0), "hi");
  k.key("F8");
  k.advance(15 * kSecond);
  ASSERT_FALSE(p.modem.carrier());
  k.key("ALT-M", 3 * kSecond);
  EXPECT_EQ(k.title(), "ON-LINE");
  EXPECT_EQ(k.work_row(0), "hi");
  EXPECT_EQ(k.online().carrier_check_off, 1);
  EXPECT_EQ(k.status(), "F1 for Help.  F9 to EXIT.") << "no carrier message";
  // F5 ends the call and the pop-up goes on at the main screen, where a new
  // call is watched again.
  k.key("F5");
  EXPECT_EQ(k.title(), " MODEM");
  EXPECT_EQ(k.online().carrier_check_off, 0);
  EXPECT_EQ(k.online().resumed_at_popup, 0);
  EXPECT_EQ(k.online().resuming_call, 0);
}

// The modem's own result code at the hang-up ("3", NO CARRIER in numbers) is
// not the far end's words: the terminal shows only what the far end said.
TEST(OnlinePause, AFarEndThatHangsUpLeavesItsWordsAndNotTheModemsResultCode) {
  PausingDesk p([] {
    auto far = std::make_unique<pc::ScriptedFarEnd>();
    far->expect("x").say("bye").pause(kSecond).drop_line();
    return far;
  });
  p.call();
  OnlineDesk& k = p.k;
  k.type("x");
  k.advance(5 * kSecond);
  EXPECT_EQ(k.status(), "Carrier lost.  Press RETURN to continue.");
  EXPECT_EQ(k.work_row(0), "bye");
  EXPECT_EQ(k.work_row(1), "");
}

TEST(OnlinePause, ACarrierLostAfterTheCallWasTakenUpEndsItAtTheMainScreen) {
  PausingDesk p(hangs_up_soon);
  p.call();
  OnlineDesk& k = p.k;
  k.type("x");
  k.key("F8");
  k.advance(2 * kSecond);
  k.key("ALT-M");
  ASSERT_EQ(k.title(), "ON-LINE");
  EXPECT_EQ(k.online().carrier_check_off, 0);
  k.advance(10 * kSecond);
  EXPECT_EQ(k.status(), "Carrier lost.  Press RETURN to continue.");
  k.key("ENTER");
  EXPECT_EQ(k.title(), " MODEM");
  EXPECT_EQ(k.work_row(0), "    NAME       PHONE NUMBER                   PBX LDS BAUD PARITY");
  EXPECT_FALSE(p.modem.off_hook());
  // ESC leaves the pop-up as any main screen does.
  k.key("ESC");
  EXPECT_EQ(k.d.screen(), p.application_screen);
}

}  // namespace
