// The shell as a user meets it at the prompt.
#include <gtest/gtest.h>

#include <filesystem>

#include "shell/shell_boot.h"
#include "tests/support/desk.h"

namespace {

// Runs each TEST_P body once for each DOS version in the list below; GetParam() hands over the
// current one.
class ShellTest : public ::testing::TestWithParam<pc::DosVersion> {
 protected:
  // With boot false the Desk constructor leaves the shell unstarted, so a test can put files such
  // as AUTOEXEC.BAT on the drive before the shell looks for them.
  desk::DeskOptions options(bool boot = true) { return {.dos = GetParam(), .boot_shell = boot}; }
};

TEST_P(ShellTest, PromptDirTypeVer) {
  desk::Desk d(options(false));
  // C9 CD BB are line-drawing characters of code page 437, and 1Ah ends a DOS text. The last hex
  // escape stops at 1A because the h after it is no hex digit.
  d.write_file("NOTE.TXT", "first line\r\n\xC9\xCD\xBB\r\nafter\x1Ahidden");
  d.write_file("AUTOEXEC.BAT", "@echo off\r\necho Good morning\r\n");
  shell::boot_shell(d.machine());
  d.run();
  EXPECT_NE(d.screen().find("Good morning"), std::string::npos) << d.screen();
  d.type("dir\r");
  // The name is padded to eight columns and one more blank precedes the extension, so NOTE is
  // followed by five blanks and KTMODEM by two.
  EXPECT_NE(d.screen().find("NOTE     TXT"), std::string::npos) << d.screen();
  EXPECT_NE(d.screen().find("KTMODEM  EXE"), std::string::npos) << d.screen();
  d.type("cls\r");
  d.type("type note.txt\r");
  std::string s = d.screen();
  // screen() trims the rows and joins them with newlines, so a match also proves that the three
  // lines stand on consecutive rows.
  EXPECT_NE(s.find("first line\n╔═╗\nafter"), std::string::npos) << s;
  EXPECT_EQ(s.find("hidden"), std::string::npos) << "text ends at 1Ah";
  d.type("type nothere.txt\r");
  EXPECT_NE(d.screen().find("File not found - NOTHERE.TXT"), std::string::npos) << d.screen();
  d.type("ver\r");
  char version[40];
  // The minor number takes two digits: {2, 10} gives "Version 2.10".
  std::snprintf(version, sizeof version, "Version %d.%02d", GetParam().major, GetParam().minor);
  EXPECT_NE(d.screen().find(version), std::string::npos) << d.screen();
  d.type("frobnicate\r");
  EXPECT_NE(d.screen().find("Bad command or file name"), std::string::npos);
  EXPECT_EQ(d.row(d.cursor().first).substr(0, 2), "C>");
}

TEST_P(ShellTest, ProgramsRunWithTheirTailAndExitEndsTheShell) {
  desk::Desk d(options());
  std::string tail;
  // The nonzero exit code must not end the shell as well; dos_finished() is checked for that
  // further down.
  d.add_program("SHOWTAIL", [&](pc::Machine&, const pc::ProgramStart& s) {
    tail = s.tail;
    return 3;
  });
  d.type("showtail one two\r");
  EXPECT_EQ(tail, " one two");
  // The empty tail proves a second run: had the name with its extension not been found, " one two"
  // would still be there.
  d.type("SHOWTAIL.EXE\r");
  EXPECT_EQ(tail, "");
  EXPECT_FALSE(d.machine().dos_finished());
  d.type("exit\r");
  EXPECT_TRUE(d.machine().dos_finished());
}

INSTANTIATE_TEST_SUITE_P(Versions, ShellTest,
                         ::testing::Values(pc::DosVersion{1, 10}, pc::DosVersion{2, 10},
                                           pc::DosVersion{3, 30}),
                         [](const ::testing::TestParamInfo<pc::DosVersion>& p) {
                           // Test names must be unique within the suite. Just the major number
                           // goes in, so a second version 3 in the list would need the minor
                           // number here too.
                           return "dos" + std::to_string(p.param.major);
                         });

}  // namespace

