/*
 * Runs modemcfg and voicecfg on files held in memory and checks what the user is told and what
 * becomes of the executable when something goes wrong. The tests that cover both programs walk the
 * table from programs() and build a new MemoryConfiguratorIo for a run, so faults and files do not
 * carry over. That object is filled first, then given its faults, then handed to the program; its
 * output, recorded writes and file bytes are compared afterwards. Where a run fails, the
 * executable is expected back byte for byte, except after a failed close, where status and message
 * are compared.
 */
#include <gtest/gtest.h>

#include <string>

#include "image_fixture.h"
#include "settings/initial_blocks.h"

namespace configure::testing {
namespace {

// One configurator with an executable image that suits it, the number of bytes it patches and the
// signature in front of them.
struct ProgramCase {
  Program program;
  Image image;
  std::size_t block_size;
  std::string signature;
};

std::vector<ProgramCase> programs() {
  return {{Program::modemcfg, modem_image(), 920, "Pop-Up Modem sig"},
          {Program::voicecfg, voice_image(), 334, "Pop-Up Voice sig"}};
}

// The three flags set up the files; the two strings are the whole output expected from each
// program.
struct MessageCase {
  const char* name;
  bool config_present;
  bool executable_present;
  bool read_only;
  const char* modemcfg;
  const char* voicecfg;
};

TEST(ConfiguratorFailures, EachMissingFileHasItsMessageAndNothingIsWritten) {
  // With both files missing the message names config.dwv, so that file is looked for first. A
  // read-only executable gives the same message as a missing one.
  const MessageCase cases[] = {
      {"config.dwv missing", false, true, false, "config.dwv not found\r\n",
       "SETUP ABORTED: config.dwv not found\r\n"},
      {"executable missing", true, false, false, "ktmodem.exe not found\r\n",
       "SETUP ABORTED: ktvoice.exe not found\r\n"},
      {"executable read-only", true, true, true, "ktmodem.exe not found\r\n",
       "SETUP ABORTED: ktvoice.exe not found\r\n"},
      {"both missing", false, false, false, "config.dwv not found\r\n",
       "SETUP ABORTED: config.dwv not found\r\n"},
  };
  for (const ProgramCase& p : programs()) {
    for (const MessageCase& c : cases) {
      SCOPED_TRACE(std::string(executable_name(p.program)) + ": " + c.name);
      MemoryConfiguratorIo io;
      // One PBX line is enough for both programs to go on; a file without a known key would be
      // refused with another message.
      if (c.config_present) io.put_file("config.dwv", config_line("PBX :", "1"));
      if (c.executable_present) io.put_file(executable_name(p.program), p.image.bytes, c.read_only);
      int status = p.program == Program::modemcfg ? run_modemcfg(io) : run_voicecfg(io);
      EXPECT_NE(status, 0);
      EXPECT_EQ(io.output, p.program == Program::modemcfg ? c.modemcfg : c.voicecfg);
      // Equal bytes alone could also come from a write that was undone; the empty list shows that
      // none took place.
      EXPECT_TRUE(io.writes.empty());
      if (c.executable_present) {
        EXPECT_EQ(io.file(executable_name(p.program)), p.image.bytes);
      }
    }
  }
}

// A file in which not one of the program's keys stands would blank every
// preset: it is an error, and the executable is left as it was.
TEST(ConfiguratorFailures, AFileWithoutOneKeyChangesNothing) {
  // These would be valid keys in upper case, so they show that keys are matched by case.
  std::string lower = config_line("comm port :", "1") + config_line("touch tone :", "Y") +
                      config_line("modem1 :", "555-1234") + config_line("phone1 :", "555-1234");
  std::string random_bytes;
  // The bytes look random but are the same on every run: 13, 252, 235 and so on. As 7919 is odd,
  // 256 steps go through all byte values, line ends and 1Ah among them.
  for (int i = 0; i < 600; ++i) random_bytes.push_back(static_cast<char>((i * 7919 + 13) & 0xFF));
  const struct {
    const char* name;
    std::string config;
  } cases[] = {
      {"empty", ""},
      {"cut within its first line", "COMM PO"},
      {"random bytes", random_bytes},
      {"in lower case", lower},
      {"only lines no configurator reads",
       config_line("MODEM TYPE :", "HAYES") + config_line("FOREGROUND :", "7")},
  };
  for (const ProgramCase& p : programs()) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(executable_name(p.program)) + ": " + c.name);
      MemoryConfiguratorIo io;
      io.put_file("config.dwv", c.config);
      io.put_file(executable_name(p.program), p.image.bytes);
      const int status = p.program == Program::modemcfg ? run_modemcfg(io) : run_voicecfg(io);
      EXPECT_EQ(status, 1);
      // Both programs print the same text here, without the SETUP ABORTED that voicecfg puts
      // before its other errors.
      EXPECT_EQ(io.output, "config.dwv holds no settings: " +
                               std::string(executable_name(p.program)) + " not changed\r\n");
      EXPECT_TRUE(io.writes.empty());
      EXPECT_EQ(io.file(executable_name(p.program)), p.image.bytes);
    }
  }
  // The other program's presets alone: voicecfg finds none of its keys.
  MemoryConfiguratorIo io;
  io.put_file("config.dwv", config_line("MODEM1 :", "555-1234") + config_line("CYCLE :", "30"));
  io.put_file("ktvoice.exe", voice_image().bytes);
  EXPECT_EQ(run_voicecfg(io), 1);
}

struct SignatureCase {
  const char* name;
  std::string before;  // bytes standing right in front of the area's signature
  bool found;
};

