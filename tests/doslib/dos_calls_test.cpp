// The INT 21h calls from inside a program: files by handle on DOS 3.3, by
// file-control block on DOS 1.1, a guard standing around every call, the
// vector table and the clock.
#include "doslib/dos_calls.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "pc/dos/dos_files.h"
#include "tests/support/desk.h"

namespace {

// Runs small programs inside an emulated PC and checks what doslib::DosCalls gets back from DOS.
// run_program installs a test's body as DOSTEST.EXE, starts it through the kernel's own exec and
// drives the desk until it has run. The body works on names, control blocks and buffers in its
// data segment, filled with put and read back with get. Results that must outlast the program go
// into locals of the test, captured by reference and checked after run_program returns.
constexpr std::uint16_t kName = 0x0000;
constexpr std::uint16_t kOtherName = 0x0040;
constexpr std::uint16_t kFcb = 0x0080;
// The buffer runs from 0x100 up to 0x200, the end of the data that run_program reserves, so one
// 128-byte record fits with room to spare. The areas before it hold 0x40 bytes for a name and 0x80
// for a control block; a longer text would run into its neighbour.
constexpr std::uint16_t kBuffer = 0x0100;

using Body = std::function<void(pc::Machine&, std::uint16_t ds)>;

// Runs `body` as the native program DOSTEST.EXE with 512 bytes of data.
void run_program(desk::Desk& d, Body body) {
  d.add_program(
      "DOSTEST",
      [body](pc::Machine& m, const pc::ProgramStart& s) {
        // The program keeps its data, leaving the rest to a program it runs.
        const auto keep = static_cast<std::uint16_t>(s.data_segment - s.psp_segment + 0x40);
        // The size counts 16-byte paragraphs from the PSP: the distance to the data segment plus
        // 0x40, or 1024 bytes from the start of the data. With the data 0x20 paragraphs above the
        // PSP, 0x60 paragraphs stay, which is 1536 bytes.
        EXPECT_TRUE(doslib::DosCalls(m).resize(s.psp_segment, keep));
        body(m, s.data_segment);
        return 0;
      },
      std::vector<std::uint8_t>(0x200, 0));
  pc::Machine& m = d.machine();
  m.start([&m] {
    std::uint16_t error = 0;
    m.dos().exec("DOSTEST.EXE", "", &error);
  });
  // The body runs in here, not in the calls above. It refers to locals of the calling test, so the
  // program has to be over before this function returns.
  d.run();
}

void put(pc::Machine& m, pc::FarPtr at, const std::string& text) {
  // The extra byte is the terminating zero, which DOS needs at the end of a file name given to the
  // handle calls.
  m.memory().write_block(at.linear(), text.c_str(), text.size() + 1);
}

// Takes exactly n bytes and does not stop at a zero, so records and blank-padded directory names
// come back whole.
std::string get(pc::Machine& m, pc::FarPtr at, std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i)
    s[i] = static_cast<char>(m.memory().read8(at + static_cast<std::uint16_t>(i)));
  return s;
}

// Counts both halves of the guard; `inside` is back at zero only if the calls of before and after
// balance.
struct CountingGuard : doslib::CallGuard {
  int before_calls = 0, after_calls = 0, inside = 0;
  void before() override {
    ++before_calls;
    ++inside;
  }
  void after() override {
    ++after_calls;
    --inside;
  }
};

