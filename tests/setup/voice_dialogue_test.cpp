// The voice presets: question, form, flags and editing, and the voice block
// they append to config.dwv.
#include <gtest/gtest.h>

#include "dwvsetup_desk.h"
#include "pc/devices/speaker.h"

namespace setup_test {
namespace {

// The n takes effect without RETURN; the RETURN is the key that leaves the closing screen.
constexpr std::string_view kDeclineModem = "n\r";

struct VoiceCase {
  const char* name;
  std::string previous;  // config.dwv before the run, empty for none
  // A view and not a copy, so the keys must outlive the case, as literals and constants do.
  std::string_view general;
  std::string keys;  // from the voice question to the third preset's review
  General expected_general;
  // The fields are number, long distance, PBX, as in the file, while the form asks for PBX first.
  // In the second case n and then RETURN therefore give "Y", "N": long distance Y, PBX N.
  std::vector<VoicePreset> expected;
};

// The keys for a preset depend on the general part: two RETURNs keep one without PBX and service,
// three with a PBX alone, four with both. A wrong count shifts the answers to everything after it.
TEST(VoiceDialogue, PresetsReachTheVoiceBlock) {
  // The stored N stands beside empty flags to show that only the empty ones get a new proposal:
  // with PBX 9 and no service, an empty PBX flag becomes Y and an empty long distance flag N.
  const std::string pbx_file =
      file_of(joined(general_lines({.pbx = "9"}),
                     voice_lines({{"555-0001", "N", "N"}, {"555-0002", "N", ""}, {"", "", ""}})));
  // In the backslash case 12\34 leaves nothing, the digits after the backslash included, and the y
  // replaces the stored N. In the case of 15 characters the first RETURN is refused, the second
  // takes the 14 that are left and the third confirms the preset.
  const VoiceCase cases[] = {
      {"without PBX and service only the numbers are asked",
       "",
       kPlainGeneral,
       "\r555-1234\r\r"
       "\r\r"
       "(01) 23#*\r\r",
       {},
       {{"555-1234", "N", "N"}, {"", "N", "N"}, {"(01) 23#*", "N", "N"}}},
      {"with PBX and service both flags are asked",
       "",
       kPbxAndServiceGeneral,
       "\r555-1234\rn\r\r"
       "\r\rn\r"
       "\r\r\r\r",
       pbx_and_service(),
       {{"555-1234", "Y", "N"}, {"", "N", "Y"}, {"", "Y", "Y"}}},
      {"wrong flag keys beep and are passed over",
       "",
       kPbxAndServiceGeneral,
       "\r\rxn"
       "qn\r"
       "\r\r\r\r"
       "\r\r\r\r",
       pbx_and_service(),
       {{"", "N", "N"}, {"", "Y", "Y"}, {"", "Y", "Y"}}},
      {"a user code without access code forces LD to N",
       "",
       "\r\r\ry9\r\ry\r4711\r\r",
       "\r\rn\r"
       "\r\r\r"
       "\r\r\r",
       {.pbx = "9", .user = "4711"},
       {{"", "N", "N"}, {"", "N", "Y"}, {"", "N", "Y"}}},
      {"a PBX keeps a stored N and proposes Y for an empty flag",
       pbx_file,
       "\r\r\r\r\r\r\r\r",
       "\r\r\r\r"
       "\r\r\r"
       "\r\r\r",
       {.pbx = "9"},
       {{"555-0001", "N", "N"}, {"555-0002", "N", "Y"}, {"", "N", "Y"}}},
      {"a backslash empties the number and the flags follow",
       pbx_file,
       "\r\r\r\r\r\r\r\r",
       "\r12\\34\ry\r"
       "\r\r\r"
       "\r\r\r",
       {.pbx = "9"},
       {{"", "N", "Y"}, {"555-0002", "N", "Y"}, {"", "N", "Y"}}},
      {"a number of 14 characters is taken",
       "",
       kPlainGeneral,
       "\r12345678901234\r\r"
       "\r\r"
       "\r\r",
       {},
       {{"12345678901234", "N", "N"}, {"", "N", "N"}, {"", "N", "N"}}},
      {"a number of 15 characters is cut to 14, RETURN takes them",
       "",
       kPlainGeneral,
       "\r123456789012345\r\r\r"
       "\r\r"
       "\r\r",
       {},
       {{"12345678901234", "N", "N"}, {"", "N", "N"}, {"", "N", "N"}}},
      {"bad characters are proposed again",
       "",
       kPlainGeneral,
       "\r555,1\r999\r\r"
       "\r\r"
       "\r\r",
       {},
       {{"999", "N", "N"}, {"", "N", "N"}, {"", "N", "N"}}},
      {"n at a preset's review edits it again",
       "",
       kPlainGeneral,
       "\r555\rn666\rx\r"
       "\r\r"
       "\r\r",
       {},
       {{"666", "N", "N"}, {"", "N", "N"}, {"", "N", "N"}}},
  };
  for (const VoiceCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetupDesk s;
    // Without previous bytes no file is made at all, which is not the same as an empty config.dwv.
    if (!c.previous.empty()) s.put_config(c.previous);
    s.start();
    s.type(c.general);
    s.type(c.keys);
    s.type(kDeclineModem);
    EXPECT_EQ(s.config(),
              file_of(joined(general_lines(c.expected_general), voice_lines(c.expected))));
    EXPECT_EQ(s.row(2), "CONFIG.DWV created.");
    EXPECT_TRUE(s.at_prompt());
  }
}

// The cursor stands on the proposed answer, so its column follows from the text: the PBX question
// starts at column 5 and its Y is the 32nd character, hence column 36. Values in the form start at
// column 32, after 27 characters of label, dashes and blanks.
TEST(VoiceDialogue, FormPromptsAndCursor) {
  SetupDesk s;
  s.start();
  s.type(kPbxAndServiceGeneral);
  EXPECT_EQ(s.row(5),
            "Do you want to specify three frequently called numbers for voice comm. (y/n)? Y");
  EXPECT_EQ(s.row(7), "Press RETURN to use the proposed response.");
  EXPECT_EQ(s.cursor(), std::make_pair(5, 79));
  s.type("\r");
  EXPECT_EQ(s.row(1, 30), "Phone Dialer for Voice Comm. Setup");
  EXPECT_EQ(s.row(8, 5), "PHONE 1                 --");
  EXPECT_EQ(s.row(10, 5), "PBX                     -- Y");
  EXPECT_EQ(s.row(11, 5), "LONG DISTANCE           -- Y");
  EXPECT_EQ(s.row(15, 5), "Enter a phone number.");
  EXPECT_EQ(s.cursor(), std::make_pair(8, 32));
  s.type("555-1234\r");
  EXPECT_EQ(s.row(8, 32), "555-1234");
  EXPECT_EQ(s.row(13, 5), "Press RETURN to use the proposed response.");
  EXPECT_EQ(s.row(15, 5), "Use PBX for this number (y/n)? Y");
  EXPECT_EQ(s.cursor(), std::make_pair(15, 36));
  // A single key answers and moves on to the next question, and the form takes the flag over at
  // once.
  s.type("n");
  EXPECT_EQ(s.row(10, 32), "N");
  EXPECT_EQ(s.row(15, 5), "Use long distance service for this number (y/n)? Y");
  EXPECT_EQ(s.cursor(), std::make_pair(15, 54));
  s.type("\r");
  EXPECT_EQ(s.row(15, 5), "Are these all correct (y/n)? Y");
  EXPECT_EQ(s.cursor(), std::make_pair(15, 34));
  s.type("\r");
  EXPECT_EQ(s.row(8, 5), "PHONE 2                 --");
}

TEST(VoiceDialogue, RefusedNumbersShowTheirMessageOnThePromptRow) {
  SetupDesk s;
  s.start();
  s.type(kPlainGeneral);
  s.type("\r123456789012345\r");
  EXPECT_EQ(s.text(15, 5, 64), "String must be less than 15 characters long.                    ");
  EXPECT_EQ(s.row(8, 32), "12345678901234");
  EXPECT_EQ(s.cursor(), std::make_pair(8, 32));
  // Typed over the 14 digits still standing there. Since row drops only trailing blanks, finding
  // just 55a below also shows that the rest of the old proposal was cleared.
  s.type("55a\r");
  EXPECT_EQ(s.row(15, 5), "Number contains invalid characters.");
  EXPECT_EQ(s.row(8, 32), "55a");
}

TEST(VoiceDialogue, AnEntryLongerThanFortyCharactersRedrawsTheForm) {
  SetupDesk s;
  s.start();
  s.type(kPbxAndServiceGeneral);
  // Runs over the PBX line's place; a backslash takes it without a check.
  s.type("\r\\" + std::string(110, '9') + "\r");
  EXPECT_EQ(s.row(8, 5), "PHONE 1                 --");
  // From column 32 row 8 has 49 cells, so an echo this long wraps onto row 9; the blank row shows
  // that its tail is gone.
  EXPECT_EQ(s.row(9), "");
  EXPECT_EQ(s.row(10, 5), "PBX                     -- Y");
  EXPECT_EQ(s.row(15, 5), "Use PBX for this number (y/n)? Y");
}

TEST(VoiceDialogue, DecliningDropsTheStoredPresetsAndStillCloses) {
  SetupDesk s;
  s.put_config(file_of(joined(
      general_lines({}), voice_lines({{"555-0001", "Y", "Y"}, {"", "N", "N"}, {"", "N", "N"}}))));
  s.start();
  s.type(kPlainGeneral);
  s.type("n");
  EXPECT_EQ(s.row(5), "Do you want to set up dialwave (y/n)? Y");
  s.type("n");
  EXPECT_EQ(s.row(4, 10), "You are now ready to use your telecommunications programs.");
  EXPECT_EQ(s.row(5, 10), "Be sure to set the switches on your modem as follows:");
  EXPECT_EQ(s.row(7, 20), "Data Terminal Ready    --   FALSE");
  EXPECT_EQ(s.row(8, 20), "Carrier Detect         --   FALSE");
  EXPECT_EQ(s.row(14, 20), "Press any key to continue.");
  // DOS reports a function key as two bytes, zero and a scan code, so this covers a key that is no
  // plain character.
  s.press("F10");
  EXPECT_EQ(s.row(1), "Phone Dialer and DialWave configuration setup complete.");
  EXPECT_EQ(s.row(2), "CONFIG.DWV created.");
  EXPECT_TRUE(s.at_prompt());
  // Only the ten general lines are left: the voice lines stored before the run are not carried
  // over when the question is declined.
  EXPECT_EQ(s.config(), file_of(general_lines({})));
}

TEST(VoiceDialogue, AWrongKeyAtTheQuestionBeepsAt1024HzForTwoTicks) {
  SetupDesk s;
  struct Tone {
    bool on;
    std::uint32_t hz;
    pc::Nanos at;
  };
  std::vector<Tone> tones;
  pc::Machine& m = s.desk().machine();
  // Hooked up before the program starts, so a beep during the general questions would be counted
  // too. The times come from the machine's clock and do not depend on how fast the host runs the
  // test.
  m.speaker().on_tone = [&](bool on, std::uint32_t hz) { tones.push_back({on, hz, m.now()}); };
  s.start();
  s.type(kPlainGeneral);
  s.type("x");
  // Also guards the indexing below. The two events are the start and the end of one tone.
  ASSERT_EQ(tones.size(), 2u);
  EXPECT_TRUE(tones[0].on);
  EXPECT_EQ(tones[0].hz, 1024u);
  EXPECT_FALSE(tones[1].on);
  // The timer ticks about 18.2065 times a second, so a tick is near 54.9 ms and two are near 109.9
  // ms; the tolerance of a tenth of a tick is about 5.5 ms.
  const pc::Nanos tick = pc::kSecond * 10000 / 182065;
  EXPECT_NEAR(static_cast<double>(tones[1].at - tones[0].at), 2.0 * tick, tick / 10.0);
  EXPECT_EQ(s.row(5),
            "Do you want to specify three frequently called numbers for voice comm. (y/n)? Y");
  EXPECT_EQ(s.cursor(), std::make_pair(5, 79));
}

}  // namespace
}  // namespace setup_test
