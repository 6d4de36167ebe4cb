// The modem presets: question, dialing interval, full screen, the preset form
// with its thirteen steps and the login scripts, and the modem block they
// append to config.dwv.
#include <gtest/gtest.h>

#include "dwvsetup_desk.h"
#include "pc/devices/speaker.h"

namespace setup_test {
namespace {

constexpr std::string_view kDeclineVoice = "n";
// A std::string copy of the view, so that the key sequences below can be put together with +.
const std::string kPlain(kPlainPreset);

// The file of an earlier run: general defaults, no voice lines, and the given preset before two
// default ones. Its values return as proposals in the next run, which lets a test tell a kept
// value from an emptied one.
std::string previous_with(const ModemPreset& first) {
  ModemBlock b;
  b.presets[0] = first;
  return file_of(joined(general_lines({}), modem_lines(b)));
}

// A case that changes general must change expected_general with it. If it sets up PBX and service,
// a plain preset also takes ten RETURNs instead of eight, because the PBX and long-distance flags
// are then asked.
struct ModemCase {
  const char* name;
  std::string previous;  // config.dwv before the run, empty for none
  std::string keys;      // from the modem question to the third preset's review
  ModemBlock expected;
  std::string_view general = kPlainGeneral;
  General expected_general = {};
};

ModemBlock with_first(ModemPreset p, ModemBlock b = {}) {
  b.presets[0] = p;
  return b;
}

// In the filled preset, 45 is the interval and y the general full-screen answer; after name and
// number, n declines full screen for the preset itself. One space steps DUMB to VT52, two step
// AUTO over 300 to 1200, and one steps N to E. The general FULL does not carry over: the presets
// stay at MINI.
TEST(ModemDialogue, PresetsReachTheModemBlock) {
  const std::string old =
      previous_with({.name = "Old", .number = "555-0000", .login = R"(S("x"))"});
  // The two backslash cases start from this file to show that the stored value is emptied, not
  // kept. In the name the question comes again, so nine RETURNs follow the bad text; in the number
  // the dialogue goes straight on to full screen.
  const ModemCase cases[] = {
      {"RETURN throughout", "", "\r\r\r" + kPlain + kPlain + kPlain, {}},
      {"a filled preset, interval and full screen", "",
       "\r45\ry"
       "Library\r555-9876\rn \rP(2)S(\"\\R\")\r  \r \r\r" +
           kPlain + kPlain,
       with_first({.name = "Library",
                   .number = "555-9876",
                   .baud = "1200",
                   .parity = "E",
                   .login = R"(P(2)S("\R"))",
                   .terminal = "VT52"},
                  {.cycle = " 45", .screen = "FULL"})},
      {"with PBX and service both flags are asked",
       "",
       "\r\r\r"
       "\r\rn\ry\r\r\r\r\r"
       "\r\r\r\r\r\r\r\r\r\r"
       "\r\r\r\r\r\r\r\r\r\r",
       {.presets = {{.ld = "Y", .pbx = "N", .screen = "FULL"},
                    {.ld = "Y", .pbx = "Y"},
                    {.ld = "Y", .pbx = "Y"}}},
       kPbxAndServiceGeneral,
       pbx_and_service()},
      {"wrong flag and full-screen keys beep and are passed over",
       "",
       "\r\r\r"
       "\r\rxy"
       "qn"
       "?y\r\r\r\r\r"
       "\r\r\r\r\r\r\r\r\r\r"
       "\r\r\r\r\r\r\r\r\r\r",
       {.presets = {{.ld = "N", .pbx = "Y", .screen = "FULL"},
                    {.ld = "Y", .pbx = "Y"},
                    {.ld = "Y", .pbx = "Y"}}},
       kPbxAndServiceGeneral,
       pbx_and_service()},
      {"a negative interval is refused and RETURN keeps the proposal",
       "",
       "\r-5\r\r\r" + kPlain + kPlain + kPlain,
       {}},
      {"an interval of letters reads as 0",
       "",
       "\rabc\r\r" + kPlain + kPlain + kPlain,
       {.cycle = " 0"}},
      {"a wrong key at the general full-screen question asks it again",
       "",
       "\r\rxy" + kPlain + kPlain + kPlain,
       {.screen = "FULL"}},
      {"a service name of letters and signs is taken", "",
       "\r\r\rBob's BBS!\r\r\r\r\r\r\r\r" + kPlain + kPlain, with_first({.name = "Bob's BBS!"})},
      {"a service name of 17 characters is cut to 14", "",
       "\r\r\rABCDEFGHIJKLMNOPQ\r\r\r\r\r\r\r\r\r" + kPlain + kPlain,
       with_first({.name = "ABCDEFGHIJKLMN"})},
      {"a backslash empties the service name and asks again", old,
       "\r\r\ra\\b\r\r\r\r\r\r\r\r\r" + kPlain + kPlain,
       with_first({.number = "555-0000", .login = R"(S("x"))"})},
      {"a backslash empties the number and goes on", old,
       "\r\r\r\r1\\2\ry\r\r\r\r\r" + kPlain + kPlain,
       with_first({.name = "Old", .login = R"(S("x"))", .screen = "FULL"})},
      {"a number with bad characters is proposed again", "",
       "\r\r\r\r555 x\r\r\r\r\r\r\r\r" + kPlain + kPlain, with_first({.number = "555 x"})},
      {"four keys at the baud rate come back to AUTO",
       "",
       "\r\r\r\r\r\r\r\r    \r\r\r" + kPlain + kPlain,
       {}},
      {"three keys at the baud rate give 2400", "", "\r\r\r\r\r\r\r\r   \r\r\r" + kPlain + kPlain,
       with_first({.baud = "2400"})},
      {"three keys at the terminal type come back to DUMB",
       "",
       "\r\r\r\r\r\r   \r\r\r\r\r" + kPlain + kPlain,
       {}},
      {"an unknown terminal type steps to DUMB",
       previous_with({.terminal = "ANSI"}),
       "\r\r\r\r\r\r \r\r\r\r\r" + kPlain + kPlain,
       {}},
      {"parity steps E, O, N", "", "\r\r\r\r\r\r\r\r\r  \r\r" + kPlain + kPlain,
       with_first({.parity = "O"})},
      {"a parity of another letter ends its step at the first key", previous_with({.parity = "X"}),
       "\r\r\r\r\r\r\r\r\rx\r" + kPlain + kPlain, with_first({.parity = "X"})},
      {"n at the review edits the preset again as it stands", "",
       "\r\r\rA\r\r\r \r\r\r\rn"
       "B\r\r\r\r\r\r\r\r" +
           kPlain + kPlain,
       with_first({.name = "B", .terminal = "VT52"})},
  };
  for (const ModemCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetupDesk s;
    // Written before the start, so that the program finds it. Without it the run begins from the
    // defaults.
    if (!c.previous.empty()) s.put_config(c.previous);
    s.start();
    s.type(c.general);
    s.type(kDeclineVoice);
    s.type(c.keys);
    // Shows that the keys ended exactly on the third review: one too few would leave the review
    // up, one too many would already have dismissed this screen.
    EXPECT_EQ(s.row(14, 20), "Press any key to continue.");
    s.type("\r");
    EXPECT_EQ(s.config(),
              file_of(joined(general_lines(c.expected_general), modem_lines(c.expected))));
    EXPECT_EQ(s.row(2), "CONFIG.DWV created.");
    EXPECT_TRUE(s.at_prompt());
  }
}

// The runs start with S("x") on file, so that value in stored means the entry was refused or blank
// and the old script was kept.
struct LoginCase {
  const char* name;
  std::string typed;  // at the login step, each entry ending with RETURN
  std::string stored;
};

TEST(ModemDialogue, LoginScriptsAreCheckedBeforeTheyAreStored) {
  const std::string full = R"(P(5)S("string")W("string",30)K("string1","string2"))";
  // The two long entries sit on either side of the limit: S(" and ") add 5 characters, so 122
  // letters make 127, which is taken, and 123 make 128, which is dropped.
  const LoginCase cases[] = {
      {"valid", full + "\r", full},
      {"valid with the spaces between commands removed",
       R"( P(5)  S("string") W("string",30) K("string1","string2")  )"
       "\r",
       full},
      {"lower case commands",
       R"(p()w("string",)k("string"))"
       "\r",
       R"(p()w("string",)k("string"))"},
      {"a quoted string goes on past a quote after a backslash",
       R"(S("a\"b"))"
       "\r",
       R"(S("a\"b"))"},
      {"P(5 is asked again; RETURN keeps the previous script", "P(5\r\r", R"(S("x"))"},
      {"P( 5) is asked again", "P( 5)\rP(6)\r", "P(6)"},
      {"X(...) is asked again",
       R"(X("string"))"
       "\rS(\"y\")\r",
       R"(S("y"))"},
      {"an unterminated string is asked again",
       R"(S("string))"
       "\r\r",
       R"(S("x"))"},
      {"only spaces keep the previous script", "    \r", R"(S("x"))"},
      {"an entry of 128 characters is dropped", "S(\"" + std::string(123, 'a') + "\")\r\r",
       R"(S("x"))"},
      {"an entry of 127 characters is taken", "S(\"" + std::string(122, 'a') + "\")\r",
       "S(\"" + std::string(122, 'a') + "\")"},
  };
  for (const LoginCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetupDesk s;
    s.put_config(previous_with({.login = R"(S("x"))"}));
    s.start();
    s.type(kPlainGeneral);
    s.type(kDeclineVoice);
    // Three RETURNs pass the modem question, interval and full screen; four more pass name,
    // number, full screen and terminal type. No flags are asked, as the general part sets up
    // neither PBX nor service.
    s.type(
        "\r\r\r"
        "\r\r\r\r");  // to preset 1's login step
    // An ASSERT, because from a wrong step the keys would answer other questions. A failure ends
    // the whole test, later cases included.
    ASSERT_EQ(s.cursor(), std::make_pair(10, 1));
    s.type(c.typed);
    // One more refusal would have left the cursor at the login field, so this also shows that the
    // last entry was accepted.
    ASSERT_EQ(s.cursor(), std::make_pair(12, 32)) << "at the baud rate";
    s.type("\r\r\r" + kPlain + kPlain + "\r");
    EXPECT_EQ(s.config(),
              file_of(joined(general_lines({}), modem_lines(with_first({.login = c.stored})))));
  }
}

