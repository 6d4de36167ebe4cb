/*
 * Runs DosConfiguratorIo as a program on a simulated DOS machine, once for each DOS version in a
 * table. IoDesk owns the machine: a test puts files on its drive, then hands run() a body that
 * makes the calls and copies the results into locals. Once run() has returned, the test compares
 * those locals, and mostly also the file left on the drive, with contents worked out on plain
 * vectors and strings. Files have to be in place before run(), as the body executes inside it.
 */
#include "configure/dos_configurator_io.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "image_fixture.h"
#include "tests/support/desk.h"

namespace configure::testing {
namespace {

// Only 1.10 is expected to use FCBs; the first test checks this through the major version.
const pc::DosVersion kVersions[] = {{3, 30}, {2, 10}, {1, 10}};

std::string version_name(pc::DosVersion v) {
  return "DOS " + std::to_string(v.major) + "." + std::to_string(v.minor);
}

// Runs body in a program with the configurators' data segment, started as the
// machine's first program (the DOS 1 shell leaves no memory for one).
class IoDesk {
 public:
  explicit IoDesk(pc::DosVersion v) : desk_(desk::DeskOptions{.dos = v, .boot_shell = false}) {}

  desk::Desk& desk() { return desk_; }
  void put(const std::string& name, const Bytes& bytes) {
    desk_.write_file(name, std::string(bytes.begin(), bytes.end()));
  }
  Bytes file(const std::string& name) const {
    std::string text = desk_.read_file(name);
    return Bytes(text.begin(), text.end());
  }

  // The body is called from inside the registered program, after exec has started it, with an io
  // built on that program's data segment. It is over when run() returns, so a body may capture the
  // caller's locals by reference.
  void run(std::function<void(DosConfiguratorIo&)> body) {
    desk_.add_program(
        "IOTEST",
        [body](pc::Machine& m, const pc::ProgramStart& start) {
          DosConfiguratorIo io(m, start.data_segment);
          body(io);
          return 0;
        },
        {}, kConfiguratorDataParagraphs);
    // Stays false when exec gives no value, so a program that could not be started fails the test
    // instead of passing with its body never called.
    bool ran = false;
    desk_.machine().start([this, &ran] {
      std::uint16_t error = 0;
      ran = desk_.dos().exec("IOTEST.EXE", "", &error).has_value();
    });
    desk_.run();
    EXPECT_TRUE(ran && desk_.machine().dos_finished());
  }

 private:
  desk::Desk desk_;
};

Bytes read(DosConfiguratorIo& io, std::uint32_t offset, std::size_t size) {
  // The 0xEE fill helps to show bytes that are counted as read but were not stored. The read
  // finishes before resize cuts the buffer to the returned count, so 100 bytes asked for at 990 of
  // a 1000-byte file give a vector of 10.
  Bytes buffer(size, 0xEE);
  buffer.resize(io.read_executable(offset, buffer));
  return buffer;
}

// The end is not included: slice(b, 130, 430) has 300 bytes. Both positions must lie within b, as
// nothing checks them.
Bytes slice(const Bytes& b, std::size_t from, std::size_t to) {
  return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from),
               b.begin() + static_cast<std::ptrdiff_t>(to));
}