namespace {

// What the prompt does with the keys DOS edits a line with: the last line is
// the template, and typing runs over it.
struct TemplateCase {
  // Names separated by blanks, as Desk::keys splits them. The template they edit is "show one
  // two", which the test enters first.
  const char* keys;      // key names after the line "type note.txt" was entered
  // Compared with the tail the program receives, so it starts at the blank after the program name.
  const char* executed;  // the command line the keys give
};

class TemplateKeysTest : public ::testing::TestWithParam<TemplateCase> {};

TEST_P(TemplateKeysTest, EditTheNextLineAgainstTheLastOne) {
  desk::Desk d;
  std::string seen;
  d.add_program("SHOW", [&](pc::Machine&, const pc::ProgramStart& s) {
    seen = s.tail;
    return 0;
  });
  d.type("show one two\r");
  ASSERT_EQ(seen, " one two");
  // Several cases expect the same tail as the first run. Without this reset they would pass even
  // if the edited line never started the program.
  seen = "(not run)";
  d.keys(GetParam().keys);
  d.press("ENTER");
  EXPECT_EQ(seen, GetParam().executed) << GetParam().keys;
}

// Traced on the template "show one two": eight F1 copy "show one". After seven, X, Y and Z replace
// the e, the blank and the t, so F3 adds the remaining "wo". After five, four DEL pass over "one"
// and its blank, and F3 adds "two". Three BACKSPACE take back "two", and F3 copies it again.
INSTANTIATE_TEST_SUITE_P(
    Keys, TemplateKeysTest,
    ::testing::Values(TemplateCase{"F3", " one two"},                   // the whole last line
                      TemplateCase{"F1 F1 F1 F1 F1 F1 F1 F1", " one"},  // one character each
                      TemplateCase{"RIGHT RIGHT RIGHT RIGHT F1 F1 F1 F1", " one"},
                      TemplateCase{"F1 F1 F1 F1 F1 F1 F1 X Y Z F3", " onXYZwo"},  // typing replaces
                      TemplateCase{"F1 F1 F1 F1 F1 DEL DEL DEL DEL F3", " two"},  // DEL skips
                      TemplateCase{"S H O W SPACE A ESC F3",
                                   " one two"},  // ESC cancels, the template stays
                      TemplateCase{"F3 BACKSPACE BACKSPACE BACKSPACE F3", " one two"}),
    [](const ::testing::TestParamInfo<TemplateCase>& p) {
      // The index serves as the name because key lists contain blanks, which test names may not. A
      // case inserted in the middle renumbers those after it.
      return "case" + std::to_string(p.index);
    });

TEST(ShellScreen, ClsPutsThePromptOnTheTopRow) {
  desk::Desk d;
  d.type("ver\r");
  d.type("cls\r");
  EXPECT_EQ(d.row(0).substr(0, 2), "C>");
  EXPECT_EQ(d.cursor(), (std::pair<int, int>{0, 2}));
  // The command is typed on row 0, row 1 stays blank and the answer starts on row 2.
  d.type("ver\r");
  EXPECT_EQ(d.row(1).find("DialWave PC-DOS"), std::string::npos)
      << "a blank line after the command";
  EXPECT_NE(d.row(2).find("DialWave PC-DOS"), std::string::npos) << d.screen();
}

TEST(ShellBatch, ABatchFileRunsItsCommandsInOrderWithItsParameters) {
  desk::Desk d;
  std::vector<std::string> runs;
  d.add_program("STEP", [&](pc::Machine&, const pc::ProgramStart& s) {
    runs.push_back(s.tail);
    return 0;
  });
  // Parameters are filled in from the typed line: %1 is alpha, %2 is beta, %0 the batch name in
  // capitals, and %% leaves a single percent sign.
  d.write_file("THREE.BAT",
               "@echo off\r\nstep first %1\r\nstep second %2 100%%\r\nstep third %0\r\n");
  d.write_file("FIRST.BAT",
               "step one\r\nsecond\r\nstep never\r\n");  // a batch file goes on in another
  d.write_file("SECOND.BAT", "step two\r\n");
  d.type("three alpha beta\r");
  EXPECT_EQ(runs, (std::vector<std::string>{" first alpha", " second beta 100%", " third THREE"}));
  runs.clear();
  d.type("first.bat\r");
  EXPECT_EQ(runs, (std::vector<std::string>{" one", " two"}));
  // FIRST.BAT never turns echo off, so its commands show behind the prompt; the "@echo off" of
  // THREE.BAT, run earlier, must not last beyond that file.
  EXPECT_NE(d.screen().find("C>step one"), std::string::npos) << "echo is on again at the prompt:\n"
                                                              << d.screen();
  d.type("missing.bat\r");
  EXPECT_NE(d.screen().find("Bad command or file name"), std::string::npos);
}

// The file commands, each from a drive with A.TXT, B.TXT and NOTE.DOC.
struct FileCase {
  const char* command;
  // Found anywhere on the screen. Where it is merely "C>", the two file lists carry the check.
  const char* shows;                 // on the screen afterwards
  std::vector<std::string> present;  // files there afterwards, with A.TXT's text where named
  std::vector<std::string> absent;
};

class FileCommandsTest : public ::testing::TestWithParam<FileCase> {};

TEST_P(FileCommandsTest, WorkOnTheDriveFolderWithDosMessages) {
  const FileCase& c = GetParam();
  desk::Desk d;
  // The distinct ending makes a copy that stops short of byte 303 fail the comparison.
  std::string big(300, 'x');  // more than two records
  big += "end";
  d.write_file("A.TXT", big);
  d.write_file("B.TXT", "bee\x1A");
  d.write_file("NOTE.DOC", "note");
  d.type(std::string(c.command) + "\r");
  EXPECT_NE(d.screen().find(c.shows), std::string::npos) << c.command << "\n" << d.screen();
  for (const std::string& f : c.present) {
    EXPECT_TRUE(d.file_exists(f)) << c.command << ": " << f;
    // These three names are used just for copies or renames of A.TXT, so their contents must equal
    // it.
    if (f == "COPY.TXT" || f == "A.BAK" || f == "RENAMED.TXT") {
      EXPECT_EQ(d.read_file(f), big) << f;
    }
  }
  for (const std::string& f : c.absent) EXPECT_FALSE(d.file_exists(f)) << c.command << ": " << f;
  // The parent of the drive folder is where "..\\outside.txt" would land. Both spellings are tried
  // because a host file system may tell capitals from small letters.
  for (const char* outside : {"OUTSIDE.TXT", "outside.txt"})
    EXPECT_FALSE(std::filesystem::exists(d.drive().parent_path() / outside))
        << "nothing leaves the drive folder";
}

// A successful "ren" or "del" prints nothing, hence the next prompt after one blank line. "*.txt"
// matches two files and leaves NOTE.DOC alone, which gives the count of 2. The case with "..\\"
// leaves the count out of its text and relies on the check outside the drive folder.
INSTANTIATE_TEST_SUITE_P(
    Commands, FileCommandsTest,
    ::testing::Values(
        FileCase{"copy a.txt copy.txt", "        1 File(s) copied", {"A.TXT", "COPY.TXT"}, {}},
        FileCase{"COPY A.TXT C:COPY.TXT /V", "        1 File(s) copied", {"COPY.TXT"}, {}},
        FileCase{
            "copy *.txt *.bak", "B.TXT\n        2 File(s) copied", {"A.BAK", "B.BAK", "A.TXT"}, {}},
        FileCase{"copy nothere.txt x.txt",
                 "File not found - NOTHERE.TXT\n        0 File(s) copied",
                 {},
                 {"X.TXT"}},
        FileCase{"copy a.txt",
                 "File cannot be copied onto itself\n        0 File(s) copied",
                 {"A.TXT"},
                 {}},
        FileCase{"copy", "Required parameter missing", {}, {}},
        FileCase{"copy a.txt ..\\outside.txt", "File(s) copied", {"A.TXT"}, {}},
        FileCase{
            "ren a.txt renamed.txt", "C>ren a.txt renamed.txt\n\nC>", {"RENAMED.TXT"}, {"A.TXT"}},
        FileCase{"ren *.txt *.old", "C>", {"A.OLD", "B.OLD"}, {"A.TXT", "B.TXT"}},
        FileCase{
            "ren a.txt b.txt", "Duplicate file name or File not found", {"A.TXT", "B.TXT"}, {}},
        FileCase{
            "rename nothere.txt x.txt", "Duplicate file name or File not found", {}, {"X.TXT"}},
        FileCase{"ren a.txt", "Invalid number of parameters", {"A.TXT"}, {}},
        FileCase{"del b.txt", "C>del b.txt\n\nC>", {"A.TXT"}, {"B.TXT"}},
        FileCase{"erase *.txt", "C>", {"NOTE.DOC"}, {"A.TXT", "B.TXT"}},
        FileCase{"del nothere.txt", "File not found", {"A.TXT"}, {}}),
    [](const ::testing::TestParamInfo<FileCase>& p) { return "case" + std::to_string(p.index); });

TEST(ShellFiles, CopyJoinsFilesIntoOneAndDelAsksBeforeEmptyingTheFolder) {
  desk::Desk d;
  // The 1Ah at the end must not reach the joined file, or it would stand between "one" and "two".
  d.write_file("A.TXT", "one\r\n\x1A");
  d.write_file("B.TXT", "two\r\n");
  d.type("copy *.txt all.doc\r");
  EXPECT_NE(d.screen().find("        1 File(s) copied"), std::string::npos) << d.screen();
  EXPECT_EQ(d.read_file("ALL.DOC"), "one\r\ntwo\r\n");
  d.type("del *.*\r");
  EXPECT_NE(d.screen().find("Are you sure (Y/N)?"), std::string::npos);
  // The question takes this line as its answer, and the files must still be there before the
  // second try.
  d.type("n\r");
  EXPECT_TRUE(d.file_exists("A.TXT"));
  d.type("del *.*\r");
  d.type("y\r");
  EXPECT_FALSE(d.file_exists("A.TXT"));
  EXPECT_FALSE(d.file_exists("ALL.DOC"));
}

TEST(ShellClock, DateAndTimeFollowTheVirtualClockAndCanBeSet) {
  desk::Desk d;
  // 65.5 seconds read as 0:01:05 and a fraction. The half second keeps the reading away from the
  // change to the next second.
  d.advance(65 * pc::kSecond + 500 * pc::kMillisecond);
  d.type("time\r");
  EXPECT_NE(d.screen().find("Current time is  0:01:05."), std::string::npos) << d.screen();
  EXPECT_NE(d.screen().find("Enter new time:"), std::string::npos);
  // A rejected entry asks again, so the next typed line is still an answer and not a command. The
  // date prompt below behaves alike.
  d.type("25:00\r");
  EXPECT_NE(d.screen().find("Invalid time\nEnter new time:"), std::string::npos) << d.screen();
  d.type("23:59:58\r");
  d.type("date\r");
  EXPECT_NE(d.screen().find("Current date is Tue  1-01-1980\nEnter new date (mm-dd-yy):"),
            std::string::npos)
      << d.screen();
  d.type("2-30-87\r");
  EXPECT_NE(d.screen().find("Invalid date"), std::string::npos);
  d.type("12-31-87\r");
  // Three seconds after 23:59:58 is 0:00:01 on the next day, which also carries the year from 1987
  // to 1988.
  d.advance(3 * pc::kSecond);
  d.type("cls\r");
  d.type("date\r");
  EXPECT_NE(d.screen().find("Current date is Fri  1-01-1988"), std::string::npos)
      << "midnight passed\n"
      << d.screen();
  // An empty answer leaves the date prompt, so the next line is read as a command.
  d.press("ENTER");
  // Given on the command line, the time is set without a question, and the missing seconds count
  // as 0.
  d.type("time 7:05\r");
  d.type("time\r");
  EXPECT_NE(d.screen().find("Current time is  7:05:00."), std::string::npos) << d.screen();
}

}  // namespace