TEST(ModemDialogue, QuestionIntervalAndFullScreenScreens) {
  SetupDesk s;
  std::uint64_t tones = 0;
  // The flag is added as 0 or 1, so a tone counts when it starts and not when it stops.
  s.desk().machine().speaker().on_tone = [&](bool on, std::uint32_t) { tones += on; };
  s.start();
  s.type(kPlainGeneral);
  s.type(kDeclineVoice);
  EXPECT_EQ(s.row(5), "Do you want to set up dialwave (y/n)? Y");
  EXPECT_EQ(s.row(7), "Press RETURN to use the proposed response.");
  EXPECT_EQ(s.cursor(), std::make_pair(5, 39));
  s.type("x");
  EXPECT_EQ(tones, 1u) << "a wrong key beeps";
  EXPECT_EQ(s.cursor(), std::make_pair(5, 39));
  s.type("y");
  EXPECT_EQ(s.row(7, 20), "Press RETURN to use the proposed response");
  EXPECT_EQ(s.row(5, 20), "Time between dialing attempts (seconds):  30");
  // Column 62 is the 3 of 30: the label takes 40 characters from column 20 and two blanks follow.
  EXPECT_EQ(s.cursor(), std::make_pair(5, 62));
  s.type("\r");
  EXPECT_EQ(s.row(7, 20), "Press RETURN to use the proposed response");
  EXPECT_EQ(s.row(5, 20), "Full screen mode (y/n)? N");
  EXPECT_EQ(s.cursor(), std::make_pair(5, 44));
  s.type("x");
  // The count stays at 1: unlike the question before, this one passes over a wrong key silently.
  EXPECT_EQ(tones, 1u) << "no beep here";
  EXPECT_EQ(s.row(5, 20), "Full screen mode (y/n)? N");
  s.type("\r");
  EXPECT_EQ(s.row(1, 30), "DialWave Setup");
}

