// config.dwv read back as the proposals of a run, and the files DOS refuses.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "dwvsetup_desk.h"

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

// The RETURN that leaves the opening screen is the first of the 58 keys in kFullRunReturns, so 57
// follow the check of the port. Each of them keeps a stored answer, empty ones included, so a
// value read or proposed differently shows up as a changed byte in the file.
TEST(SetupFiles, EveryStoredAnswerIsProposedAndRETURNWritesTheSameFile) {
  for (pc::DosVersion dos : {pc::DosVersion{1, 10}, pc::DosVersion{3, 30}}) {
    SCOPED_TRACE(dos.major);
    SetupDesk s(dos);
    s.put_config(file_of(kFullFile));
    s.start();
    s.type("\r");
    EXPECT_EQ(s.text(10, 43, 1), "2") << "the stored serial port is proposed";
    s.type(std::string(kFullRunReturns - 1, '\r'));
    EXPECT_EQ(s.config(), file_of(kFullFile));
    EXPECT_TRUE(s.at_prompt());
  }
}

namespace fs = std::filesystem;

// DOS 1 has only FCB calls, DOS 2 brought file handles and DOS 3 the Fail answer to a critical
// error, so tests looping over this array meet each of these.
constexpr pc::DosVersion kEveryFileLayer[] = {{1, 10}, {2, 10}, {3, 30}};

