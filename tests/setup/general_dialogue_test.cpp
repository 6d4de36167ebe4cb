// The opening screen, the general questions and their review, driven by keys
// from the prompt; every whole dialogue ends with the exact bytes of config.dwv.
#include <gtest/gtest.h>

#include "dwvsetup_desk.h"

namespace setup_test {
namespace {

// A first run answered with RETURN throughout: every block at its defaults.
std::string first_run_file() { return fixture("first_run.dwv"); }

// opening, port, tone, PBX, long distance, review; voice question and three
// presets of number and review; modem question, interval, full screen, three
// presets of eight steps; the closing key.
constexpr int kFirstRunReturns = 1 + 4 + 1 + 1 + 3 * 2 + 1 + 2 + 3 * 8 + 1;

// Under DOS 1 the file goes through a file-control block, later through handles.
TEST(SetupDialogue, ReturnOnEveryQuestionOfAFirstRunWritesTheDefaults) {
  // Each version runs on its own desk. Version 1.10 starts DWVSETUP as the machine's first program
  // and the other two start it from the prompt, yet the same keys must give the same bytes.
  for (pc::DosVersion dos : {pc::DosVersion{1, 10}, pc::DosVersion{2, 10}, pc::DosVersion{3, 30}}) {
    SCOPED_TRACE(dos.major);
    SetupDesk s(dos);
    s.start();
    // The sum behind the constant is 1 + 4 + 1 + 1 + 6 + 1 + 2 + 24 + 1 = 41 keys. Holding back
    // the last one leaves the closing screen up after 40, so it can be read before the program
    // ends.
    s.type(std::string(kFirstRunReturns - 1, '\r'));
    EXPECT_EQ(s.row(14, 20), "Press any key to continue.");
    EXPECT_EQ(s.row(7, 20), "Data Terminal Ready    --   FALSE");
    s.type("\r");
    // The expected bytes come from a stored fixture, not from general_lines and its siblings, so a
    // mistake in those helpers cannot hide here.
    EXPECT_EQ(s.config(), first_run_file());
    EXPECT_EQ(s.row(1), "Phone Dialer and DialWave configuration setup complete.");
    EXPECT_EQ(s.row(2), "CONFIG.DWV created.");
    EXPECT_TRUE(s.at_prompt());
  }
}

// One run of the general questions and the values it should leave. Fields that a case does not
// name keep General's defaults, such as port 1 and the LD delay " 15 " with its blanks.
struct GeneralCase {
  const char* name;
  std::string keys;  // after the opening screen, up to the accepted review
  General expected;
};

// Port and yes/no questions act on a single key, while typed entries need RETURN. In "2ny9\r3\r"
// the 2 picks the port, n declines touch tone, y opens the PBX entries, then 9 and 3 are the
// sequence and its delay. A refused entry is asked again and costs another RETURN. With PBX and
// service set, a second pass takes ten RETURNs: four questions, five entries and the review.
TEST(SetupDialogue, GeneralAnswersReachTheGeneralBlock) {
  const GeneralCase cases[] = {
      {"RETURN throughout", "\r\r\r\r\r", {}},
      {"PBX with an empty proposed sequence leaves no PBX", "\r\ry\r\r\r", {}},
      {"COM2, pulse, PBX 9 with delay 3, service with delay 20",
       "2ny9\r3\ry10288\r4711\r20\r\r",
       {.port = "2",
        .tone = "N",
        .pbx = "9",
        .access = "10288",
        .user = "4711",
        .pbx_delay = "3",
        .ld_delay = " 20 "}},
      {"n at the review proposes every answer again",
       "2ny9\r3\ry10288\r4711\r20\rn"
       "\r\r\r\r\r\r\r\r\r\r",
       {.port = "2",
        .tone = "N",
        .pbx = "9",
        .access = "10288",
        .user = "4711",
        .pbx_delay = "3",
        .ld_delay = " 20 "}},
      {"n at the PBX and service questions of a second pass empties them",
       "\r\ry9\r\ry1\r2\r\rn"
       "\r\rn"
       "n\r",
       {}},
      {"a sequence of 20 characters is cut to 14, RETURN takes them",
       "\r\ry12345678901234567890\r\r\r\r\r",
       {.pbx = "12345678901234"}},
      {"a sequence with a comma is proposed again, RETURN takes it",
       "\r\ry9,1\r\r\r\r\r",
       {.pbx = "9,1"}},
      {"PBX delay 6 is refused, 5 is taken", "\r\ry9\r6\r5\r\r\r", {.pbx = "9", .pbx_delay = "5"}},
      {"PBX delay of letters reads as 0", "\r\ry9\rabc\r\r\r", {.pbx = "9", .pbx_delay = "0"}},
      {"negative PBX delay is taken", "\r\ry9\r-1\r\r\r", {.pbx = "9", .pbx_delay = "%-1"}},
      {"LD delay 59.5 is taken", "\r\r\ry1\r\r59.5\r\r", {.access = "1", .ld_delay = " 59.5 "}},
      {"LD delay 60 is refused, RETURN keeps 15", "\r\r\ry1\r\r60\r\r\r", {.access = "1"}},
      {"empty access code with a user code skips the delay", "\r\r\ry\r4711\r\r", {.user = "4711"}},
      {"RETURN at the service question without an access code drops the user code",
       "\r\r\ry\r4711\r"
       "n\r\r\r\r\r",
       {}},
      {"a bad access code is proposed again", "\r\r\ry1-2a\r\r\r\r\r", {.access = "1-2a"}},
  };
  for (const GeneralCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetupDesk s;
    s.start();
    s.type("\r" + c.keys);
    // These keys fit if the case ended exactly on the accepted review. With one key too few, the
    // first n would answer the review and start another pass, and the program would not reach its
    // end.
    s.type(kDeclineBoth);
    // With both preset parts declined the file stops after the general lines, so the exact match
    // also shows that no voice or modem line was written.
    EXPECT_EQ(s.config(), file_of(general_lines(c.expected)));
    EXPECT_TRUE(s.at_prompt());
  }
}

// Unlike in GeneralCase, the keys here include the one that dismisses the opening screen, and they
// stop at the screen to be examined.
struct ScreenCase {
  const char* name;
  std::string keys;  // after the command
  // Row, column and text. A text is compared over its own length: blanks at its end demand blank
  // cells, and what follows it is not checked.
  std::vector<std::tuple<int, int, std::string>> texts;
  std::pair<int, int> cursor;
};

// Some texts pin down what an overwrite leaves. "Invalid Serial Port." has 20 characters, as many
// as "Press RETURN to use ", so the rest of the hint stays behind it. The cursor waits on the
// proposed answer: the port question takes 33 characters from column 10, which puts it at 43.
TEST(SetupDialogue, QuestionsStandAtTheirPlaces) {
  const ScreenCase cases[] = {
      {"opening screen",
       "",
       {{2, 32, "DIALWAVE SETUP"},
        {5, 5, "Complete this setup before using the following programs:"},
        {7, 5, "KELVORAN Voice Comm. (KTVOICE.EXE)           Phone Dialer"},
        {8, 5, "Modem DialWave       (KTMODEM.EXE)           Modem Communications"},
        {12, 5, "As you answer each question you may either press RETURN to choose"},
        {13, 5, "the proposed answer or type in a response."},
        {16, 5, "Press any key to continue."}},
       {16, 31}},
      {"serial port",
       "\r",
       {{5, 10, "1 -- Serial Port #1 (COM1:)"},
        {6, 10, "2 -- Serial Port #2 (COM2:)"},
        {10, 10, "Which Serial Port are you using? 1 "},
        {12, 10, "Press RETURN to use the proposed response."}},
       {10, 43}},
      {"a wrong serial port key",
       "\rx",
       {{12, 10, "Invalid Serial Port.the proposed response."}},
       {10, 43}},
      {"touch tone",
       "\r\r",
       {{8, 10, "Do you have touch tone dialing (y/n)? Y"}, {10, 10, "Press RETURN"}},
       {8, 48}},
      {"a wrong touch tone key", "\r\rx", {{12, 10, "Invalid Response."}}, {8, 48}},
      {"PBX",
       "\r\r\r",
       {{7, 10, "Do you dial a sequence to get an outside line"},
        {8, 10, "(are you using a PBX) (y/n)? N"}},
       {8, 39}},
      {"a wrong PBX key", "\r\r\rq", {{12, 10, "Invalid Response."}}, {8, 39}},
      {"outside-line sequence",
       "\r\r\ry",
       {{8, 10, "What is the sequence you dial to call out? "}},
       {8, 53}},
      {"a sequence of 20 characters",
       "\r\r\ry12345678901234567890\r",
       {{10, 5, "String must be less than 15 characters long.                    "},
        {8, 53, "12345678901234      "}},
       {8, 53}},
      {"a sequence with a comma",
       "\r\r\ry9,1\r",
       {{10, 5, "Number contains invalid characters."}, {8, 53, "9,1"}},
       {8, 53}},
      {"PBX delay",
       "\r\r\ry9\r",
       {{8, 10, "How long do you wait to get a dial tone (in seconds)? 1 "}},
       {8, 64}},
      {"PBX delay 6", "\r\r\ry9\r6\r", {{9, 10, "PBX Delay should be 5 or less."}}, {8, 64}},
      {"an empty sequence skips the delay",
       "\r\r\ry\r",
       {{8, 10, "Do you have a discount long distance service (y/n)? N"}},
       {8, 62}},
      {"service codes",
       "\r\r\r\ry",
       {{8, 10, "What is the access code ?"}, {11, 10, "            "}},
       {8, 38}},
      {"service codes proposed",
       "\r\r\r\ry10288\r\r\r"
       "n\r\r\r\r",
       {{8, 38, "10288"}, {11, 10, "Press RETURN"}},
       {8, 38}},
      {"user code", "\r\r\r\ry1\r", {{8, 38, "1"}, {9, 10, "What is the user code   ?"}}, {9, 38}},
      {"LD delay",
       "\r\r\r\ry1\r\r",
       {{7, 10, "How long does it take to connect to your long"},
        {8, 10, "distance service (in seconds)? 15 "}},
       {8, 41}},
      {"LD delay 60",
       "\r\r\r\ry1\r\r60\r",
       {{11, 10, "Delay should be less than 60 seconds."}},
       {8, 41}},
      {"no access code goes to the review",
       "\r\r\r\ry\r4711\r",
       {{15, 15, "Are these all correct (y/n)? Y"}},
       {15, 44}},
      {"review",
       "\r2ny9\r3\ry10288\r4711\r59.5\r",
       {{5, 15, "Serial Port :           2"},
        {6, 15, "Touch Tone :            N"},
        {7, 15, "PBX :"},
        {8, 15, "  Sequence :            9"},
        {9, 15, "  Delay :               3"},
        {10, 15, "Long Distance Service"},
        {11, 15, "  Access Code :         10288"},
        {12, 15, "  User Code :           4711"},
        {13, 15, "  Delay :               59.5"},
        {15, 15, "Are these all correct (y/n)? Y"}},
       {15, 44}},
      {"keys other than y, n and RETURN at the review are ignored",
       "\r\r\r\r\rxq",
       {{15, 15, "Are these all"}},
       {15, 44}},
  };
  for (const ScreenCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetupDesk s;
    s.start();
    s.type(c.keys);
    for (const auto& [row, column, text] : c.texts)
      EXPECT_EQ(s.text(row, column, static_cast<int>(text.size())), text)
          << "row " << row << " column " << column;
    EXPECT_EQ(s.cursor(), c.cursor);
  }
}

TEST(SetupDialogue, EveryKeyButOneTwoAndReturnIsAWrongSerialPort) {
  SetupDesk s;
  s.start();
  s.type("\r");
  // Function, cursor and Alt keys go by name beside plain characters. All share one desk, so no
  // key in the list may move the dialogue on.
  for (const char* key : {"F1", "UP", "ALT-M", "ESC", "3", "y"}) {
    SCOPED_TRACE(key);
    s.press(key);
    EXPECT_EQ(s.text(12, 10, 20), "Invalid Serial Port.");
    EXPECT_EQ(s.text(10, 43, 1), "1");
    EXPECT_EQ(s.row(8, 10), "") << "still the serial port question";
  }
  // No RETURN follows: a valid digit is taken at once, even after six refusals, and the next
  // question fills row 8, which was empty until now.
  s.type("2");
  EXPECT_EQ(s.text(8, 10, 30), "Do you have touch tone dialing");
}

}  // namespace
}  // namespace setup_test
