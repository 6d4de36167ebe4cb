// DWVSETUP's file carried by modemcfg and voicecfg into the executables, and
// from there onto both resident programs' main screens.
#include <gtest/gtest.h>

#include "dwvsetup_desk.h"
#include "pc/line/serial_test_lines.h"

namespace setup_test {
namespace {

// Row r of the screen from column `column` for `n` cells, as UTF-8.
std::string window_row(desk::Desk& d, int r, int column, int n) {
  std::string out;
  for (int c = column; c < column + n; ++c)
    out.push_back(static_cast<char>(d.cell(r, c).character));
  return out;
}

// The configurators carry config.dwv into both programs, which then install
// on a cleared screen.
void carry_and_install(desk::Desk& d) {
  for (const char* command : {"modemcfg\r", "voicecfg\r", "ktmodem\r", "ktvoice\r", "cls\r"})
    d.type(command);
}

TEST(SetupChain, TheAnswersReachBothResidentProgramsMainScreens) {
  SetupDesk s;
  s.start();
  // PBX 9 with delay 2, service 10288 with user 4711 and delay 20.
  s.type("\r\r\ry9\r2\ry10288\r4711\r20\r\r");
  // Voice: 555-1234 without PBX, 555-0200 without the service, an empty third.
  s.type(
      "\r"
      "555-1234\rn\r\r"
      "555-0200\r\rn\r"
      "\r\r\r\r");
  // Modem: Library 1200 baud even parity VT52, Work 2400 full screen, an empty third.
  s.type(
      "\r45\rn"
      "Library\r555-9876\r\rnn \rS(\"\\R\")\r  \r \r\r"
      "Work\r555-0300\rn\ry\r\r   \r\r\r" +
      std::string(10, '\r'));
  s.type("\r");
  ASSERT_EQ(s.row(2), "CONFIG.DWV created.");
  desk::Desk& d = s.desk();
  carry_and_install(d);

  d.press("ALT-M");
  EXPECT_EQ(window_row(d, 4, 2, 66),
            "F2                                            N   N  300   None   ");
  EXPECT_EQ(window_row(d, 5, 2, 66),
            "F3 Library    555-9876                        Y   N  1200  Even   ");
  EXPECT_EQ(window_row(d, 6, 2, 66),
            "F4 Work       555-0300                        N   Y  2400  None   ");
  EXPECT_EQ(window_row(d, 7, 2, 66),
            "F5                                            Y   Y  AUTO  None   ");
  d.press("ESC");
  EXPECT_EQ(d.screen().find("Library"), std::string::npos) << "the window has closed";

  d.press("ALT-V");
  EXPECT_EQ(window_row(d, 17, 2, 28), "F3 555-1234            N   Y");
  EXPECT_EQ(window_row(d, 18, 2, 28), "F4 555-0200            Y   N");
  EXPECT_EQ(window_row(d, 19, 2, 28), "F5                     Y   Y");
}

// A file written by hand, without the general lines: both programs start on
// COM1 without a PBX prefix, a speed of 9600 and a parity of another letter
// show as stored and open the port so, and the tail of a long login line sets
// no voice preset.
TEST(SetupChain, AHandWrittenFileReachesTheMainScreensAndTheLineAsItReads) {
  desk::Desk d;
  pc::ScriptedLine line;
  d.machine().attach_serial(1, &line);
  d.write_file("config.dwv",
               file_of({
                   pad("PHONE1 :", 15, "555-0101"),
                   pad("PHONE1 PBX :", 11, "Y"),
                   pad("MODEM1 :", 15, "555-0100"),
                   pad("MODEM1 PBX :", 11, "Y"),
                   pad("MODEM1 BAUD :", 10, "9600"),
                   pad("MODEM2 :", 15, "555-0200"),
                   pad("MODEM2 BAUD :", 10, "1200"),
                   pad("MODEM2 PARITY :", 8, "X"),
                   pad("MODEM3 LOGIN :", 9,
                       "S(\"" + std::string(53, 'x') + "PHONE3 :               777-7777\")"),
               }));
  carry_and_install(d);

  d.press("ALT-M");
  EXPECT_EQ(window_row(d, 5, 2, 66),
            "F3            555-0100                        Y   N  9600  None   ");
  EXPECT_EQ(window_row(d, 6, 2, 66),
            "F4            555-0200                        N   N  1200  None   ");
  d.press("F3");
  d.advance(3 * pc::kSecond);
  EXPECT_EQ(line.format().baud, 9600u);
  EXPECT_NE(line.transmitted_text().find("DT555-0100"), std::string::npos)
      << "no PBX prefix of modemcfg's own: " << line.transmitted_text();
  d.press("ESC");
  ASSERT_EQ(d.screen().find("555-0100"), std::string::npos)
      << "ESC has left the dial and the pop-up";
  line = pc::ScriptedLine{};
  d.press("ALT-M");
  d.press("F4");
  d.advance(3 * pc::kSecond);
  EXPECT_EQ(line.format().data_bits, 8) << "the parity X is stored as N";
  EXPECT_NE(line.transmitted_text().find("DT555-0200"), std::string::npos)
      << line.transmitted_text();
  d.press("ESC");

  d.press("ALT-V");
  EXPECT_EQ(window_row(d, 17, 2, 28), "F3 555-0101            Y   N");
  EXPECT_EQ(window_row(d, 19, 2, 28), "F5                     N   N")
      << "no preset from the login's tail";
  line = pc::ScriptedLine{};
  d.press("F3");
  d.advance(3 * pc::kSecond);
  EXPECT_NE(line.transmitted_text().find("555-0101"), std::string::npos)
      << "KTVOICE dials on COM1 as KTMODEM does: " << line.transmitted_text();
}

}  // namespace
}  // namespace setup_test