TEST(DosConfiguratorIo, ReadsAndWritesAtAnyByteAcrossRecordsAndPastTheEnd) {
  const Bytes original = filler(1000, 1);
  const Bytes middle = filler(300, 77);
  const Bytes tail = filler(100, 123);
  // The same two writes done on a vector: 300 bytes over 100..399, then 100 bytes from 950 on, of
  // which 50 replace old ones and 50 lengthen the file to 1050.
  Bytes expected = original;
  std::copy(middle.begin(), middle.end(), expected.begin() + 100);
  expected.resize(950);
  expected.insert(expected.end(), tail.begin(), tail.end());

  for (pc::DosVersion v : kVersions) {
    SCOPED_TRACE(version_name(v));
    IoDesk d(v);
    d.put("target.bin", original);
    struct {
      bool fcb, opened, wrote_middle, wrote_tail, closed;
      std::uint32_t size_at_open, size_after;
      Bytes whole, unaligned, at_end, past_end, after_middle, over_tail;
    } got{};
    d.run([&](DosConfiguratorIo& io) {
      got.fcb = io.uses_fcb();
      // The file was put as target.bin, so the open must also find it by its upper-case name.
      got.opened = io.open_executable("TARGET.BIN");
      got.size_at_open = io.executable_size();
      got.whole = read(io, 0, 4096);
      // Neither 130 nor the end at 430 is a multiple of 128, so copying whole 128-byte records
      // would not give this range.
      got.unaligned = read(io, 130, 300);
      got.at_end = read(io, 990, 100);
      got.past_end = read(io, 1000, 10);
      got.wrote_middle = io.write_executable(100, middle);
      // The window 50..449 takes in 50 old bytes on each side of the 300 new ones, to show that
      // the write spared its neighbours.
      got.after_middle = read(io, 50, 400);
      got.wrote_tail = io.write_executable(950, tail);
      got.size_after = io.executable_size();
      got.over_tail = read(io, 900, 4096);
      got.closed = io.close_executable();
    });
    EXPECT_EQ(got.fcb, v.major < 2);
    EXPECT_TRUE(got.opened && got.wrote_middle && got.wrote_tail && got.closed);
    EXPECT_EQ(got.size_at_open, 1000u);
    EXPECT_EQ(got.whole, original);
    EXPECT_EQ(got.unaligned, slice(original, 130, 430));
    EXPECT_EQ(got.at_end, slice(original, 990, 1000));
    EXPECT_TRUE(got.past_end.empty());
    EXPECT_EQ(got.after_middle, slice(expected, 50, 450));
    EXPECT_EQ(got.size_after, 1050u);
    EXPECT_EQ(got.over_tail, slice(expected, 900, 1050));
    EXPECT_EQ(d.file("target.bin"), expected);
  }
}

// A DOS handle write of zero bytes sets the file's length to the current position, so an empty
// write at 500 passed straight on would halve the file. That case expects all 1000 bytes to stay.
TEST(DosConfiguratorIo, TruncationCutsTheFileAndAnEmptyWriteDoesNot) {
  const Bytes original = filler(1000, 2);
  const Bytes tail = filler(100, 9);
  struct Case {
    const char* name;
    std::function<bool(DosConfiguratorIo&)> steps;
    Bytes expected;
  };
  // The write covers 950..1049 and the cut is at 1000, so the first 50 tail bytes must survive it.
  Bytes written_then_cut = original;
  std::copy(tail.begin(), tail.begin() + 50, written_then_cut.begin() + 950);
  const Case cases[] = {
      {"write past the end, then cut back",
       [&](DosConfiguratorIo& io) {
         return io.write_executable(950, tail) && io.truncate_executable(1000);
       },
       written_then_cut},
      {"cut with nothing written",
       [](DosConfiguratorIo& io) { return io.truncate_executable(600); }, slice(original, 0, 600)},
      {"cut inside a record after a write",
       [&](DosConfiguratorIo& io) {
         // 333 is 2 * 128 + 77, so the cut falls inside a 128-byte record. The ten bytes written
         // at the start must still reach the file.
         return io.write_executable(0, slice(tail, 0, 10)) && io.truncate_executable(333);
       },
       [&] {
         Bytes b = slice(original, 0, 333);
         std::copy(tail.begin(), tail.begin() + 10, b.begin());
         return b;
       }()},
      {"empty write", [](DosConfiguratorIo& io) { return io.write_executable(500, {}); }, original},
  };
  for (pc::DosVersion v : kVersions) {
    for (const Case& c : cases) {
      SCOPED_TRACE(version_name(v) + ": " + c.name);
      IoDesk d(v);
      d.put("target.bin", original);
      bool ok = false;
      d.run([&](DosConfiguratorIo& io) {
        // The size is compared while the file is still open, so it must already reflect the write
        // or the cut; the contents are compared after the close.
        ok = io.open_executable("target.bin") && c.steps(io) &&
             io.executable_size() == c.expected.size() && io.close_executable();
      });
      EXPECT_TRUE(ok);
      EXPECT_EQ(d.file("target.bin"), c.expected);
    }
  }
}