TEST(DosCalls, HandlesCreateWriteSeekReadRenameAndRemoveWithTheGuardAroundEachCall) {
  desk::Desk d({.dos = {3, 30}, .boot_shell = false});
  CountingGuard guard;
  std::string read_back;
  std::optional<std::uint32_t> end;
  std::uint16_t missing_error = 0;
  // Start values are the opposite of what is expected, so a body that an ASSERT leaves early still
  // fails the checks after the run.
  bool missing_opened = true, renamed = false, removed = false, removed_again = true;
  run_program(d, [&](pc::Machine& m, std::uint16_t ds) {
    doslib::DosCalls dos(m, &guard);
    EXPECT_EQ(dos.version_major(), 3);
    put(m, {ds, kName}, "NOTES.TXT");
    put(m, {ds, kOtherName}, "KEPT.TXT");
    put(m, {ds, kBuffer}, "hello, world");
    std::optional<std::uint16_t> h = dos.create({ds, kName});
    ASSERT_TRUE(h);
    EXPECT_EQ(dos.write(*h, {ds, kBuffer}, 12), 12);
    end = dos.seek(*h, doslib::kFromEnd, 0);
    // Offset 7 is just past "hello, ", so of the 12 bytes 5 remain, and the read of 100 returns 5
    // without an error.
    EXPECT_EQ(dos.seek(*h, doslib::kFromStart, 7), 7u);
    EXPECT_EQ(dos.read(*h, {ds, kBuffer}, 100), 5);
    read_back = get(m, {ds, kBuffer}, 5);
    EXPECT_TRUE(dos.close(*h));
    // This has to come before the rename, while no KEPT.TXT exists yet.
    missing_opened = dos.open({ds, kOtherName}, doslib::kReadOnly, &missing_error).has_value();
    renamed = dos.rename({ds, kName}, {ds, kOtherName});
    put(m, {ds, kName}, "KEPT.TXT");
    removed = dos.remove({ds, kName});
    removed_again = dos.remove({ds, kName});
  });
  EXPECT_EQ(end, 12u);
  EXPECT_EQ(read_back, "world");
  EXPECT_FALSE(missing_opened);
  EXPECT_EQ(missing_error, doslib::kFileNotFound);
  EXPECT_TRUE(renamed);
  EXPECT_TRUE(removed);
  EXPECT_FALSE(removed_again);
  EXPECT_FALSE(d.file_exists("KEPT.TXT"));
  EXPECT_FALSE(d.file_exists("NOTES.TXT"));
  // One each for version, create, write, read, close, open and rename, and two each for seek and
  // remove: 11. The resize in run_program uses a DosCalls without this guard and does not count.
  EXPECT_EQ(guard.before_calls, 11);
  EXPECT_EQ(guard.after_calls, 11);
  EXPECT_EQ(guard.inside, 0);
}

