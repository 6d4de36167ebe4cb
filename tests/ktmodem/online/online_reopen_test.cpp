// SETUP C left and the view switched open the port again: whatever the remote
// sent meanwhile is kept, in the receive ring and in a capture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "tests/ktmodem/online/flow_controlled_sender.h"
#include "tests/ktmodem/online/online_desk.h"

namespace {

using onlinetest::FlowControlledSender;
using onlinetest::kMillisecond;
using onlinetest::kSecond;
using onlinetest::OnlineDesk;

// Numbered lines of 12 bytes, `lines` of them.
std::string numbered(int lines) {
  std::string text;
  for (int i = 1; i <= lines; ++i) {
    char line[16];
    std::snprintf(line, sizeof line, "line %05d\r\n", i);
    text += line;
  }
  return text;
}

// On line from the main screen at 9600 baud in the window, capturing to
// CAP.TXT.
void go_online_capturing(OnlineDesk& k, bool xon_xoff) {
  k.block().entry_screen[0] = 0;
  k.data().serial.port_speed_code = 0xE0;
  k.data().serial.xon_xoff_enabled = xon_xoff ? 1 : 0;
  k.key("ALT-M");
  k.key("F6", 4 * kSecond);
  ASSERT_EQ(k.title(), "ON-LINE");
  k.key("F3");
  k.type("cap.txt");
  k.key("ENTER");
  ASSERT_EQ(k.online().transfer_state, 1);
}

struct Case {
  bool xon_xoff;
  // How long SETUP C stays open each time: with the handshake on, long
  // enough for the receive handler to stop the remote at half a ring; with
  // it off, short of a full ring.
  onlinetest::Nanos in_setup;
};

// On line from the main screen at 9600 baud in the window, capturing, the
// remote sending all the while: five visits to SETUP C, five switches of the
// view, and the capture holds every byte.
TEST(OnlineReopen, ACaptureAcrossSetupCAndViewSwitchesIsExact) {
  for (const Case c : {Case{true, 2 * kSecond}, Case{false, 500 * kMillisecond}}) {
    const std::string text = numbered(1700);
    FlowControlledSender far(text);
    OnlineDesk k(&far);
    ASSERT_NO_FATAL_FAILURE(go_online_capturing(k, c.xon_xoff));

    far.start();
    for (int i = 0; i < 5; ++i) {
      k.advance(300 * kMillisecond);
      k.key("F4", c.in_setup);
      ASSERT_EQ(k.title(), "SETUP C") << i;
      k.key("ESC", 200 * kMillisecond);
      ASSERT_EQ(k.title(), "ON-LINE") << i;
    }
    for (int i = 0; i < 5; ++i) {
      k.key("F6");
      k.key("F2");
      k.key("ESC", 300 * kMillisecond);
      ASSERT_EQ(k.data().full_screen, i % 2 == 0 ? 1 : 0) << i;
    }
    for (int s = 0; s < 60 && far.sent() < far.text_size(); ++s) k.advance(kSecond);
    k.advance(kSecond);
    ASSERT_EQ(far.sent(), far.text_size()) << "the remote was let go again";
    k.key("F3");
    ASSERT_EQ(k.online().transfer_state, 0);
    const std::string got = k.d.read_file("CAP.TXT");
    EXPECT_EQ(got.size(), text.size()) << c.xon_xoff;
    EXPECT_TRUE(got == text) << c.xon_xoff;
    if (c.xon_xoff)
      EXPECT_EQ(far.flow().back(), '\x11');
    else
      EXPECT_EQ(far.flow(), "") << "no handshake bytes when it is off";
  }
}

// Leaving SETUP C programs the divisor through the BIOS, which sets DLAB with
// 5 data bits for the moment it takes: the byte then on the wire still comes
// in whole, at its time, wherever in its character time the program is. The
// handshake is off, so the remote goes on sending through every reopening.
TEST(OnlineReopen, TheByteOnTheWireWhileThePortIsProgrammedComesInWhole) {
  const std::string text = numbered(1000);
  FlowControlledSender far(text);
  OnlineDesk k(&far);
  ASSERT_NO_FATAL_FAILURE(go_online_capturing(k, false));

  far.start();
  // A character time at 9600 baud is 1042 us: ESC lands at ten points of it.
  for (int i = 0; i < 10; ++i) {
    k.key("F4", 100 * kMillisecond);
    ASSERT_EQ(k.title(), "SETUP C") << i;
    k.key("ESC", 100 * kMillisecond + (i + 1) * 100 * pc::kMicrosecond);
    ASSERT_EQ(k.title(), "ON-LINE") << i;
  }
  for (int s = 0; s < 30 && far.sent() < far.text_size(); ++s) k.advance(kSecond);
  k.advance(kSecond);
  ASSERT_EQ(far.sent(), far.text_size());
  k.key("F3");
  ASSERT_EQ(k.online().transfer_state, 0);
  const std::string got = k.d.read_file("CAP.TXT");
  EXPECT_EQ(got.size(), text.size());
  EXPECT_TRUE(got == text)
      << "first difference at "
      << std::mismatch(got.begin(), got.end(), text.begin(), text.end()).first - got.begin();
}

}  // namespace
