// config.dwv read back as the proposals of a run, and the files DOS refuses.
#include <gtest/gtest.h>

#include <filesystem>

#include "setup_desk.h"

namespace setup_test {
namespace {

// A file as a whole run writes it, with answers the dialogue can give back.
const std::vector<std::string> kFullFile = {
    "COMM PORT :            2",
    "MODEM TYPE :           HAYES",
    "TOUCH TONE :           N",
    "PBX :                  9",
    "ACCESS :               10288",
    "USER :                 4711",
    "PBX DELAY :            3",
    "LD DELAY :             20.5 ",
    "FOREGROUND :           7 ",
    "BACKGROUND :           0 ",
    "PHONE1 :               555-1234",
    "PHONE1 LD :            Y",
    "PHONE1 PBX :           N",
    "PHONE2 :               ",
    "PHONE2 LD :            N",
    "PHONE2 PBX :           Y",
    "PHONE3 :               (01) 555 #9",
    "PHONE3 LD :            Y",
    "PHONE3 PBX :           Y",
    "CYCLE :                45",
    "SCREEN :               FULL",
    "TERMINAL :             DUMB",
    "MODEM1 NAME :          Library",
    "MODEM1 :               555-9876",
    "MODEM1 LD :            N",
    "MODEM1 PBX :           Y",
    "MODEM1 BAUD :          1200",
    "MODEM1 PARITY :        E",
    R"(MODEM1 LOGIN :         P(2)S("\R")W("name:",9)K("Pass? ","\R"))",
    "MODEM1 SCREEN :        MINI",
    "MODEM1 TERMINAL :      VT52",
    "MODEM2 NAME :          Work",
    "MODEM2 :               555-0200",
    "MODEM2 LD :            Y",
    "MODEM2 PBX :           N",
    "MODEM2 BAUD :          AUTO",
    "MODEM2 PARITY :        N",
    "MODEM2 LOGIN :         ",
    "MODEM2 SCREEN :        FULL",
    "MODEM2 TERMINAL :      VT100",
    "MODEM3 NAME :          ",
    "MODEM3 :               ",
    "MODEM3 LD :            Y",
    "MODEM3 PBX :           Y",
    "MODEM3 BAUD :          300",
    "MODEM3 PARITY :        O",
    "MODEM3 LOGIN :         ",
    "MODEM3 SCREEN :        MINI",
    "MODEM3 TERMINAL :      DUMB",
};

// General 11 keys with PBX and service, voice 1 + 3 x 4, modem 3 + 3 x 10, closing 1.
constexpr int kFullRunReturns = 11 + 13 + 33 + 1;

// A round trip: the stored file supplies the proposals, RETURN accepts each of them, and the file
// written at the end must match the stored one byte for byte, CR LF and the closing 1Ah included.
// It runs under DOS 1 as well, where the program is started without a shell.
TEST(SetupFiles, EveryStoredAnswerIsProposedAndRETURNWritesTheSameFile) {
  for (pc::DosVersion dos : {pc::DosVersion{1, 10}, pc::DosVersion{3, 30}}) {
    SCOPED_TRACE(dos.major);
    SetupDesk s(dos);
    s.put_config(file_of(kFullFile));
    s.start();
    // This RETURN leaves the opening screen and is the first of the 58 counted in kFullRunReturns,
    // so 57 remain for the rest of the run.
    s.type("\r");
    EXPECT_EQ(s.text(10, 43, 1), "2") << "the stored serial port is proposed";
    s.type(std::string(kFullRunReturns - 1, '\r'));
    EXPECT_EQ(s.config(), file_of(kFullFile));
    EXPECT_TRUE(s.at_prompt());
  }
}

// The file can be read but not written. The stored answers are still proposed, so the key counts
// are those of a full run with PBX and service: 11 for the general part, then 13 for the voice
// question and three presets of four steps.
TEST(SetupFiles, AReadOnlyFileLeavesTheDialogueToEndAfterTheVoicePresets) {
  SetupDesk s;
  const std::string previous = file_of(kFullFile);
  s.put_config(previous);
  // Replaces the whole permission set, which takes away the write bits and keeps the file readable
  // for the proposals.
  std::filesystem::permissions(s.desk().drive() / "config.dwv", std::filesystem::perms::owner_read |
                                                                    std::filesystem::perms::group_read |
                                                                    std::filesystem::perms::others_read);
  s.start();
  s.type(std::string(11, '\r'));
  EXPECT_EQ(s.row(5), "Do you want to specify three frequently called numbers for voice comm. (y/n)? Y")
      << "the general block is given up without a message";
  s.type(std::string(13, '\r'));
  EXPECT_TRUE(s.at_prompt()) << "a preset block that cannot be appended ends the program at once";
  EXPECT_EQ(s.desk().screen().find("CONFIG.DWV created."), std::string::npos);
  // Neither the general block nor the voice block has touched the file, so the old contents
  // survive whole.
  EXPECT_EQ(s.config(), previous);
}

}  // namespace
}  // namespace setup_test
