/*
 * Runs the two configurators as programs on an emulated PC and checks the screen, the exit code
 * and the file on the drive. Most of the work goes through ConfiguratorDesk: files are put on its
 * drive, faults are set, run_program starts the command and returns when it ends or waits for a
 * key, and then the bytes are read back. Under DOS 2 and 3 the command is typed at the prompt,
 * while under DOS 1 the program starts as the machine's first. A desk is built anew for each case,
 * so the versions and programs do not affect each other.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "configurator_desk_fixture.h"
#include "configure/signature_search.h"
#include "pc/dos/dos_files.h"

namespace configure::testing {
namespace {

// One version for each way the programs meet DOS: version 1 has no access mode on opening and
// starts them without the prompt.
const pc::DosVersion kVersions[] = {{3, 30}, {2, 10}, {1, 10}};

std::string version_name(pc::DosVersion v) {
  return "DOS " + std::to_string(v.major) + "." + std::to_string(v.minor);
}

bool contains(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

TEST(ConfiguratorPrograms, PatchTheBlockBehindTheSignatureAndReportCompletion) {
  const std::string config = full_config();
  for (const pc::DosVersion version : kVersions) {
    // The desk keeps a reference to p, which stays valid as the vector lives until the loop ends.
    for (const ProgramUnderTest& p : programs_under_test()) {
      SCOPED_TRACE(version_name(version) + ", " + p.command);
      ConfiguratorDesk d(version, p);
      d.put_config(config);
      d.put_executable(p.executable.bytes);
      const Bytes expected = p.expected_block(config);
      // If the image already held the expected block, a run that wrote nothing would pass the
      // checks below.
      ASSERT_NE(Bytes(p.executable.bytes.begin() + p.executable.block_offset,
                      p.executable.bytes.begin() + p.executable.block_offset + p.block_size),
                expected)
          << "the configuration must change the image's block";

      std::string shown = d.run_program();
      EXPECT_TRUE(d.ended()) << shown;
      EXPECT_TRUE(contains(shown, p.messages.complete)) << shown;
      EXPECT_EQ(d.desk().dos().last_exit_code(), 0);
      Bytes after = d.executable();
      ASSERT_EQ(after.size(), p.executable.bytes.size());
      expect_only_block_changed(p.executable.bytes, after, p.executable.block_offset, p.block_size);
      EXPECT_EQ(Bytes(after.begin() + p.executable.block_offset,
                      after.begin() + p.executable.block_offset + p.block_size),
                expected);
      // The desk removed the suite's upper-case file at the start, so one under that name now
      // would be a second executable written beside the user's.
      EXPECT_FALSE(std::filesystem::exists(d.desk().drive() / p.suite_file))
          << "the user's file is the one patched, not a new one";
    }
  }
}

// Uses a plain desk, where the suite's own files stay on the drive. Their block offset is not
// known beforehand, so it is searched for by signature.
TEST(ConfiguratorPrograms, PatchTheSuitesOwnExecutables) {
  const std::string config = full_config();
  for (const ProgramUnderTest& p : programs_under_test()) {
    SCOPED_TRACE(p.command);
    desk::Desk desk;
    desk.write_file("config.dwv", config);
    const Bytes before = as_bytes(desk.read_file(p.suite_file));
    const std::string signature(p.program == Program::modemcfg ? settings::kModemSignature
                                                               : settings::kVoiceSignature);
    std::optional<std::uint32_t> block = find_settings_block(before, signature);
    ASSERT_TRUE(block.has_value());

    desk.type(std::string(p.command) + "\r");
    EXPECT_TRUE(contains(desk.screen(), p.messages.complete)) << desk.screen();
    Bytes after = as_bytes(desk.read_file(p.suite_file));
    expect_only_block_changed(before, after, *block, p.block_size);
    EXPECT_EQ(Bytes(after.begin() + *block, after.begin() + *block + p.block_size),
              p.expected_block(config));
  }
}

TEST(ConfiguratorPrograms, MissingFilesGiveTheirMessagesAndChangeNothing) {
  struct Case {
    const char* name;
    bool config;
    bool executable;
    bool read_only;
  };
  const Case cases[] = {
      {"config.dwv missing", false, true, false},
      {"executable missing", true, false, false},
      {"executable read-only", true, true, true},
  };
  for (const pc::DosVersion version : kVersions) {
    for (const ProgramUnderTest& p : programs_under_test()) {
      for (const Case& c : cases) {
        SCOPED_TRACE(version_name(version) + ", " + p.command + ": " + c.name);
        ConfiguratorDesk d(version, p);
        if (c.config) d.put_config(full_config());
        if (c.executable) d.put_executable(p.executable.bytes);
        // The mode is set on the host file, and after it is written, since the file could not be
        // filled once read-only.
        if (c.read_only)
          std::filesystem::permissions(d.executable_path(), std::filesystem::perms(0444));

        std::string shown = d.run_program();
        // DOS 1 opens a file without an access mode: a read-only file shows
        // only when the block is written.
        std::string_view message = !c.config           ? p.messages.config_missing
                                   : !c.executable     ? p.messages.executable_missing
                                   : version.major < 2 ? p.messages.write_failed
                                                       : p.messages.executable_missing;
        EXPECT_TRUE(contains(shown, message)) << shown;
        EXPECT_FALSE(contains(shown, p.messages.complete)) << shown;
        EXPECT_NE(d.desk().dos().last_exit_code(), 0);
        if (c.executable) {
          EXPECT_EQ(d.executable(), p.executable.bytes);
        } else {
          // A failed run must not leave a new file under the executable's name either.
          EXPECT_FALSE(std::filesystem::exists(d.executable_path()));
        }
      }
    }
  }
}

// A write-protected drive C: answered at the critical-error prompt.
TEST(ConfiguratorPrograms, WriteProtectedDriveLeavesTheFileAsItWas) {
  // Each fault brings up one prompt and takes one key of answers, so the two have the same length
  // in every case.
  struct Case {
    pc::DosVersion version;
    int faults;
    const char* answers;
    bool completes;
  };
  // F lets the write fail and the program go on, A ends it, and R tries the write again. With R
  // the fault is used up by then, so a single R completes after one fault and two are needed after
  // two.
  const Case cases[] = {
      {{3, 30}, 1, "F", false}, {{3, 30}, 2, "FF", false},  // the put-back write meets the fault
                                                            // too
      {{3, 30}, 1, "A", false}, {{2, 10}, 1, "A", false},  {{1, 10}, 1, "A", false},
      {{3, 30}, 1, "R", true},  {{1, 10}, 2, "RR", true},
  };
  for (const Case& c : cases) {
    for (const ProgramUnderTest& p : programs_under_test()) {
      SCOPED_TRACE(version_name(c.version) + ", " + p.command + ", answers " + c.answers);
      ConfiguratorDesk d(c.version, p);
      const std::string config = full_config();
      d.put_config(config);
      d.put_executable(p.executable.bytes);
      // The fault is set after both files are in place, so it is left for the configurator's own
      // writes. Drive 2 is C, counting from A as 0.
      d.desk().machine().dos().files().inject_fault(2, pc::DiskFault::write_protect, c.faults);

      // Returns at the first critical-error prompt, since the program then waits for a key; the
      // screen is read again after the answers.
      d.run_program();
      for (const char* a = c.answers; *a; ++a) {
        ASSERT_TRUE(contains(d.desk().screen(), "Write protect error writing drive C"))
            << d.desk().screen();
        // The error text of an earlier prompt may still be on the screen, so the cursor's row has
        // to show that a prompt is waiting now. The comparison stops after Ignore, which leaves
        // open what choices follow.
        ASSERT_TRUE(d.desk().row(d.desk().cursor().first).starts_with("Abort, Retry, Ignore"))
            << d.desk().screen();
        d.desk().type(std::string(1, *a));
      }
      const std::string screen = d.desk().screen();
      EXPECT_TRUE(d.ended()) << screen;
      Bytes after = d.executable();
      if (c.completes) {
        EXPECT_TRUE(contains(screen, p.messages.complete)) << screen;
        EXPECT_EQ(Bytes(after.begin() + p.executable.block_offset,
                        after.begin() + p.executable.block_offset + p.block_size),
                  p.expected_block(config));
        continue;
      }
      EXPECT_FALSE(contains(screen, p.messages.complete)) << screen;
      // After F the program still runs and reports the failure itself. After A it has been ended
      // by DOS, so no message of its own is expected, only an unchanged file.
      if (std::string(c.answers).starts_with("F")) {
        EXPECT_TRUE(contains(screen, p.messages.write_failed)) << screen;
        EXPECT_NE(d.desk().dos().last_exit_code(), 0);
      }
      EXPECT_EQ(after, p.executable.bytes);
    }
  }
}

TEST(ConfiguratorPrograms, IgnoreTheirCommandTail) {
  for (const ProgramUnderTest& p : programs_under_test()) {
    SCOPED_TRACE(p.command);
    ConfiguratorDesk d({3, 30}, p);
    d.put_config(full_config());
    d.put_executable(p.executable.bytes);
    // The tail starts with a blank because it is joined directly to the command name. It names
    // another file, yet the usual executable is the one patched.
    std::string shown = d.run_program(" other.exe /x");
    EXPECT_TRUE(contains(shown, p.messages.complete)) << shown;
    EXPECT_NE(d.executable(), p.executable.bytes);
  }
}

}  // namespace
}  // namespace configure::testing