TEST(DosCalls, FileControlBlocksCarryRecordsThroughTheTransferArea) {
  desk::Desk d({.dos = {1, 10}, .boot_shell = false});
  d.write_file("OLD.DAT", "x");
  std::string first, second;
  std::uint8_t partial = 0xEE, at_end = 0xEE, wildcards = 0xEE, found = 0xEE;
  std::string found_name;
  run_program(d, [&](pc::Machine& m, std::uint16_t ds) {
    doslib::DosCalls dos(m);
    EXPECT_EQ(dos.version_major(), 0) << "DOS 1 has no function 30h";
    // A reference into the PC's memory: fields set here are what DOS reads at its next call, and
    // what DOS changes shows up here.
    pc::Fcb& fcb = m.memory().object_at<pc::Fcb>(pc::FarPtr{ds, kFcb});
    put(m, {ds, kName}, "RECORDS.DAT");
    const doslib::Parsed parsed = dos.parse_name({ds, kName}, {ds, kFcb});
    EXPECT_EQ(parsed.result, 0);
    // "RECORDS.DAT" has 11 characters, so parsing stops at the zero behind them.
    EXPECT_EQ(parsed.end, (pc::FarPtr{ds, kName + 11}));
    ASSERT_EQ(dos.fcb_create({ds, kFcb}), doslib::kFcbDone);
    // DOS fills in a default record size on create and open, so a program sets its own after the
    // call, here and again after fcb_open.
    fcb.record_size = 128;
    dos.set_transfer({ds, kBuffer});
    for (char c : {'a', 'b'}) {
      m.memory().fill(pc::FarPtr{ds, kBuffer}.linear(), static_cast<std::uint8_t>(c), 128);
      EXPECT_EQ(dos.fcb_write({ds, kFcb}), doslib::kFcbDone);
    }
    EXPECT_EQ(doslib::DosCalls::record(fcb), 2u);
    // Closing stores the block's size in the directory. Two records make 256 bytes; with 200 the
    // file ends 72 bytes into record 1, which gives the partial read below.
    fcb.file_size = 200;
    EXPECT_EQ(dos.fcb_close({ds, kFcb}), doslib::kFcbDone);

    ASSERT_EQ(dos.fcb_open({ds, kFcb}), doslib::kFcbDone);
    EXPECT_EQ(fcb.file_size, 200u);
    fcb.record_size = 128;
    // Record 1 starts at byte 128, leaving 200 - 128 = 72 bytes to read. That read moves on to
    // record 2, at byte 256, where the next one meets the end of the file.
    doslib::DosCalls::set_record(fcb, 1);
    partial = dos.fcb_read({ds, kFcb});
    // Copied out now, because reading record 0 below puts its bytes in the same buffer.
    second = get(m, {ds, kBuffer}, 72);
    at_end = dos.fcb_read({ds, kFcb});
    doslib::DosCalls::set_record(fcb, 0);
    EXPECT_EQ(dos.fcb_read({ds, kFcb}), doslib::kFcbDone);
    first = get(m, {ds, kBuffer}, 128);
    dos.fcb_close({ds, kFcb});

    put(m, {ds, kName}, "OLD.DAT");
    put(m, {ds, kOtherName}, "NEW.DAT");
    dos.parse_name({ds, kName}, {ds, kFcb});
    // The rename call takes both names from one block, the new one at its own offset behind the
    // old.
    dos.parse_name({ds, kOtherName}, {ds, kFcb + doslib::kFcbRenameTo});
    EXPECT_EQ(dos.fcb_rename({ds, kFcb}), doslib::kFcbDone);

    put(m, {ds, kName}, "*.DAT");
    wildcards = dos.parse_name({ds, kName}, {ds, kFcb}, 0x01).result;
    found = dos.fcb_find_first({ds, kFcb});
    // The search leaves its match in the transfer area, a drive byte followed by 11 bytes of name
    // without a dot. Either file may come first, so the check accepts both.
    found_name = get(m, {ds, kBuffer + 1}, 11);
    put(m, {ds, kName}, "RECORDS.DAT");
    dos.parse_name({ds, kName}, {ds, kFcb});
    EXPECT_EQ(dos.fcb_remove({ds, kFcb}), doslib::kFcbDone);
    EXPECT_NE(dos.fcb_remove({ds, kFcb}), doslib::kFcbDone);
  });
  EXPECT_EQ(first, std::string(128, 'a'));
  EXPECT_EQ(partial, doslib::kFcbPartialRecord);
  EXPECT_EQ(second, std::string(72, 'b'));
  EXPECT_EQ(at_end, doslib::kFcbEndOfFile);
  EXPECT_EQ(wildcards, 1);
  EXPECT_EQ(found, doslib::kFcbDone);
  EXPECT_TRUE(found_name == "RECORDS DAT" || found_name == "NEW     DAT") << found_name;
  EXPECT_TRUE(d.file_exists("NEW.DAT"));
  EXPECT_FALSE(d.file_exists("OLD.DAT"));
  EXPECT_FALSE(d.file_exists("RECORDS.DAT"));
}