// fs::permissions replaces the whole mode by default, so the file ends up as 0444 whatever it was
// before.
void make_read_only(const fs::path& path) {
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

// What can stand at config.dwv's name where DOS cannot replace it.
struct Obstacle {
  const char* name;
  // Runs on the host folder behind the drive before the program starts; unchanged looks at the
  // same folder after the run. Plain function pointers suffice because the lambdas below capture
  // nothing.
  void (*make)(const fs::path& drive);
  bool (*unchanged)(const fs::path& drive);
  General proposed;  // what RETURN keeps: the stored answers, or the defaults
};
// COM2 differs from the default port 1, so the read-only case can tell answers taken from the file
// from defaults. At namespace scope the string needs no capture, which would keep the lambdas from
// becoming function pointers.
const std::string kOldGeneral = file_of(general_lines({.port = "2"}));
// Reads on the host, past the emulated DOS and without translating line ends. A file that is gone
// or cannot be opened gives an empty string, which differs from kOldGeneral and so fails the
// check.
std::string host_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
// Only the read-only file holds answers to propose; the other three expect the defaults. An
// ordinary open of a FIFO for reading waits for a writer, so a run that opened it that way would
// hang rather than fail a check.
const Obstacle kObstacles[] = {
    {"a read-only file",
     [](const fs::path& drive) {
       // The temporary stream closes at the end of this statement, so the bytes are written before
       // the next one takes write permission away.
       std::ofstream(drive / "config.dwv", std::ios::binary) << kOldGeneral;
       make_read_only(drive / "config.dwv");
     },
     [](const fs::path& drive) { return host_bytes(drive / "config.dwv") == kOldGeneral; },
     {.port = "2"}},
    {"a folder",
     [](const fs::path& drive) { fs::create_directory(drive / "config.dwv"); },
     [](const fs::path& drive) { return fs::is_directory(drive / "config.dwv"); },
     {}},
    {"a FIFO",
     [](const fs::path& drive) { ASSERT_EQ(mkfifo((drive / "config.dwv").c_str(), 0644), 0); },
     [](const fs::path& drive) { return fs::is_fifo(drive / "config.dwv"); },
     {}},
    {"a link",
     [](const fs::path& drive) { fs::create_symlink("/etc/hostname", drive / "config.dwv"); },
     [](const fs::path& drive) {
       // Both calls look at the link itself and not through it, so the check holds whether or not
       // the host has the target.
       return fs::is_symlink(drive / "config.dwv") &&
              fs::read_symlink(drive / "config.dwv") == "/etc/hostname";
     },
     {}},
};

// Three DOS versions, four obstacles and two ways through the dialogue make 24 runs, each on a
// fresh desk. The voice lines expected in CONFIG.$$$ show that the dialogue still goes on to its
// last question and fails only when the new file is to take the old one's place.
TEST(SetupFiles, AConfigDwvThatCannotBeReplacedIsReportedKeptAsItWasAndEndsTheRunWithStatus1) {
  struct Run {
    const char* name;
    std::string keys;  // after the general review
    // Lines the new file holds after the ten general ones.
    std::vector<std::string> new_file;
  };
  // The second run's keys are one RETURN for the voice question, two for each preset (number and
  // review, as no flag is asked without PBX and service) and n for the modem question. The flags
  // nobody was asked for are written as N.
  const Run runs[] = {
      {"both preset parts declined", "nn", {}},
      {"the voice presets set up", "\r" + std::string(3 * 2, '\r') + "n",
       voice_lines({{"", "N", "N"}, {"", "N", "N"}, {"", "N", "N"}})},
  };
  for (pc::DosVersion dos : kEveryFileLayer) {
    for (const Obstacle& o : kObstacles) {
      for (const Run& run : runs) {
        SCOPED_TRACE(std::to_string(dos.major) + ": " + o.name + ", " + run.name);
        SetupDesk s(dos);
        o.make(s.desk().drive());
        s.start();
        s.type(std::string(kPlainGeneral) + run.keys);
        // After the failure this RETURN is an empty command at the prompt: the messages on rows 1
        // and 2 stay, and at_prompt finds the next prompt line.
        s.type("\r");  // a closing key, were there a closing screen
        EXPECT_EQ(s.row(1), "Phone Dialer and DialWave configuration setup not complete.");
        EXPECT_EQ(s.row(2), "CONFIG.DWV could not be replaced; the new setup is in CONFIG.$$$.");
        EXPECT_EQ(s.desk().screen().find("CONFIG.DWV created."), std::string::npos);
        EXPECT_TRUE(s.at_prompt());
        EXPECT_EQ(s.desk().machine().dos().last_exit_code(), 1);
        EXPECT_TRUE(o.unchanged(s.desk().drive())) << "what stands at config.dwv is left as it was";
        EXPECT_EQ(s.desk().read_file("CONFIG.$$$"),
                  file_of(joined(general_lines(o.proposed), run.new_file)))
            << "the answers are not lost";
      }
    }
  }
}

// A folder under the new file's name keeps DOS from creating it. The last of the 11 RETURNs
// confirms the general review, where the first write falls, so config.dwv has not been touched by
// then.
TEST(SetupFiles, ANewFileThatCannotBeCreatedIsReportedAtTheReviewAndChangesNothing) {
  for (pc::DosVersion dos : kEveryFileLayer) {
    SCOPED_TRACE(dos.major);
    SetupDesk s(dos);
    const std::string previous = file_of(kFullFile);
    s.put_config(previous);
    fs::create_directory(s.desk().drive() / "CONFIG.$$$");
    s.start();
    s.type(std::string(11, '\r'));
    EXPECT_EQ(s.row(1), "Phone Dialer and DialWave configuration setup not complete.");
    EXPECT_EQ(s.row(2), "CONFIG.DWV could not be written and is unchanged.");
    EXPECT_TRUE(s.at_prompt()) << "the run ends at the failed write, before the voice presets";
    EXPECT_EQ(s.desk().machine().dos().last_exit_code(), 1);
    EXPECT_EQ(s.config(), previous);
  }
}

// A drive nobody may write is a write-protected disk: DOS asks. Ignore (Fail
// from DOS 3 on) leaves the failure to DWVSETUP, which says so; Retry once the
// drive may be written goes on as if nothing had happened.
TEST(SetupFiles, OnAWriteProtectedDriveDosAsksAndDwvsetupReportsWhatItAnswered) {
  // Read and search permission without write: config.dwv can still be reached, but no entry of the
  // folder can be created, renamed or removed.
  const fs::perms read_only = fs::perms::owner_read | fs::perms::owner_exec;
  for (pc::DosVersion dos : kEveryFileLayer) {
    for (bool retry : {false, true}) {
      SCOPED_TRACE(std::to_string(dos.major) + (retry ? " retry" : " give up"));
      SetupDesk s(dos);
      // The run gives back exactly these answers and no presets, so the same bytes are expected on
      // both branches: kept after giving up, written anew after Retry.
      const std::string previous = file_of(general_lines({.port = "2"}));
      s.put_config(previous);
      s.start();
      // Not earlier, because put_config has to write to the drive first.
      fs::permissions(s.desk().drive(), read_only);
      s.type(std::string(kPlainGeneral));
      EXPECT_NE(s.desk().screen().find("Write protect error writing drive C"), std::string::npos)
          << s.desk().screen();
      if (retry) {
        // Retry repeats the operation that failed, so write permission has to be back before the r
        // is typed.
        fs::permissions(s.desk().drive(), fs::perms::owner_all);
        s.type("r");
        EXPECT_EQ(
            s.row(5),
            "Do you want to specify three frequently called numbers for voice comm. (y/n)? Y");
        s.type(kDeclineBoth);
        EXPECT_EQ(s.row(2), "CONFIG.DWV created.");
        EXPECT_EQ(s.config(), previous);
        EXPECT_EQ(s.desk().machine().dos().last_exit_code(), 0);
        continue;
      }
      s.type(dos.major >= 3 ? "f" : "i");
      EXPECT_EQ(s.row(1), "Phone Dialer and DialWave configuration setup not complete.");
      EXPECT_EQ(s.row(2), "CONFIG.DWV could not be written and is unchanged.");
      EXPECT_TRUE(s.at_prompt());
      EXPECT_EQ(s.desk().machine().dos().last_exit_code(), 1);
      // Entries can be removed from a folder only while it is writable, so the mode goes back on
      // this path too. The checks above are EXPECTs, which do not leave the test, so this line is
      // reached even when one fails.
      fs::permissions(s.desk().drive(), fs::perms::owner_all);
      EXPECT_EQ(s.config(), previous);
    }
  }
}

// The first 11 keys are the RETURN at the opening screen, the port digit, which needs no RETURN,
// and nine RETURNs. The next 13 are the voice question and four for each preset.
TEST(SetupFiles, ARunStoppedPartWayLeavesTheOldFileAndAFinishedOneReplacesIt) {
  for (pc::DosVersion dos : kEveryFileLayer) {
    SCOPED_TRACE(dos.major);
    SetupDesk s(dos);
    const std::string previous = file_of(kFullFile);
    s.put_config(previous);
    s.start();
    s.type(
        "\r"
        "1");  // COM1 in place of the stored COM2
    s.type(std::string(9, '\r'));
    // An ASSERT, because the keys that follow are counted from this question and would answer
    // others if the dialogue stood elsewhere.
    ASSERT_EQ(s.row(5),
              "Do you want to specify three frequently called numbers for voice comm. (y/n)? Y");
    EXPECT_EQ(s.config(), previous) << "stopped at the voice question";
    s.type(std::string(13, '\r'));
    ASSERT_EQ(s.row(5), "Do you want to set up dialwave (y/n)? Y");
    EXPECT_EQ(s.config(), previous) << "stopped at the modem question";
    s.type("n");
    // Ten general lines and three for each of three voice presets make 19. The stored modem block,
    // from CYCLE on, is dropped because its question gets an n.
    std::vector<std::string> written(kFullFile.begin(), kFullFile.begin() + 19);
    written[0] = "COMM PORT :            1";
    EXPECT_EQ(s.config(), file_of(written))
        << "the run's answers are in place before its closing screens";
    s.type("\r");
    EXPECT_EQ(s.row(2), "CONFIG.DWV created.");
    EXPECT_EQ(s.desk().machine().dos().last_exit_code(), 0);
    // A finished run leaves no CONFIG.$$$ behind, unlike one that could not replace config.dwv.
    EXPECT_FALSE(s.desk().file_exists("CONFIG.$$$"));
  }
}

// A file edited on Linux (LF) or an old Mac (CR) is read line by line and
// written back in DOS form.
TEST(SetupFiles, LfAndLoneCrLineEndsAreReadAsLines) {
  for (std::string_view line_end : {"\n", "\r", "\r\n"}) {
    for (pc::DosVersion dos : kEveryFileLayer) {
      SCOPED_TRACE(std::to_string(dos.major) + (line_end == "\n"   ? " LF"
                                                : line_end == "\r" ? " CR"
                                                                   : " CR LF"));
      SetupDesk s(dos);
      std::string edited;
      // No end byte 0x1A follows the lines, so even the CR LF round differs from a file the
      // program wrote; the expected file has the byte again.
      for (const std::string& line : kFullFile) edited += line + std::string(line_end);
      s.put_config(edited);
      s.start();
      s.type("\r");
      EXPECT_EQ(s.text(10, 43, 1), "2") << "the stored serial port is proposed";
      s.type(std::string(kFullRunReturns - 1, '\r'));
      EXPECT_EQ(s.config(), file_of(kFullFile));
    }
  }
}

}  // namespace
}  // namespace setup_test