// A single walk through preset 1. The checks depend on their order, since each key acts on the
// step where the one before left the dialogue.
TEST(ModemDialogue, ThePresetFormAndItsSteps) {
  SetupDesk s;
  s.start();
  // PBX and service are needed for the form to show Y at both flags and for the two flag questions
  // to come up between number and full screen.
  s.type(kPbxAndServiceGeneral);
  s.type(kDeclineVoice);
  s.type("\r\r\r");
  const std::vector<std::pair<int, std::string>> form = {
      {1, "                             DialWave Setup"},
      {3, "    SERVICE NAME 1          --"},
      {4, "    PHONE                   --"},
      {6, "    PBX                     -- Y            LONG DISTANCE           -- Y"},
      {7, "    FULL SCREEN             -- N            TERMINAL TYPE           -- DUMB"},
      {9, "    AUTO LOGIN"},
      {12, "    BAUD RATE               -- AUTO"},
      {13, "    PARITY                  -- N"},
      {20, "    Enter information service name."},
  };
  for (const auto& [row, text] : form) EXPECT_EQ(s.row(row), text) << "row " << row;
  EXPECT_EQ(s.cursor(), std::make_pair(3, 32));

  s.type("Library\r");
  EXPECT_EQ(s.row(20, 5), "Enter a phone number.");
  EXPECT_EQ(s.cursor(), std::make_pair(4, 32));
  s.type("555-9876\r");
  EXPECT_EQ(s.row(18, 5), "Press RETURN to use the proposed response.");
  EXPECT_EQ(s.row(20, 5), "Use PBX for this number (y/n)? Y");
  EXPECT_EQ(s.cursor(), std::make_pair(20, 36));
  s.type("n");
  EXPECT_EQ(s.text(6, 32, 12), "N           ");
  EXPECT_EQ(s.row(20, 5), "Use long distance for this number (y/n)? Y");
  EXPECT_EQ(s.cursor(), std::make_pair(20, 46));
  s.type("\r");
  EXPECT_EQ(s.row(20, 5), "Full screen mode (y/n)? N");
  EXPECT_EQ(s.cursor(), std::make_pair(20, 29));
  s.type("y");
  EXPECT_EQ(s.text(7, 32, 1), "Y");
  EXPECT_EQ(s.row(20, 5), "Press SPACE to change the terminal type.");
  EXPECT_EQ(s.cursor(), std::make_pair(7, 72));
  // Three presses run the full circle, so RETURN afterwards leaves the type at DUMB.
  for (const char* shown : {"VT52", "VT100", "DUMB"}) {
    s.type(" ");
    EXPECT_EQ(s.row(7, 72), shown);
    EXPECT_EQ(s.cursor(), std::make_pair(7, 72));
  }
  s.type("\r");
  // The help takes rows 16 to 24, including rows 18 and 20 where the hint and the prompts stood.
  const std::vector<std::pair<int, std::string>> help = {
      {16, "    Enter auto-login string.  You may enter up to 127 characters"},
      {17, ""},
      {18, "    P(nn)                       Pause for nn seconds"},
      {19, "    W(\"string\"[,nn])            Wait for string \"string\", up to nn seconds"},
      {20, "    S(\"string\")                 Send string \"string\""},
      {21, "    K(\"string1\"[,\"string2\"])    Prompt with \"string1\", send user-input string,"},
      {22, "                                send \"string2\", if specified"},
      {23, "    Special Characters:      \\R  Return      \\\"  Quote   \\B  Backspace"},
      {24, "      ^a  CTRL of letter a   \\N  Linefeed    \\T  Tab     \\\\  Backslash"},
  };
  for (const auto& [row, text] : help) EXPECT_EQ(s.row(row), text) << "row " << row;
  EXPECT_EQ(s.cursor(), std::make_pair(10, 1));

  // An invalid script comes back with the help and the previous (empty) script.
  s.type("S(\"no end\r");
  EXPECT_EQ(s.row(10), "");
  EXPECT_EQ(s.row(16, 5), "Enter auto-login string.  You may enter up to 127 characters");
  EXPECT_EQ(s.cursor(), std::make_pair(10, 1));
  // One that runs past 127 characters is dropped and the form comes back whole.
  s.type(std::string(200, 'p') + "\r");
  // The 200 characters echo from row 10, column 1, and at 80 to a row they reach column 40 of row
  // 12, over the baud rate. Hence the checks that the form is whole again.
  EXPECT_EQ(s.row(10), "");
  EXPECT_EQ(s.row(12), "    BAUD RATE               -- AUTO");
  EXPECT_EQ(s.row(13), "    PARITY                  -- N");
  EXPECT_EQ(s.row(3, 32), "Library");
  const std::string script = " S(\"" + std::string(90, 'x') + "\") W(\"ok\",5) ";
  s.type(script + "\r");
  const std::string stored = "S(\"" + std::string(90, 'x') + "\")W(\"ok\",5)";
  // The 107 typed characters shrink to 104 without the three blanks outside the quotes. They fill
  // the 80 columns of row 10 and 24 of row 11, and nothing of the longer echo may remain behind
  // them.
  EXPECT_EQ(s.row(10) + s.row(11), stored);
  for (int row = 16; row <= 24; ++row) {
    // Row 20 already carries the prompt of the next step, so it is left out here and checked
    // below.
    if (row != 20) {
      EXPECT_EQ(s.row(row), "") << "the help is gone from row " << row;
    }
  }
  EXPECT_EQ(s.row(20), "    Press SPACE to change the baud rate.");
  EXPECT_EQ(s.cursor(), std::make_pair(12, 32));
  for (const char* shown : {"300", "1200", "2400", "AUTO"}) {
    s.type(" ");
    EXPECT_EQ(s.row(12, 32), shown);
  }
  s.type("\r");
  EXPECT_EQ(s.row(20, 5), "Press SPACE to change the parity.");
  EXPECT_EQ(s.cursor(), std::make_pair(13, 32));
  // Like the baud rate, the parity comes back to its first value, here after three presses, so the
  // review is reached with the proposal unchanged.
  for (const char* shown : {"E", "O", "N"}) {
    s.type(" ");
    EXPECT_EQ(s.row(13, 32), shown);
  }
  s.type("\r");
  EXPECT_EQ(s.row(20, 5), "Are these all correct (y/n)? Y");
  EXPECT_EQ(s.cursor(), std::make_pair(20, 34));
  s.type("\r");
  EXPECT_EQ(s.row(3, 5), "SERVICE NAME 2          --");
}

}  // namespace
}  // namespace setup_test