// Every DOS has these, DOS 1 included.
TEST(DosCalls, SetVectorAndTheDateAndTimeAsDosKeepsThem) {
  desk::Desk d({.dos = {1, 10}, .boot_shell = false});
  pc::FarPtr vector, handler;
  doslib::Date date{};
  doslib::TimeOfDay time{};
  bool bad_date_taken = true, bad_time_taken = true;
  run_program(d, [&](pc::Machine& m, std::uint16_t ds) {
    doslib::DosCalls dos(m);
    handler = pc::FarPtr{ds, 0x1234};
    dos.set_vector(0x60, handler);
    vector = m.vector(0x60);
    // The weekday passed in is not what comes back: DOS works it out from the date, giving 2 where
    // Sunday is 0.
    EXPECT_TRUE(dos.set_date({.year = 2000, .month = 2, .day = 29, .weekday = 0}));
    bad_date_taken = dos.set_date({.year = 2001, .month = 2, .day = 29, .weekday = 0});
    // Read after the refused 29 February 2001, to show that a bad date leaves the earlier one
    // standing.
    date = dos.date();
    EXPECT_TRUE(dos.set_time({.hour = 13, .minute = 45, .second = 30, .hundredths = 0}));
    bad_time_taken = dos.set_time({.hour = 24, .minute = 0, .second = 0, .hundredths = 0});
    time = dos.time();
  });
  EXPECT_EQ(vector, handler);
  EXPECT_FALSE(bad_date_taken);
  EXPECT_EQ(date.year, 2000);
  EXPECT_EQ(date.month, 2);
  EXPECT_EQ(date.day, 29);
  EXPECT_EQ(date.weekday, 2) << "29 February 2000 was a Tuesday";
  EXPECT_FALSE(bad_time_taken);
  EXPECT_EQ(time.hour, 13);
  EXPECT_EQ(time.minute, 45);
  EXPECT_EQ(time.second, 30);
}

// The child's own calls use the kernel stack that the parent's 4Bh frame
// stands on; the parent still gets its own registers back.
TEST(DosCalls, ExecRunsAProgramWithItsTailAndGivesTheCallerItsRegistersBack) {
  desk::Desk d({.dos = {3, 30}, .boot_shell = false});
  std::string child_tail;
  d.add_program("CHILD", [&](pc::Machine& m, const pc::ProgramStart& s) {
    child_tail = s.tail;
    doslib::DosCalls dos(m);
    dos.put_char('x');
    dos.version();
    return 7;
  });
  pc::Registers before, after;
  std::uint16_t exit_code = 0;
  run_program(d, [&](pc::Machine& m, std::uint16_t ds) {
    put(m, {ds, kName}, "CHILD.EXE");
    // A command tail starts with its length, here 6 for " a b c", and ends with a carriage return
    // that is not counted.
    put(m, {ds, kBuffer}, "\x06 a b c\r");
    auto& block = m.memory().object_at<doslib::ExecParameters>(pc::FarPtr{ds, kFcb});
    block.tail = pc::FarPtr{ds, kBuffer}.as_dword();
    // Calls the interrupt directly, since the registers themselves are under test. DS:DX points to
    // the name and ES:BX to the parameter block; SI, DI and BP carry marks that the child's calls
    // could overwrite.
    pc::Registers r = m.registers();
    r.ax = 0x4B00;
    r.ds = ds;
    r.dx = kName;
    r.es = ds;
    r.bx = kFcb;
    r.si = 0x1234;
    r.di = 0x5678;
    r.bp = 0x9ABC;
    before = r;
    m.interrupt(0x21, r);
    after = r;
    pc::Registers code = m.registers();
    // Function 4Dh hands the parent the exit code of the child that has just ended, in AL.
    code.ax = 0x4D00;
    m.interrupt(0x21, code);
    exit_code = code.al();
    std::uint16_t error = 0;
    EXPECT_FALSE(doslib::DosCalls(m).exec({ds, kOtherName}, {ds, kFcb}, &error)) << "no name";
    EXPECT_EQ(error, pc::dos_error::file_not_found);
  });
  EXPECT_EQ(child_tail, " a b c");
  EXPECT_FALSE(after.cf());
  EXPECT_EQ(exit_code, 7);
  EXPECT_EQ(after.si, before.si);
  EXPECT_EQ(after.di, before.di);
  EXPECT_EQ(after.bp, before.bp);
  EXPECT_EQ(after.ds, before.ds);
  EXPECT_EQ(after.es, before.es);
  EXPECT_EQ(after.dx, before.dx);
  EXPECT_EQ(after.bx, before.bx);
}

}  // namespace
