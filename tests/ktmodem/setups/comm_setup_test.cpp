// SETUP C over the main screen and over on-line mode: the message line, the
// cycles of speed and parity, test mode, the XON/XOFF toggle, the break, and
// what on-line mode does with the codes once the setup is left.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/devices/speaker.h"
#include "tests/ktmodem/setups/setup_desk.h"

namespace {

using setuptest::kMillisecond;
using setuptest::kSecond;
using setuptest::OnlineDesk;

std::string message(std::string_view speed, std::string_view parity, bool test, bool xon) {
  return "BAUD: " + std::string(speed) + "  PARITY: " + std::string(parity) +
         (test ? "TEST ON  " : "         ") + (xon ? "XON/XOFF: ON   " : "XON/XOFF: OFF  ") +
         "ESC to exit";
}

// The pop-up's main screen, then F7 SETC.
void open_from_main_screen(OnlineDesk& k) {
  k.key("ALT-M");
  k.key("F7");
  ASSERT_EQ(k.title(), "SETUP C");
}

TEST(CommSetup, ShowsItsMenuAndTheCurrentCodes) {
  OnlineDesk k;
  k.data().serial.port_speed_code = 0xA0;
  k.data().serial.port_line_code = 0x0A;
  open_from_main_screen(k);
  EXPECT_EQ(setuptest::small_menu(k), "F1HELP F2BAUD F3PARI F4BRK  F5TEST F6XOFF");
  EXPECT_EQ(k.text(9, 73, 6), "      ") << "the main menu's last items are gone";
  EXPECT_EQ(k.status(), message("2400", "O  ", false, true));
  EXPECT_EQ(k.d.cursor(), (std::pair<int, int>{10, 2}));
  EXPECT_EQ(k.work_row(1).substr(0, 3), " F2") << "the directory stays behind it";
}

TEST(CommSetup, BaudCyclesThroughTheSpeedTableAndNinePressesComeBack) {
  OnlineDesk k;
  open_from_main_screen(k);
  const std::vector<std::string> names = {" 110", " 150", " 300", " 600", "1200",
                                          "2400", "4800", "9600", "AUTO"};
  for (const std::string& name : names) {
    k.key("F2");
    EXPECT_EQ(k.status(), message(name, "N  ", false, true)) << name;
  }
  EXPECT_EQ(k.data().serial.port_speed_code, 0xFF);
}

TEST(CommSetup, CodesOutsideTheTablesStepToTheirFirstValues) {
  struct Case {
    std::uint8_t speed, line;
    std::string shown_before, shown_after;  // message lines
    std::uint8_t speed_after, line_after;
  };
  const std::vector<Case> cases = {
      // An unknown speed shows no name and counts as AUTO; an unknown parity
      // shows as none and steps to even.
      {0x50, 0x07, message("", "N  ", false, true), message(" 110", "E  ", false, true), 0x00,
       0x1A},
      {0xE0, 0x03, message("9600", "N  ", false, true), message("AUTO", "E  ", false, true), 0xFF,
       0x1A},
      {0x00, 0x1A, message(" 110", "E  ", false, true), message(" 150", "O  ", false, true), 0x20,
       0x0A},
      {0x40, 0x0A, message(" 300", "O  ", false, true), message(" 600", "N  ", false, true), 0x60,
       0x03},
  };
  for (const Case& c : cases) {
    OnlineDesk k;
    k.data().serial.port_speed_code = c.speed;
    k.data().serial.port_line_code = c.line;
    open_from_main_screen(k);
    EXPECT_EQ(k.status(), c.shown_before);
    k.key("F2");
    k.key("F3");
    EXPECT_EQ(k.status(), c.shown_after);
    EXPECT_EQ(k.data().serial.port_speed_code, c.speed_after);
    EXPECT_EQ(k.data().serial.port_line_code, c.line_after);
  }
}

TEST(CommSetup, TestModeAndXonXoffToggle) {
  struct Case {
    const char* name;
    std::uint8_t enabled, request;  // before F6
    bool shown_on;                  // before
    std::uint8_t enabled_after;     // after F6; the request is cleared
  };
  const std::vector<Case> cases = {
      {"on", 1, 0, true, 0},
      {"on with a stop request pending", 1, 1, true, 0},
      {"off with a request left over shows on", 0, 2, true, 0},
      {"off", 0, 0, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OnlineDesk k;
    k.data().serial.xon_xoff_enabled = c.enabled;
    k.data().serial.flow_request = c.request;
    open_from_main_screen(k);
    EXPECT_EQ(k.status(), message("AUTO", "N  ", false, c.shown_on));
    k.key("F6");
    EXPECT_EQ(k.data().serial.xon_xoff_enabled, c.enabled_after);
    EXPECT_EQ(k.data().serial.flow_request, 0);
    EXPECT_EQ(k.status(), message("AUTO", "N  ", false, c.enabled_after != 0));
  }

  // Off and on again: the request that was pending is gone.
  OnlineDesk k;
  k.data().serial.flow_request = 1;
  open_from_main_screen(k);
  k.key("F6");
  k.key("F6");
  EXPECT_EQ(k.data().serial.xon_xoff_enabled, 1);
  EXPECT_EQ(k.data().serial.flow_request, 0);
  k.key("F5");
  EXPECT_EQ(k.status(), message("AUTO", "N  ", true, true));
  EXPECT_EQ(k.data().serial.test_mode, 1);
  k.key("F5");
  EXPECT_EQ(k.data().serial.test_mode, 0);
}

TEST(CommSetup, MenuKeysHelpAndEsc) {
  OnlineDesk k;
  open_from_main_screen(k);
  // numpad - from F1HELP wraps to F6XOFF; RETURN runs it.
  k.key("KP-");
  EXPECT_EQ(k.d.cell(8, 73).attribute, 0x07) << "F6XOFF highlighted";
  k.key("ENTER");
  EXPECT_EQ(k.data().serial.xon_xoff_enabled, 0);
  k.key("KP+");
  k.key("KP+");
  k.key("CTRL-E");
  EXPECT_EQ(k.data().serial.port_speed_code, 0x00) << "F2BAUD from AUTO";

  const std::uint64_t tones = k.machine().speaker().tones_started();
  k.key("A");
  EXPECT_EQ(k.machine().speaker().tones_started(), tones + 1);

  k.key("F1");
  EXPECT_EQ(k.work_row(0), "               COMMUNICATIONS PARAMETERS");
  k.key("ESC");
  EXPECT_EQ(k.title(), "SETUP C");
  EXPECT_EQ(k.status(), message(" 110", "N  ", false, false));

  // Esc: the main screen is drawn again, its selection as it was.
  k.key("ESC");
  EXPECT_EQ(k.title(), " MODEM");
  EXPECT_EQ(k.text(9, 73, 6), "F7SETC");
  k.key("ESC");
  k.key("ALT-M");
  k.key("F7");
  EXPECT_EQ(k.d.cell(4, 73).attribute, 0x07) << "F2BAUD still highlighted";
}

// On line, leaving the setup opens the port again: the codes chosen take
// effect (AUTO as 300 baud) and a break sent from the setup ends.
TEST(CommSetup, OnLineTheCodesTakeEffectAndTheBreakLastsUntilEsc) {
  pc::ScriptedLine line;
  OnlineDesk k(&line);
  k.data().serial.port_speed_code = 0x80;
  setuptest::go_online(k);
  EXPECT_EQ(line.format().baud, 1200u);

  k.key("F4");
  EXPECT_EQ(k.title(), "SETUP C");
  EXPECT_EQ(k.status(), message("1200", "N  ", false, true));
  // The break starts after a short pause of the driver's.
  k.key("F4", 500 * kMillisecond);
  EXPECT_TRUE(line.in_break());
  EXPECT_EQ(k.status(), message("1200", "N  ", false, true));
  k.key("F2");
  k.key("F3");
  EXPECT_TRUE(line.in_break()) << "until SETUP C is left";
  k.key("ESC");
  EXPECT_FALSE(line.in_break());
  EXPECT_EQ(line.format().baud, 2400u);
  EXPECT_EQ(line.format().parity, 'E');
  EXPECT_EQ(line.format().data_bits, 7);
  EXPECT_EQ(k.title(), "ON-LINE");
  EXPECT_EQ(k.status(), "F1 for Help.  F9 to EXIT.");
  EXPECT_EQ(k.text(3, 73, 6), "F1HELP");
  EXPECT_EQ(k.text(10, 73, 6), "F8PAUS");

  // Three more steps reach AUTO, which opens the port at 300 baud.
  k.key("F4");
  for (int i = 0; i < 3; ++i) k.key("F2");
  EXPECT_EQ(k.status(), message("AUTO", "E  ", false, true));
  k.key("ESC");
  EXPECT_EQ(line.format().baud, 300u);
  EXPECT_EQ(k.data().serial.port_speed_code, 0xFF);

  // The terminal goes on.
  line.send("ok");
  k.advance(500 * kMillisecond);
  EXPECT_EQ(k.work_row(0), "ok");
}

// From the main screen nothing opens the port after the setup: leaving the
// setup ends the break itself, and the application runs on a line at rest.
TEST(CommSetup, FromTheMainScreenTheBreakEndsWhenTheSetupIsLeft) {
  pc::ScriptedLine line;
  OnlineDesk k(&line);
  open_from_main_screen(k);
  k.key("F4", 500 * kMillisecond);
  EXPECT_TRUE(line.in_break());
  k.key("ESC");
  EXPECT_FALSE(line.in_break());
  EXPECT_EQ(k.title(), " MODEM") << "the main screen";
  k.key("ESC");
  k.advance(kSecond);
  EXPECT_FALSE(line.in_break());
}

// In the full screen without menus the terminal owns the bottom rows: they
// are the same once the setup is left.
TEST(CommSetup, TheFullScreensBottomRowsComeBack) {
  pc::ScriptedLine line;
  OnlineDesk k(&line);
  k.block().menus_off[0] = 1;
  setuptest::go_online(k, true);
  for (int r = 23; r < 25; ++r)
    for (int c = 0; c < 80; ++c)
      k.machine().memory().write16(0xB8000 + static_cast<std::uint32_t>((r * 80 + c) * 2),
                                   static_cast<std::uint16_t>(0x0700 | ('a' + (r + c) % 26)));
  const std::string row23 = k.full_row(23), row24 = k.full_row(24);
  k.key("F4");
  EXPECT_EQ(setuptest::full_menu(k), "F1HELP F2BAUD F3PARI F4BRK  F5TEST F6XOFF");
  EXPECT_EQ(k.full_row(24), message("AUTO", "N  ", false, true));
  EXPECT_EQ(k.d.cursor(), (std::pair<int, int>{24, 0}));
  k.key("F1");
  k.key("ESC");
  EXPECT_EQ(k.full_row(24), message("AUTO", "N  ", false, true)) << "after help, drawn again";
  k.key("ESC");
  EXPECT_EQ(k.full_row(23), row23);
  EXPECT_EQ(k.full_row(24), row24);
  EXPECT_EQ(k.d.cell(24, 5).attribute, 0x07);
}

}  // namespace