TEST(DosConfiguratorIo, TextFilesComeWholeAndOutputKeepsEveryByte) {
  std::string text;
  for (int i = 0; text.size() < 5000; ++i) text += "LINE " + std::to_string(i) + " costs $5\r\n";
  text += '\x1A';
  // DOS function 9 ends its text at a dollar sign, so this one shows that print does not stop
  // there.
  const std::string message = std::string(4500, '-') + "$ sign kept\r\n";
  for (pc::DosVersion v : kVersions) {
    SCOPED_TRACE(version_name(v));
    IoDesk d(v);
    d.put("config.dwv", Bytes(text.begin(), text.end()));
    std::string output;
    d.desk().dos().stdout_sink = [&](std::uint8_t c) { output += static_cast<char>(c); };
    std::optional<std::string> got, missing;
    d.run([&](DosConfiguratorIo& io) {
      got = io.read_text_file("config.dwv");
      missing = io.read_text_file("absent.dwv");
      io.print(message);
    });
    EXPECT_EQ(got, text);
    EXPECT_FALSE(missing.has_value());
    EXPECT_EQ(output, message);
  }
}

// Nothing past the end marker is read, and a huge file is read only up to the
// limit (a 4 GB config.dwv once took 4 GB of memory).
TEST(DosConfiguratorIo, TextFilesEndAtTheirMarkerOrTheLimit) {
  const std::string marked = "MODEM PRESET1 555\r\n\x1A" + std::string(3000, 'x');
  // Holds no 1Ah, so only the limit can end the read.
  const std::string huge(3 * kTextFileLimitBytes + 77, 'y');
  for (pc::DosVersion v : kVersions) {
    SCOPED_TRACE(version_name(v));
    IoDesk d(v);
    d.put("marked.dwv", Bytes(marked.begin(), marked.end()));
    d.put("huge.dwv", Bytes(huge.begin(), huge.end()));
    std::optional<std::string> got_marked, got_huge;
    d.run([&](DosConfiguratorIo& io) {
      got_marked = io.read_text_file("marked.dwv");
      got_huge = io.read_text_file("huge.dwv");
    });
    // The marker itself is returned as the last byte; the 3000 bytes behind it are not.
    EXPECT_EQ(got_marked, "MODEM PRESET1 555\r\n\x1A");
    EXPECT_EQ(got_huge, huge.substr(0, kTextFileLimitBytes));
  }
}

TEST(DosConfiguratorIo, ReadOnlyExecutableIsRefusedOrItsWritesFail) {
  const Bytes original = filler(700, 4);
  for (pc::DosVersion v : kVersions) {
    SCOPED_TRACE(version_name(v));
    IoDesk d(v);
    d.put("target.bin", original);
    std::filesystem::permissions(d.desk().drive() / "target.bin", std::filesystem::perms(0444));
    // wrote starts as true, so a body that opened the file but never reached the write would fail
    // the check below.
    bool opened = false, wrote = true;
    d.run([&](DosConfiguratorIo& io) {
      opened = io.open_executable("target.bin");
      if (!opened) return;
      wrote = io.write_executable(10, filler(20, 8));
      io.close_executable();
    });
    // An FCB has no access mode: DOS 1 opens the file and refuses the write.
    EXPECT_EQ(opened, v.major < 2);
    EXPECT_FALSE(opened && wrote);
    EXPECT_EQ(d.file("target.bin"), original);
  }
}

}  // namespace
}  // namespace configure::testing
