// The shell as a user meets it at the prompt.
#include <gtest/gtest.h>

#include "shell/shell.h"
#include "tests/support/desk.h"

namespace {

class ShellTest : public ::testing::TestWithParam<pc::DosVersion> {
 protected:
  desk::DeskOptions options(bool boot = true) { return {.dos = GetParam(), .boot_shell = boot}; }
};

TEST_P(ShellTest, PromptDirTypeVer) {
  desk::Desk d(options(false));
  d.write_file("NOTE.TXT", "first line\r\n\xC9\xCD\xBB\r\nafter\x1Ahidden");
  d.write_file("AUTOEXEC.BAT", "@echo off\r\necho Good morning\r\n");
  shell::boot_shell(d.machine());
  d.run();
  EXPECT_NE(d.screen().find("Good morning"), std::string::npos) << d.screen();
  d.type("dir\r");
  EXPECT_NE(d.screen().find("NOTE     TXT"), std::string::npos) << d.screen();
  EXPECT_NE(d.screen().find("KTMODEM  EXE"), std::string::npos) << d.screen();
  d.type("cls\r");
  d.type("type note.txt\r");
  std::string s = d.screen();
  EXPECT_NE(s.find("first line\n╔═╗\nafter"), std::string::npos) << s;
  EXPECT_EQ(s.find("hidden"), std::string::npos) << "text ends at 1Ah";
  d.type("type nothere.txt\r");
  EXPECT_NE(d.screen().find("File not found - NOTHERE.TXT"), std::string::npos) << d.screen();
  d.type("ver\r");
  char version[40];
  std::snprintf(version, sizeof version, "Version %d.%02d", GetParam().major, GetParam().minor);
  EXPECT_NE(d.screen().find(version), std::string::npos) << d.screen();
  d.type("frobnicate\r");
  EXPECT_NE(d.screen().find("Bad command or file name"), std::string::npos);
  EXPECT_EQ(d.row(d.cursor().first).substr(0, 2), "C>");
}

TEST_P(ShellTest, ProgramsRunWithTheirTailAndExitEndsTheShell) {
  desk::Desk d(options());
  std::string tail;
  d.add_program("SHOWTAIL", [&](pc::Machine&, const pc::ProgramStart& s) {
    tail = s.tail;
    return 3;
  });
  d.type("showtail one two\r");
  EXPECT_EQ(tail, " one two");
  d.type("SHOWTAIL.EXE\r");
  EXPECT_EQ(tail, "");
  EXPECT_FALSE(d.machine().dos_finished());
  d.type("exit\r");
  EXPECT_TRUE(d.machine().dos_finished());
}

INSTANTIATE_TEST_SUITE_P(Versions, ShellTest,
                         ::testing::Values(pc::DosVersion{1, 10}, pc::DosVersion{2, 10}, pc::DosVersion{3, 30}),
                         [](const ::testing::TestParamInfo<pc::DosVersion>& p) { return "dos" + std::to_string(p.param.major); });

}  // namespace
