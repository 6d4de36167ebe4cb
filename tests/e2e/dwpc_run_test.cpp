// dwpc from a Linux shell: `dwpc run`, the multi-call names, the options.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "host/suite.h"
#include "host/user_terminal/keytest.h"
#include "pc/program_image.h"

namespace e2e {
namespace {

using Args = std::vector<std::string>;

// Runs the binary to its end with `args` after its name. `input` becomes its standard input, so by
// default a program that asks for a key meets the end of input at once.
ProcessResult dwpc(const Args& args, const std::string& input = "",
                   const std::filesystem::path& cwd = {}) {
  Args argv = {dwpc_binary()};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_process(argv, input, cwd);
}

// The program file as a string, ready for TempFolder to write to a drive.
std::string image_bytes(const pc::ProgramImage& image) {
  auto bytes = pc::encode_program_image(image);
  return std::string(bytes.begin(), bytes.end());
}

// `args` starts with the program's name, so args[1] is the first key word, which the failure
// message uses to name the case.
struct RunCase {
  Args args;
  int status;
  std::string output;  // a part of standard output
};

// keytest's status is the number of names it does not know: NOPE alone gives 1, and NOPE, F11 and
// CTRL-UP give 3. The third case also shows that the program's name may be in mixed case and carry
// its extension.
TEST(DwpcRun, ShowsDosOutputAsUtf8AndPassesTheExitStatus) {
  TempFolder drive;
  const RunCase cases[] = {
      {{"keytest", "ALT-M", "F1", "CTRL-RIGHT"},
       0,
       "Word   Key\n─────  ──────────\n3200h  ALT-M\n3B00h  F1\n7400h  CTRL-RIGHT\n"},
      {{"keytest", "ALT-M", "NOPE"}, 1, "3200h  ALT-M\n?????  NOPE: no such key\n"},
      {{"KeyTest.exe", "NOPE", "F11", "CTRL-UP"}, 3, "?????  CTRL-UP: no such key\n"},
  };
  for (const RunCase& c : cases) {
    // dwpc's own options stand before `run`; what follows the program's name belongs to the
    // program.
    Args args = {"--drive", drive.path().string(), "run"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ProcessResult r = dwpc(args);
    EXPECT_EQ(r.status, c.status) << c.args[1] << "\n" << r.err;
    EXPECT_NE(r.out.find(c.output), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find('\r'), std::string::npos) << "CR LF becomes LF";
  }
}

TEST(DwpcRun, RawKeepsTheCodePage437Bytes) {
  TempFolder drive;
  // Without --drive the current folder is the drive, so the temporary folder is passed as the
  // working folder.
  ProcessResult r = dwpc({"run", "--raw", "keytest", "F1"}, "", drive.path());
  EXPECT_EQ(r.status, 0) << r.err;
  // The whole output is compared, CR LF included. Byte C4 is the code page 437 line character that
  // the test above sees as ─ in UTF-8.
  EXPECT_EQ(r.out,
            "Word   Key\r\n\xC4\xC4\xC4\xC4\xC4  " + std::string(10, '\xC4') + "\r\n3B00h  F1\r\n");
}

TEST(DwpcRun, TakesTheDrivesFileBeforeTheSuitesCopy) {
  TempFolder drive;
  // A good program under another name, to show that a name without extension finds the .EXE in the
  // drive's folder.
  drive.write("MYKEYS.EXE", image_bytes(host::keytest_image()));
  ProcessResult mine = dwpc({"run", "mykeys", "ALT-V"}, "", drive.path());
  EXPECT_EQ(mine.status, 0) << mine.err;
  EXPECT_NE(mine.out.find("2F00h  ALT-V"), std::string::npos) << mine.out;

  // A broken KEYTEST.EXE on the drive is what runs, not the built-in one.
  drive.write("keytest.exe", "not a program");
  ProcessResult broken = dwpc({"run", "keytest", "F1"}, "", drive.path());
  // Shell convention: 126 is a program that was found but cannot be run, 127 one that was not
  // found.
  EXPECT_EQ(broken.status, 126);
  EXPECT_NE(broken.err.find("KEYTEST.EXE: not a program file"), std::string::npos) << broken.err;
  EXPECT_EQ(broken.out, "");
}

TEST(DwpcRun, MissingProgramIsReported) {
  TempFolder drive;
  ProcessResult r = dwpc({"--drive", drive.path().string(), "run", "nosuch", "x"});
  EXPECT_EQ(r.status, 127);
  EXPECT_NE(r.err.find("no program nosuch"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("NOSUCH.EXE or NOSUCH.COM"), std::string::npos) << r.err;
}

TEST(DwpcRun, PipedInputTypesKeysWithLinesAsEnter) {
  TempFolder drive;
  // The final ESC ends keytest, so the run stops with 0 before the input runs out. In each word
  // the low byte is the character and the high byte the scan code: 1E61h is 61h, 'a', and the
  // newline arrives as 0Dh, ENTER.
  ProcessResult r = dwpc({"run", "keytest"}, "a\n\x1b", drive.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("1E61h  a\n1C0Dh  ENTER\n011Bh  ESC\n"), std::string::npos) << r.out;
}

TEST(DwpcRun, KeysRunningOutEndTheRunWithItsOwnStatus) {
  TempFolder drive;
  // The input ends before the first key in one case and after two keys in the other. Both must
  // give 66, which tells this end from keytest's own 0.
  for (const std::string input : {"", "a\n"}) {
    ProcessResult r = dwpc({"run", "keytest"}, input, drive.path());
    EXPECT_EQ(r.status, 66) << r.err;
    EXPECT_NE(r.err.find("standard input ended while keytest waits for a key"), std::string::npos)
        << r.err;
    if (!input.empty()) {
      EXPECT_NE(r.out.find("1E61h  a\n1C0Dh  ENTER\n"), std::string::npos) << r.out;
    }
  }
}

TEST(DwpcRun, CtrlBracketQEndsTheRunAsAnInterruptAndABadLogStopsIt) {
  TempFolder drive;
  // Byte 1D is CTRL-]. The escape stops before q, as q is no hex digit. Status 130 is 128 + 2,
  // what a shell reports for SIGINT.
  ProcessResult r = dwpc({"run", "keytest"}, "\x1dq", drive.path());
  EXPECT_EQ(r.status, 130) << r.err;
  EXPECT_EQ(r.out.find("ALT-Q"), std::string::npos)
      << "q after the prefix is dwpc's, not the program's";

  // The folder "no" does not exist, so the log cannot be created. The ESC on standard input would
  // end keytest with 0 if it were started all the same, so status 2 shows that it was not.
  ProcessResult no_log =
      dwpc({"--log", (drive.path() / "no" / "such.log").string(), "run", "keytest"}, "\x1b");
  EXPECT_EQ(no_log.status, 2);
  EXPECT_NE(
      no_log.err.find("--log " + (drive.path() / "no" / "such.log").string() + ": No such file"),
      std::string::npos)
      << no_log.err;
}

TEST(DwpcRun, MultiCallNameRunsThatProgramWithItsArguments) {
  TempFolder bin, drive;
  // The link's name alone selects the program, so "--drive x" is passed on to it and is not read
  // as an option.
  std::filesystem::create_symlink(dwpc_binary(), bin.path() / "voicecfg");
  ProcessResult r =
      run_process({(bin.path() / "voicecfg").string(), "--drive", "x"}, "", drive.path());
  // The arguments are the program's (which ignores them), not dwpc's options.
  EXPECT_EQ(r.err.find("no program"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("--drive"), std::string::npos) << r.err;
  // The program's own status is left open. Only 127, no such program, and 2, a bad option, would
  // mean that dwpc had taken the name or the arguments wrongly.
  EXPECT_NE(r.status, 127);
  EXPECT_NE(r.status, 2);
  EXPECT_FALSE(r.out.empty());
}

// The configurators' links answer --help and -h from the Linux shell and
// leave the folder as it was.
TEST(DwpcRun, ConfiguratorLinksExplainThemselves) {
  TempFolder bin, drive;
  // The contents are compared at the end, after all four runs, so a configurator that started and
  // saved its settings would show.
  drive.write("config.dwv", "PBX :                  9\r\n");
  for (const char* name : {"modemcfg", "voicecfg"}) {
    std::filesystem::create_symlink(dwpc_binary(), bin.path() / name);
    const std::string program = std::string(name) == "modemcfg" ? "ktmodem.exe" : "ktvoice.exe";
    for (const char* flag : {"--help", "-h"}) {
      ProcessResult r = run_process({(bin.path() / name).string(), flag}, "", drive.path());
      EXPECT_EQ(r.status, 0) << name << flag << r.err;
      for (const std::string& word : {std::string(name) + ":", std::string("config.dwv"), program})
        EXPECT_NE(r.out.find(word), std::string::npos) << name << flag << ": " << word << "\n"
                                                       << r.out;
      EXPECT_EQ(r.err, "");
    }
    // File names on Linux are case-sensitive, so both spellings are looked for.
    EXPECT_FALSE(std::filesystem::exists(drive.path() / program));
    EXPECT_FALSE(std::filesystem::exists(drive.path() / "KTMODEM.EXE"));
  }
  EXPECT_EQ(drive.read("config.dwv"), "PBX :                  9\r\n");
}

TEST(DwpcOptions, HelpExplainsEveryOptionAndTheKeyFallbacks) {
  ProcessResult r = dwpc({"--help"});
  EXPECT_EQ(r.status, 0);
  for (const char* word : {"--drive DIR",
                           "--dos VERSION",
                           "1.1, 2.1 or 3.3",
                           "--video ADAPTER",
                           "mda",
                           "--rom-date MM/DD/YY",
                           "--com1 SPEC",
                           "--com2 SPEC",
                           "phonebook.txt",
                           "--print-file FILE",
                           "--print-limit BYTES",
                           "--write-images DIR",
                           "run",
                           "CTRL-]",
                           "CTRL-RIGHT",
                           "ALT-A..ALT-Z",
                           "ESC alone",
                           "--log FILE",
                           "--no-status",
                           "pty[:LINK]",
                           "quit dwpc"}) {
    EXPECT_NE(r.out.find(word), std::string::npos) << word;
  }
  // `run` has a help text of its own, reached by --help after the word.
  ProcessResult run_help = dwpc({"run", "--help"});
  EXPECT_EQ(run_help.status, 0);
  EXPECT_NE(run_help.out.find("--raw"), std::string::npos);
}

TEST(DwpcOptions, BadValuesStopWithAMessage) {
  const std::pair<Args, std::string> cases[] = {
      {{"--video", "vga"}, "--video: vga"},
      {{"--dos", "4.0"}, "--dos: 4.0"},
      {{"--rom-date", "13/01/86"}, "--rom-date"},
      {{"--com1", "carrier-pigeon"}, "--com1 carrier-pigeon"},
      {{"stray"}, "unexpected argument stray"},
      {{"--app", "sh"}, "--app is for the desk"},
  };
  for (const auto& [args, message] : cases) {
    // A complete command follows the bad option, one that needs no terminal and would end with 0,
    // so status 2 can come only from the option.
    Args all = args;
    all.insert(all.end(), {"run", "keytest", "F1"});
    // The stray word is tested alone, without the command after it.
    if (args.front() == "stray") all = args;
    ProcessResult r = dwpc(all);
    EXPECT_EQ(r.status, 2) << message;
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
    // Nothing on standard output means that keytest did not get to run.
    EXPECT_EQ(r.out, "") << message;
  }
}

TEST(DwpcOptions, WriteImagesPutsTheSuiteIntoAFolder) {
  TempFolder folder;
  ProcessResult r = dwpc({"--write-images", folder.path().string()});
  EXPECT_EQ(r.status, 0) << r.err;
  // The list comes from the suite itself, so a program added there is checked here without a
  // change.
  for (const host::SuiteProgram& p : host::suite_programs())
    EXPECT_TRUE(std::filesystem::exists(folder.path() / p.file_name)) << p.file_name;
}

TEST(DwpcOptions, TheDeskWantsATerminal) {
  TempFolder drive;
  // No command is given, so this asks for the desk, and run_process offers it no terminal.
  ProcessResult r = dwpc({"--drive", drive.path().string()});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("needs a terminal"), std::string::npos) << r.err;
}

// Options and what they plug in are checked before the terminal, each with
// its own message in one form; a bad phone book names every bad line.
TEST(DwpcOptions, TheirOwnErrorsComeBeforeTheTerminalCheck) {
  TempFolder drive, bad_book;
  bad_book.write("phonebook.txt", "1 loopback\n2 modem\n3 tcp:host\n");
  const struct {
    Args args;
    std::vector<std::string> messages;
  } cases[] = {
      {{"--drive", drive.path().string(), "--com1", "foo"},
       {"dwpc: --com1 foo: unknown serial back-end 'foo'"}},
      {{"--drive", drive.path().string(), "--com1", "tty:/dev/nonexistent"},
       {"dwpc: --com1 tty:/dev/nonexistent: "}},
      {{"--drive", (drive.path() / "none").string()},
       {"dwpc: --drive: " + (drive.path() / "none").string() + " is not a folder"}},
      {{"--drive", bad_book.path().string()},
       {"phonebook.txt has errors", "line 2: unknown target \"modem\"",
        "line 3: tcp: needs HOST:PORT"}},
  };
  for (const auto& c : cases) {
    ProcessResult r = dwpc(c.args);
    // The missing terminal would give status 2 as well, so the status alone proves little. The
    // messages, and the absence of the terminal's own, show which check came first.
    EXPECT_EQ(r.status, 2) << c.args.back();
    for (const std::string& m : c.messages)
      EXPECT_NE(r.err.find(m), std::string::npos) << m << "\n" << r.err;
    EXPECT_EQ(r.err.find("needs a terminal"), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace e2e