TEST(ConfiguratorFailures, SignatureSearchAndItsRestartQuirk) {
  for (const ProgramCase& p : programs()) {
    const std::string sig = p.signature;
    // A byte that breaks a match is used up and not tried as a new start. After 15 characters of
    // the signature the P of the real one breaks the match and is lost; with a blank between, the
    // blank is the byte used up and the P starts a new match.
    const SignatureCase cases[] = {
        {"plain", "", true},
        {"preceded by its own first character", "P", false},
        {"preceded by a broken match", sig.substr(0, 15), false},
        {"preceded by a broken match and a blank", sig.substr(0, 15) + " ", true},
        {"an earlier complete occurrence wins", sig + "?", true},
    };
    for (const SignatureCase& c : cases) {
      SCOPED_TRACE(std::string(executable_name(p.program)) + ": " + c.name);
      Bytes exe = p.image.bytes;
      // The signature's 16 characters and one more byte stand before the block, hence 17.
      const std::uint32_t signature_at = p.image.block_offset - 17;
      exe.insert(exe.begin() + signature_at, c.before.begin(), c.before.end());
      const std::uint32_t block_at_now =
          p.image.block_offset + static_cast<std::uint32_t>(c.before.size());
      std::uint32_t expected_block = block_at_now;
      // Only the earlier complete occurrence is 17 bytes long; the others have 0, 1, 15 or 16. Its
      // block starts 17 bytes after the insertion point, which is where the image's own signature
      // now stands.
      if (c.before.size() == sig.size() + 1) expected_block = signature_at + 17;

      RunResult result = run_with(p.program, config_line("PBX :", "4242"), exe);
      if (!c.found) {
        EXPECT_EQ(result.output, p.program == Program::modemcfg
                                     ? "error in ktmodem.exe file\r\n"
                                     : "SETUP ABORTED: signature not found.\r\n");
        EXPECT_NE(result.status, 0);
        EXPECT_EQ(result.executable, exe);
        EXPECT_TRUE(result.writes.empty());
        continue;
      }
      EXPECT_EQ(result.status, 0);
      expect_only_block_changed(exe, result.executable, expected_block, p.block_size);
      // Both blocks keep the PBX prefix at byte 82. The length 5 takes in the NUL that ends the
      // text, so a leftover fifth character would show.
      EXPECT_EQ(std::string(result.executable.begin() + expected_block + 82,
                            result.executable.begin() + expected_block + 87),
                std::string("4242\0", 5));
    }
  }
}

TEST(ConfiguratorFailures, WrongProgramsExecutableHasNoSignature) {
  Image modem = modem_image();
  MemoryConfiguratorIo io;
  io.put_file("config.dwv", config_line("PBX :", "9"));
  // The file has the name voicecfg looks for but modemcfg's signature inside, so the name alone is
  // not enough.
  io.put_file("ktvoice.exe", modem.bytes);
  EXPECT_NE(run_voicecfg(io), 0);
  EXPECT_EQ(io.output, "SETUP ABORTED: signature not found.\r\n");
}

// failing_writes is how many writes fail, and bytes_kept how much of a failing write still reaches
// the file.
struct WriteFaultCase {
  const char* name;
  int failing_writes;
  std::size_t bytes_kept;
  bool fail_close;
};

TEST(ConfiguratorFailures, AFailedWriteLeavesTheFileAsItWasAndSaysSo) {
  const WriteFaultCase cases[] = {
      {"nothing written", 1, 0, false},
      {"part written", 1, 100, false},
      {"close fails", 0, 0, true},
  };
  for (const ProgramCase& p : programs()) {
    for (const WriteFaultCase& c : cases) {
      SCOPED_TRACE(std::string(executable_name(p.program)) + ": " + c.name);
      MemoryConfiguratorIo io;
      io.put_file("config.dwv", config_line("PBX :", "1234"));
      io.put_file(executable_name(p.program), p.image.bytes);
      io.failing_writes = c.failing_writes;
      io.bytes_kept_by_failing_write = c.bytes_kept;
      io.fail_close = c.fail_close;
      RunResult result = run_program(p.program, io);
      EXPECT_NE(result.status, 0);
      EXPECT_EQ(result.output, p.program == Program::modemcfg
                                   ? "error writing ktmodem.exe file\r\n"
                                   : "SETUP ABORTED: ktvoice.exe not written.\r\n");
      EXPECT_EQ(result.output.find("complete"), std::string::npos);
      if (!c.fail_close) {
        EXPECT_EQ(result.executable, p.image.bytes);
      }
    }
  }
}

TEST(ConfiguratorFailures, BlockPastTheEndOfACutFileIsWrittenOrUndone) {
  for (const ProgramCase& p : programs()) {
    SCOPED_TRACE(executable_name(p.program));
    // The file ends 10 bytes into the block.
    Bytes cut(p.image.bytes.begin(), p.image.bytes.begin() + p.image.block_offset + 10);

    RunResult written = run_with(p.program, config_line("PBX :", "1"), cut);
    EXPECT_EQ(written.status, 0);
    // The file grows to hold the whole block: by 910 bytes for modemcfg and 324 for voicecfg.
    EXPECT_EQ(written.executable.size(), p.image.block_offset + p.block_size);
    expect_only_block_changed(cut, written.executable, p.image.block_offset, p.block_size);

    MemoryConfiguratorIo io;
    io.put_file("config.dwv", config_line("PBX :", "1"));
    io.put_file(executable_name(p.program), cut);
    io.failing_writes = 1;
    // Of these 200 bytes, 10 replace old ones and 190 lie past the old end, so undoing the write
    // must also cut the file back to its former length.
    io.bytes_kept_by_failing_write = 200;
    RunResult failed = run_program(p.program, io);
    EXPECT_NE(failed.status, 0);
    EXPECT_EQ(failed.executable, cut);
  }
}

}  // namespace
}  // namespace configure::testing
