// The DOS file layer through INT 21h: handle and FCB files on a host folder,
// name parsing, searches, names that try to leave the folder, read-only files,
// and critical errors for injected disk faults.
#include "pc/dos/dos_files.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "pc/dos/dos.h"
#include "pc/dos/dos_files_layout.h"
#include "pc/machine.h"
#include "pc/program_image.h"
#include "tests/pc/dos/dos_call_fixture.h"

namespace pc {
namespace {

using namespace dos_test;

// Second name for rename. It lies 80h bytes after kName and as far below kFcb, so each of the two
// names can have 127 characters and its closing zero before it runs into the next area.
constexpr std::uint16_t kName2 = 0x0080;
// The search tests need this FCB and the transfer area at kDta at the same time, so it starts 100h
// bytes above kDta, where a returned entry cannot overwrite it.
constexpr std::uint16_t kExtended = 0x0300;  // an extended FCB; the FCB proper at +7

// Replaces the whole file. The stream closes on return, so the bytes are on the host before the
// next DOS call looks for them.
void write_host(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Every path below a folder with its file contents, to see that nothing changed.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> files;
  // The iterator does not enter linked folders by default, so a link that points out of the tree
  // gives one entry and not the contents of its target.
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    std::string key = fs::relative(it->path(), root).string();
    // Links have to be tested first: is_regular_file() follows them, so a link to a file would
    // otherwise be recorded as a plain file with its target's contents.
    if (it->is_symlink())
      files[key] = "-> " + fs::read_symlink(it->path()).string();
    else if (it->is_regular_file())
      files[key] = read_host(it->path());
    else
      files[key] = "<dir>";
  }
  return files;
}

// Boots DOS 3.30 for each test with C: as the only host folder, and adds the seek, rename and FCB
// calls to those of the fixture. A test that boots again gets a new machine, so handles,
// registered handlers and vectors have to be set up after its last boot.
class DosFilesTest : public DosCallFixture {
 protected:
  // The outside folder is a sibling of drive C:'s folder under root_. A name that climbs out of C:
  // would find a real file there, and the fixture's destructor removes it with the rest.
  DosFilesTest() : DosCallFixture("dosfiles_test") {
    outside_ = root_ / "outside";
    fs::create_directories(outside_);
    write_host(outside_ / "secret.txt", "secret");
    boot({3, 30});
  }

  std::string bytes_at(std::uint16_t offset, std::size_t n) {
    std::string s(n, '\0');
    mem().read_block(FarPtr{kSeg, offset}.linear(), s.data(), n);
    return s;
  }

  // ---- handle calls ----
  Registers seek(std::uint16_t handle, std::uint8_t from, std::int32_t offset) {
    // Function 42h: `from` is 0 for the start of the file, 1 for the current position and 2 for
    // the end. The new position comes back in DX:AX.
    Registers r = regs(0x42, from);
    r.bx = handle;
    // The offset is split over CX:DX in two's complement. -5 becomes FFFFFFFBh, so CX is FFFFh and
    // DX is FFFBh.
    r.cx = static_cast<std::uint16_t>(static_cast<std::uint32_t>(offset) >> 16);
    r.dx = static_cast<std::uint16_t>(offset);
    return int21(r);
  }
  Registers close(std::uint16_t handle) {
    Registers r = regs(0x3E);
    r.bx = handle;
    return int21(r);
  }
  // Function 56h takes the old name at DS:DX and the new one at ES:DI; regs() points both segments
  // at the test data.
  Registers rename(const std::string& from, const std::string& to) {
    put(kName, from);
    put(kName2, to);
    Registers r = regs(0x56);
    r.dx = kName;
    r.di = kName2;
    return int21(r);
  }

  // ---- FCB calls ----
  Fcb& fcb(std::uint16_t at = kFcb) { return mem().object_at<Fcb>(FarPtr{kSeg, at}); }
  // Fills the FCB at `at` through function 29h with leading separators skipped, and returns AL: 0
  // for a plain name, 1 if it has wildcards, FFh for an invalid drive. It overwrites the text at
  // kName. The block number is zeroed, but the current record is not part of the parse, so tests
  // set it before sequential reads and writes.
  std::uint8_t parse_into(std::uint16_t at, const std::string& name) {
    put(kName, name);
    Registers r = regs(0x29, 0x01);
    r.si = kName;
    r.di = at;
    return int21(r).al();
  }
  // FCB functions report in AL and not in the carry flag, so only AL is handed back. `at` may be
  // an extended FCB, which starts 7 bytes before the FCB proper.
  std::uint8_t fcb_call(std::uint8_t ah, std::uint16_t at = kFcb) {
    Registers r = regs(ah);
    r.dx = at;
    return int21(r).al();
  }
  // Skips the drive byte and returns name and extension as stored: eight and three characters
  // padded with blanks, without a dot.
  std::string fcb_name(std::uint16_t at) {
    return bytes_at(static_cast<std::uint16_t>(at + 1), 11);
  }

  fs::path outside_;
};

// ---- handle files ------------------------------------------------------------------------------

TEST_F(DosFilesTest, HandleCreateWriteSeekReadRoundTrip) {
  Registers r = create("test.dat");
  ASSERT_FALSE(r.cf()) << "error " << r.ax;
  const std::uint16_t h = r.ax;
  // Handles 0 to 4 are the standard devices of every DOS process, so the first file can get 5 at
  // the lowest.
  EXPECT_GE(h, 5);

  r = write(h, "hello world");
  ASSERT_FALSE(r.cf());
  EXPECT_EQ(r.ax, 11);
  EXPECT_EQ(read_host(drive_c_ / "TEST.DAT"), "hello world");  // created upper case

  r = seek(h, 0, 6);
  // Position 6 of 11 leaves five bytes, so the read of 100 below comes back short without an
  // error.
  EXPECT_EQ(r.dx, 0);
  EXPECT_EQ(r.ax, 6);
  r = read(h, 100);
  ASSERT_FALSE(r.cf());
  EXPECT_EQ(r.ax, 5);
  EXPECT_EQ(bytes_at(kData, 5), "world");
  EXPECT_EQ(read(h, 100).ax, 0);  // at the end

  r = seek(h, 2, -5);  // from the end, backwards
  EXPECT_EQ(r.ax, 6);
  r = write(h, "");  // CX 0: the file ends here
  ASSERT_FALSE(r.cf());
  EXPECT_EQ(read_host(drive_c_ / "TEST.DAT"), "hello ");
  // The empty write left the position at 6, so the sum is 10006h: DX 1 and AX 6. Seeking beyond
  // the end of the file is allowed.
  r = seek(h, 1, 0x10000);  // from the current position, past 64K
  EXPECT_EQ(r.dx, 1);
  EXPECT_EQ(r.ax, 6);

  EXPECT_FALSE(close(h).cf());
  r = close(h);
  EXPECT_TRUE(r.cf());
  EXPECT_EQ(r.ax, dos_error::invalid_handle);
  EXPECT_TRUE(m().unimplemented().empty());
}

TEST_F(DosFilesTest, HostNamesMatchWithoutRegardToCase) {
  // The host name is lower case while the DOS calls use other spellings. The checks by exact host
  // name below tell the two apart only on a host that minds case.
  write_host(drive_c_ / "config.dwv", "settings");
  Registers r = open("CONFIG.DWV", 0);
  ASSERT_FALSE(r.cf());
  EXPECT_EQ(read(r.ax, 20).ax, 8);
  EXPECT_EQ(bytes_at(kData, 8), "settings");
  close(r.ax);

  // Creating the name again empties the existing host file rather than adding one.
  r = create("Config.Dwv");
  ASSERT_FALSE(r.cf());
  write(r.ax, "new");
  close(r.ax);
  EXPECT_EQ(read_host(drive_c_ / "config.dwv"), "new");
  EXPECT_FALSE(fs::exists(drive_c_ / "CONFIG.DWV"));

  // A drive letter in the new name is accepted because it names the drive the file is already on.
  // The renamed host file gets the upper case DOS name.
  EXPECT_FALSE(rename("config.dwv", "c:setup.cfg").cf());
  EXPECT_EQ(read_host(drive_c_ / "SETUP.CFG"), "new");
  EXPECT_EQ(rename("SETUP.CFG", "SETUP.CFG").ax, dos_error::access_denied);  // the new name exists
  EXPECT_EQ(rename("nothere", "other").ax, dos_error::file_not_found);

  EXPECT_FALSE(name_call(0x41, 0, "setup.cfg").cf());
  // An empty folder also shows that neither the second create nor the rename left another file
  // behind.
  EXPECT_TRUE(fs::is_empty(drive_c_));
  EXPECT_EQ(name_call(0x41, 0, "setup.cfg").ax, dos_error::file_not_found);
}

TEST_F(DosFilesTest, AccessModesAndTheOpenFileLimit) {
  write_host(drive_c_ / "DATA.BIN", "abc");
  // The access codes are 0 for reading, 1 for writing and 2 for both. The handle enforces the mode
  // on each read and write, and 3 is refused at the open.
  Registers r = open("DATA.BIN", 0);
  ASSERT_FALSE(r.cf());
  Registers w = write(r.ax, "x");
  EXPECT_TRUE(w.cf());
  EXPECT_EQ(w.ax, dos_error::access_denied);
  close(r.ax);
  r = open("DATA.BIN", 1);
  Registers rd = read(r.ax, 1);
  EXPECT_TRUE(rd.cf());
  EXPECT_EQ(rd.ax, dos_error::access_denied);
  close(r.ax);
  EXPECT_EQ(open("DATA.BIN", 3).ax, dos_error::invalid_access);
  EXPECT_EQ(open("MISSING.BIN", 0).ax, dos_error::file_not_found);

  // A set, so that a handle given out twice would show as a size below 20.
  std::set<std::uint16_t> handles;
  for (int i = 0; i < 20; ++i) {
    r = open("DATA.BIN", 2);
    ASSERT_FALSE(r.cf()) << "file " << i;
    handles.insert(r.ax);
  }
  EXPECT_EQ(handles.size(), 20u);
  r = open("DATA.BIN", 2);
  EXPECT_TRUE(r.cf());
  EXPECT_EQ(r.ax, dos_error::too_many_open_files);
  // Closes by owner and not by handle: the files belong to the current PSP, and giving them up
  // makes room for another open.
  files().close_files_of(m().dos().current_psp());
  EXPECT_FALSE(open("DATA.BIN", 2).cf());
}

// DOS positions are 32 bits: a host file beyond them is refused rather than
// read and written at positions that wrap; a file grows to the last 32-bit
// position and no further.
TEST_F(DosFilesTest, AHostFileBeyondFourGigabytesIsRefusedAndNoneGrowsPastIt) {
  const std::uintmax_t four_gb = 0x100000000ull;
  write_host(drive_c_ / "HUGE.BIN", "");
  fs::resize_file(drive_c_ / "HUGE.BIN", four_gb + 10);  // sparse: no disk used
  Registers r = open("HUGE.BIN", 0);
  EXPECT_TRUE(r.cf());
  EXPECT_EQ(r.ax, dos_error::access_denied);

  write_host(drive_c_ / "EDGE.BIN", "");
  // The size is FFFFFFFCh, which still fits in 32 bits, so the file opens.
  fs::resize_file(drive_c_ / "EDGE.BIN", four_gb - 4);
  r = open("EDGE.BIN", 2);
  ASSERT_FALSE(r.cf());
  const std::uint16_t handle = r.ax;
  Registers seek = regs(0x42, 2);  // to the end
  seek.bx = handle;
  int21(seek);
  ASSERT_FALSE(seek.cf());
  Registers w = write(handle, "0123456789");
  ASSERT_FALSE(w.cf());
  // FFFFFFFCh + 3 is FFFFFFFFh, the last position that can be expressed. The other seven bytes are
  // dropped, and the short count in AX is the only sign, as carry stays clear.
  EXPECT_EQ(w.ax, 3);  // the bytes up to the last 32-bit position
  EXPECT_EQ(fs::file_size(drive_c_ / "EDGE.BIN"), four_gb - 1);
  close(handle);
}

// ---- FCB files
// -----------------------------------------------------------------------------------

TEST_F(DosFilesTest, FcbRecordsWriteAndReadBack) {
  // With AL 0 the name is plain. Create then replaces nothing in the name but fills in the drive,
  // counted from 1, and the default record size of 128.
  ASSERT_EQ(parse_into(kFcb, "c:rec.dat"), 0);
  ASSERT_EQ(fcb_call(0x16), 0);  // create
  EXPECT_EQ(fcb().drive, 3);
  EXPECT_EQ(fcb().record_size, 128);
  EXPECT_EQ(fcb().current_block, 0);
  // The program has to set the current record itself before the first sequential read or write.
  fcb().current_record = 0;
  std::string expected;
  for (char c : {'a', 'b', 'c'}) {
    std::string record(128, c);
    // Function 15h takes the record from the transfer area, so each one has to be placed there
    // before the call.
    mem().write_block(FarPtr{kSeg, kDta}.linear(), record.data(), record.size());
    ASSERT_EQ(fcb_call(0x15), 0);
    expected += record;
  }
  EXPECT_EQ(fcb().current_record, 3);
  EXPECT_EQ(fcb().file_size, 384u);
  ASSERT_EQ(fcb_call(0x10), 0);
  EXPECT_EQ(read_host(drive_c_ / "REC.DAT"), expected);

  // Parsing again resets the FCB and leaves its drive at 0, the default drive, which is C: here.
  parse_into(kFcb, "REC.DAT");
  ASSERT_EQ(fcb_call(0x0F), 0);  // open
  EXPECT_EQ(fcb().file_size, 384u);
  EXPECT_EQ(fcb().record_size, 128);
  // Record 1 starts at byte 128, so the first read skips the record of a's.
  fcb().current_record = 1;
  ASSERT_EQ(fcb_call(0x14), 0);
  EXPECT_EQ(bytes_at(kDta, 128), std::string(128, 'b'));
  ASSERT_EQ(fcb_call(0x14), 0);
  EXPECT_EQ(bytes_at(kDta, 128), std::string(128, 'c'));
  EXPECT_EQ(fcb_call(0x14), 1);  // end of file
  // The read at the end of the file does not advance the record number.
  EXPECT_EQ(fcb().current_record, 3);
  EXPECT_EQ(fcb_call(0x10), 0);

  parse_into(kFcb, "GONE.DAT");
  EXPECT_EQ(fcb_call(0x0F), 0xFF);
}

TEST_F(DosFilesTest, FcbShortLastRecordIsPaddedAndBlocksAdvance) {
  // 200 bytes are one full record of 128 and a last one of 72.
  write_host(drive_c_ / "SHORT.TXT", std::string(128, 'x') + std::string(72, 'y'));
  parse_into(kFcb, "SHORT.TXT");
  ASSERT_EQ(fcb_call(0x0F), 0);
  EXPECT_EQ(fcb().file_size, 200u);
  fcb().current_record = 0;
  mem().fill(FarPtr{kSeg, kDta}.linear(), 0xEE, 128);
  EXPECT_EQ(fcb_call(0x14), 0);
  EXPECT_EQ(fcb_call(0x14), 3);  // partial record
  // The read before this one left 128 x's in the transfer area, so the 56 zeros must have been
  // written by the partial read itself.
  EXPECT_EQ(bytes_at(kDta, 128), std::string(72, 'y') + std::string(56, '\0'));
  EXPECT_EQ(fcb_call(0x14), 1);

  // Record 127 of block 0 is followed by record 0 of block 1.
  fcb().record_size = 1;
  // A block is 128 records, so with one-byte records the position is block * 128 + record. Block
  // 0, record 127 is the last x; the next read is byte 128, the first y.
  fcb().current_block = 0;
  fcb().current_record = 127;
  EXPECT_EQ(fcb_call(0x14), 0);
  EXPECT_EQ(bytes_at(kDta, 1), "x");
  EXPECT_EQ(fcb().current_block, 1);
  EXPECT_EQ(fcb().current_record, 0);
  EXPECT_EQ(fcb_call(0x14), 0);
  EXPECT_EQ(bytes_at(kDta, 1), "y");  // byte 128
}

TEST_F(DosFilesTest, FcbsLeftOpenKeepWorkingWhenTheirSlotIsTakenOver) {
  // All twenty FCBs are opened before the first is read, and none is closed. Each file is filled
  // with its own letter, so a read that reached another FCB's file would show.
  constexpr int kFcbs = 20;
  for (int i = 0; i < kFcbs; ++i) {
    std::string name = "F" + std::to_string(i) + ".DAT";
    write_host(drive_c_ / name, std::string(128, static_cast<char>('A' + i)));
    // The FCBs are 40h bytes apart, more than the 37 an FCB takes, and start above the transfer
    // area and the parsed name, so the calls do not disturb them.
    auto at = static_cast<std::uint16_t>(0x2000 + i * 0x40);
    parse_into(at, name);
    ASSERT_EQ(fcb_call(0x0F, at), 0) << name;
    fcb(at).current_record = 0;
  }
  for (int i = 0; i < kFcbs; ++i) {
    auto at = static_cast<std::uint16_t>(0x2000 + i * 0x40);
    ASSERT_EQ(fcb_call(0x14, at), 0) << i;
    EXPECT_EQ(bytes_at(kDta, 128), std::string(128, static_cast<char>('A' + i)));
  }
}

TEST_F(DosFilesTest, FcbDeleteAndRenameWithWildcards) {
  // Each file holds its original name, so the contents tell afterwards which file was renamed to
  // what.
  for (const char* n : {"ONE.TXT", "TWO.TXT", "KEEP.DAT"}) write_host(drive_c_ / n, n);
  parse_into(kFcb, "*.TXT");
  // A rename FCB has its second name at 11h. A question mark there keeps the old character in that
  // place, so ONE.TXT becomes ONE.BAK.
  mem().write_block(FarPtr{kSeg, kFcb + 0x11}.linear(), "????????BAK", 11);
  ASSERT_EQ(fcb_call(0x17), 0);
  EXPECT_EQ(read_host(drive_c_ / "ONE.BAK"), "ONE.TXT");
  EXPECT_EQ(read_host(drive_c_ / "TWO.BAK"), "TWO.TXT");
  EXPECT_EQ(fcb_call(0x17), 0xFF);  // nothing left to match

  // A question mark also matches a padding blank, so five of them find the three-letter names.
  parse_into(kFcb, "?????.BAK");
  ASSERT_EQ(fcb_call(0x13), 0);
  EXPECT_EQ(snapshot(drive_c_), (std::map<std::string, std::string>{{"KEEP.DAT", "KEEP.DAT"}}));
  EXPECT_EQ(fcb_call(0x13), 0xFF);
}

// ---- function 29h
// --------------------------------------------------------------------------------

struct ParseCase {
  const char* text;
  // Function 29h's option bits: 01h skips leading separators; 02h, 04h and 08h keep the FCB's old
  // drive, name and extension if the text gives none. With 0Eh an empty text therefore leaves
  // drive 5 and OLDNAME EXT as they were.
  std::uint8_t options;
  // 0 for a plain name, 1 if it has wildcards, FFh for an invalid drive. The FCB is filled in even
  // then: "q:name" still stores drive 17 and the name.
  std::uint8_t al;
  std::uint8_t drive;
  const char* name;  // the FCB's eleven name bytes afterwards
  // How far SI moves past kName. For "  c:*.bat rest" it is 9: two blanks and the seven characters
  // up to the next blank. Characters that do not fit the FCB count too, so "verylongname.text"
  // gives 17.
  std::uint16_t consumed;
};

TEST_F(DosFilesTest, ParseFileNameTable) {
  const ParseCase cases[] = {
      {"foo.txt", 0x00, 0x00, 0, "FOO     TXT", 7},
      {"  c:*.bat rest", 0x01, 0x01, 3, "????????BAT", 9},
      {";c:x", 0x01, 0x00, 3, "X          ", 4},
      {";c:x", 0x00, 0x00, 0, "           ", 0},  // the separator ends an empty name
      {"q:name", 0x00, 0xFF, 17, "NAME       ", 6},
      {"a:x", 0x00, 0xFF, 1, "X          ", 3},  // no drive A: here
      {"verylongname.text", 0x00, 0x00, 0, "VERYLONGTEX", 17},
      {"fi?e", 0x00, 0x01, 0, "FI?E       ", 4},
      {"*", 0x00, 0x01, 0, "????????   ", 1},
      {"", 0x0E, 0x00, 5, "OLDNAME EXT", 0},
      {".dat", 0x04, 0x00, 0, "OLDNAME DAT", 4},
      {"name", 0x08, 0x00, 0, "NAME    EXT", 4},
      {"name.", 0x08, 0x00, 0, "NAME       ", 5},  // a dot always gives an extension
      {"a+b", 0x00, 0x00, 0, "A          ", 1},
      {"x.y/z", 0x00, 0x00, 0, "X       Y  ", 3},
      {"\tname\r", 0x00, 0x00, 0, "NAME       ", 5},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.text);
    // The FCB starts with a known drive, name and extension, so a part that was kept can be told
    // from one that was blanked or zeroed.
    mem().write8(FarPtr{kSeg, kFcb}, 5);
    mem().write_block(FarPtr{kSeg, kFcb + 1}.linear(), "OLDNAME EXT", 11);
    // The four bytes after the extension, which the parse has to clear whatever the options are.
    mem().fill(FarPtr{kSeg, kFcb + 0x0C}.linear(), 0xAA, 4);
    put(kName, c.text);
    Registers r = regs(0x29, c.options);
    r.si = kName;
    r.di = kFcb;
    r = int21(r);
    EXPECT_EQ(r.al(), c.al);
    EXPECT_EQ(r.si, kName + c.consumed);
    EXPECT_EQ(r.di, kFcb);
    EXPECT_EQ(fcb().drive, c.drive);
    EXPECT_EQ(fcb_name(kFcb), c.name);
    EXPECT_EQ(bytes_at(kFcb + 0x0C, 4), std::string(4, '\0'));
  }
}

// ---- searches
// ------------------------------------------------------------------------------------

class DosFilesSearchTest : public DosFilesTest {
 protected:
  // The base class has already booted, so these files appear under a running machine. Searches for
  // plain files should show A.TXT, B.TXT and C.DAT; the long name, the device name, the folder and
  // the link are there to be left out.
  DosFilesSearchTest() {
    write_host(drive_c_ / "A.TXT", "12345");
    write_host(drive_c_ / "b.txt", "");
    write_host(drive_c_ / "C.DAT", "c");
    write_host(drive_c_ / "toolongname.txt", "not a DOS name");
    write_host(drive_c_ / "con", "a device name");
    fs::create_directory(drive_c_ / "SUB.TXT");
    fs::create_symlink(outside_ / "secret.txt", drive_c_ / "LINK.TXT");
    fs::permissions(drive_c_ / "C.DAT", fs::perms::owner_read | fs::perms::group_read);
  }

  std::vector<std::string> find_all(const std::string& pattern) {
    std::vector<std::string> names;
    // The search state lives in the transfer area, where the next call finds it, so nothing may
    // write to kDta until the loop ends. Attribute mask 0 asks for ordinary files without folders.
    Registers r = name_call(0x4E, 0, pattern, 0x00);
    while (!r.cf()) {
      // The name is at 1Eh of the entry: at most 8 + 1 + 3 characters and a zero, 13 bytes.
      names.push_back(mem().read_asciiz(FarPtr{kSeg, kDta + 0x1E}, 13));
      r = int21(regs(0x4F));
    }
    // Both ways out of the loop end here, so a pattern that matches nothing at all has to give the
    // same error as a search that has run out.
    EXPECT_EQ(r.ax, dos_error::no_more_files);
    return names;
  }
};

TEST_F(DosFilesSearchTest, FindFirstAndNextSeeOnlyDosFiles) {
  EXPECT_EQ(find_all("*.TXT"), (std::vector<std::string>{"A.TXT", "B.TXT"}));
  EXPECT_EQ(find_all("c:*.*"), (std::vector<std::string>{"A.TXT", "B.TXT", "C.DAT"}));
  EXPECT_EQ(find_all("?.DAT"), (std::vector<std::string>{"C.DAT"}));
  EXPECT_TRUE(find_all("NONE.*").empty());

  Registers r = name_call(0x4E, 0, "a.txt", 0x00);
  ASSERT_FALSE(r.cf());
  // A reference into the machine's memory, not a copy: after the search for C.DAT below it shows
  // that file's entry.
  FindData& found = mem().object_at<FindData>(FarPtr{kSeg, kDta});
  EXPECT_EQ(found.size, 5u);
  EXPECT_EQ(found.attribute, 0x00);
  EXPECT_NE(found.date, 0);
  name_call(0x4E, 0, "C.DAT", 0x00);
  EXPECT_EQ(found.attribute, file_attribute::read_only);
}

TEST_F(DosFilesSearchTest, FcbSearchWithDeletesOnTheWay) {
  // The fixture made C.DAT read-only, and the delete in the loop would be refused.
  fs::permissions(drive_c_ / "C.DAT", fs::perms::owner_all);
  parse_into(kFcb, "*.*");
  std::vector<std::string> found;
  // The search goes on from kFcb while its results land at kDta, so using the result as an FCB
  // does not disturb it. Each deletion removes the entry just found, and the next call must
  // neither skip nor repeat a file.
  for (std::uint8_t al = fcb_call(0x11); al == 0; al = fcb_call(0x12)) {
    EXPECT_EQ(mem().read8(FarPtr{kSeg, kDta}), 3);  // drive C:
    found.push_back(fcb_name(kDta));
    // Delete through the FCB the search put in the transfer area, as DOS 1 programs do.
    ASSERT_EQ(fcb_call(0x13, kDta), 0);
  }
  EXPECT_EQ(found, (std::vector<std::string>{"A       TXT", "B       TXT", "C       DAT"}));
  EXPECT_FALSE(fs::exists(drive_c_ / "A.TXT"));
  EXPECT_TRUE(fs::exists(drive_c_ / "toolongname.txt"));
  // The link matches neither the search nor the deletes, so the file behind it is untouched.
  EXPECT_EQ(read_host(outside_ / "secret.txt"), "secret");
}

TEST_F(DosFilesSearchTest, ExtendedFcbSearchReturnsAnExtendedEntry) {
  // FFh marks an extended FCB. Five reserved bytes follow, then the search attribute at +6 and the
  // ordinary FCB at +7.
  mem().write8(FarPtr{kSeg, kExtended}, 0xFF);
  mem().fill(FarPtr{kSeg, kExtended + 1}.linear(), 0, 5);
  mem().write8(FarPtr{kSeg, kExtended + 6}, 0x00);
  parse_into(kExtended + 7, "C.*");
  ASSERT_EQ(fcb_call(0x11, kExtended), 0);
  // The entry comes back with the same seven-byte prefix, so the drive and name are at +7 and +8
  // of the transfer area.
  EXPECT_EQ(mem().read8(FarPtr{kSeg, kDta}), 0xFF);
  EXPECT_EQ(mem().read8(FarPtr{kSeg, kDta + 6}), file_attribute::read_only);
  EXPECT_EQ(mem().read8(FarPtr{kSeg, kDta + 7}), 3);
  EXPECT_EQ(fcb_name(kDta + 7), "C       DAT");
  EXPECT_EQ(fcb_call(0x12, kExtended), 0xFF);
}

// ---- names that try to leave the folder
// -----------------------------------------------------------

TEST_F(DosFilesTest, NamesOutsideTheFolderNeverReachTheHost) {
  fs::create_symlink(outside_ / "secret.txt", drive_c_ / "link.txt");
  fs::create_symlink(outside_, drive_c_ / "out");
  // Taken from root_ and not from C:, so a file created or changed in the outside folder would
  // show as well. Both links are made before it and belong to the expected state.
  const auto before = snapshot(root_);
  struct Case {
    const char* name;
    std::uint16_t create_error;
    std::uint16_t open_error;
  };
  constexpr std::uint16_t kPath = dos_error::path_not_found;
  constexpr std::uint16_t kDenied = dos_error::access_denied;
  const Case cases[] = {
      {"..\\X", kPath, kPath},
      {"../X", kPath, kPath},
      {"/etc/passwd", kPath, kPath},
      {"C:\\..\\X", kPath, kPath},
      {"C:/X", kPath, kPath},
      {"..", kPath, kPath},
      {"C:..", kPath, kPath},
      {"OUT\\SECRET.TXT", kPath, kPath},
      {"LINK.TXT", kDenied, dos_error::file_not_found},  // a link is no file here
      {"CON", kDenied, kDenied},
      {"nul.txt", kDenied, kDenied},
      {"COM1", kDenied, kDenied},
      {"X:FOO", kPath, kPath},
      {"A:FOO", kPath, kPath},  // no folder for A:
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every call that takes a name is tried with it: create, open, delete, set attributes, and
    // rename in both places. Only create and open have their exact errors checked.
    Registers r = create(c.name);
    EXPECT_TRUE(r.cf());
    EXPECT_EQ(r.ax, c.create_error);
    r = open(c.name, 2);
    EXPECT_TRUE(r.cf());
    EXPECT_EQ(r.ax, c.open_error);
    EXPECT_TRUE(name_call(0x41, 0, c.name).cf());
    EXPECT_TRUE(name_call(0x43, 1, c.name, 0x01).cf());
    EXPECT_TRUE(rename(c.name, "NEW.TXT").cf());
    EXPECT_TRUE(rename("LINK.TXT", c.name).cf());
    // These two are called directly, without INT 21h, and have to refuse the same names.
    EXPECT_FALSE(files().resolve(c.name).has_value());
    EXPECT_FALSE(files().read_file(c.name).has_value());
  }
  // The same through FCBs: the link and device names.
  for (const char* name : {"LINK.TXT", "CON", "OUT"}) {
    SCOPED_TRACE(name);
    parse_into(kFcb, name);
    EXPECT_EQ(fcb_call(0x16), 0xFF);
    parse_into(kFcb, name);
    EXPECT_EQ(fcb_call(0x0F), 0xFF);
    EXPECT_EQ(fcb_call(0x13), 0xFF);
  }
  // A name no parse could give, put straight into an FCB.
  mem().write8(FarPtr{kSeg, kFcb}, 0);
  // Function 29h stops at a backslash, so a program can get one into the name field only by
  // writing the bytes itself.
  mem().write_block(FarPtr{kSeg, kFcb + 1}.linear(), "..\\X    TXT", 11);
  EXPECT_EQ(fcb_call(0x16), 0xFF);
  mem().write_block(FarPtr{kSeg, kFcb + 1}.linear(), "..      TXT", 11);
  EXPECT_EQ(fcb_call(0x16), 0xFF);

  EXPECT_EQ(snapshot(root_), before);
}

// ---- read-only files
// ---------------------------------------------------------------------------------

TEST_F(DosFilesTest, HostFileWithoutWritePermissionIsReadOnly) {
  write_host(drive_c_ / "LOCKED.TXT", "locked");
  fs::permissions(drive_c_ / "LOCKED.TXT",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

  EXPECT_EQ(open("LOCKED.TXT", 1).ax, dos_error::access_denied);
  EXPECT_EQ(open("LOCKED.TXT", 2).ax, dos_error::access_denied);
  // Create would empty the existing file, so it needs write permission just as an open for writing
  // does.
  EXPECT_EQ(create("LOCKED.TXT").ax, dos_error::access_denied);
  EXPECT_EQ(name_call(0x41, 0, "LOCKED.TXT").ax, dos_error::access_denied);
  Registers r = name_call(0x43, 0, "LOCKED.TXT");
  ASSERT_FALSE(r.cf());
  EXPECT_EQ(r.cx, file_attribute::read_only);
  r = open("LOCKED.TXT", 0);
  ASSERT_FALSE(r.cf());
  close(r.ax);

  // An FCB opens it for reading only: writes fail.
  parse_into(kFcb, "LOCKED.TXT");
  // An FCB open has no access mode to refuse, so the lack of write permission comes up only at the
  // write, as AL 1.
  ASSERT_EQ(fcb_call(0x0F), 0);
  fcb().current_record = 0;
  EXPECT_EQ(fcb_call(0x15), 1);
  EXPECT_EQ(fcb_call(0x10), 0);
  EXPECT_EQ(read_host(drive_c_ / "LOCKED.TXT"), "locked");

  // Clearing the attribute gives the write permission back.
  ASSERT_FALSE(name_call(0x43, 1, "LOCKED.TXT", 0x00).cf());
  EXPECT_EQ(name_call(0x43, 0, "LOCKED.TXT").cx, 0);
  r = open("LOCKED.TXT", 1);
  ASSERT_FALSE(r.cf());
  // Opening does not truncate, so this replaces only the first byte: "locked" becomes "Locked".
  write(r.ax, "L");
  close(r.ax);
  EXPECT_EQ(read_host(drive_c_ / "LOCKED.TXT"), "Locked");

  // Created read-only: written through the new handle, refused afterwards.
  r = create("MADE.RO", file_attribute::read_only);
  ASSERT_FALSE(r.cf());
  // The attribute counts when a file is opened; the handle that created it can still write.
  EXPECT_EQ(write(r.ax, "once").ax, 4);
  close(r.ax);
  EXPECT_EQ(open("MADE.RO", 2).ax, dos_error::access_denied);
  EXPECT_EQ(read_host(drive_c_ / "MADE.RO"), "once");
}

// ---- drives
// ------------------------------------------------------------------------------------------

TEST_F(DosFilesTest, DefaultDriveAndCurrentDirectory) {
  boot({3, 30}, true);
  EXPECT_EQ(int21(regs(0x19)).al(), 2);
  Registers r = regs(0x0E);
  // Function 0Eh counts drives from 0 for A: and returns the number of drives, 3 here although B:
  // has no folder.
  r.set_dl(0);
  EXPECT_EQ(int21(r).al(), 3);
  EXPECT_EQ(int21(regs(0x19)).al(), 0);
  r.set_dl(1);  // B: has no folder: stays on A:
  int21(r);
  EXPECT_EQ(int21(regs(0x19)).al(), 0);

  r = create("ON_A.TXT");
  ASSERT_FALSE(r.cf());
  close(r.ax);
  EXPECT_TRUE(fs::exists(drive_a_ / "ON_A.TXT"));
  // The default drive is A: by now, so the old name is on A: and the new one on C:.
  EXPECT_EQ(rename("ON_A.TXT", "C:ON_C.TXT").ax, 17);  // not the same device

  // A byte that is not zero, so the empty path, which stands for the root, must have been written
  // by the call.
  mem().write8(FarPtr{kSeg, kName}, 'X');
  r = regs(0x47);
  // Function 47h counts from 1 with 0 for the default drive, unlike 0Eh: 3 is C: here, and 2 below
  // is B:.
  r.set_dl(3);
  r.si = kName;
  r = int21(r);
  EXPECT_FALSE(r.cf());
  EXPECT_EQ(mem().read8(FarPtr{kSeg, kName}), 0);
  r = regs(0x47);
  r.set_dl(2);
  EXPECT_EQ(int21(r).ax, dos_error::invalid_drive);
}

// ---- critical errors
// --------------------------------------------------------------------------------

TEST_F(DosFilesTest, WriteProtectAsksInt24hAndRetryAndIgnoreTakeEffect) {
  install_critical_handler();
  Registers r = create("OUT.DAT");
  ASSERT_FALSE(r.cf());
  const std::uint16_t h = r.ax;

  // Drive 2 is C:, counted from 0, and the fault hits three attempts. Each attempt raises one INT
  // 24h, so two retries and an ignore use up the faults and the answers together.
  files().inject_fault(2, DiskFault::write_protect, 3);
  answers_ = {kRetry, kRetry, kIgnore};
  r = write(h, "LOST");
  EXPECT_FALSE(r.cf());  // ignored: reported as written
  EXPECT_EQ(r.ax, 4);
  ASSERT_EQ(calls_.size(), 3u);
  for (const CriticalCall& c : calls_) {
    EXPECT_EQ(c.ah & 0x80, 0);                      // a disk
    EXPECT_EQ(c.ah & 0x01, 0x01);                   // writing
    EXPECT_EQ(c.ah & 0x06, 0x06);                   // the data area
    EXPECT_EQ(c.ah & 0x38, 0x38);                   // fail, retry and ignore allowed
    EXPECT_EQ(c.al, 2);                             // drive C:
    EXPECT_EQ(c.di & 0xFF, 0x00);                   // write protect
    EXPECT_EQ(mem().read16(c.device + 2), 0xFFFF);  // a device header: last in the chain
  }
  EXPECT_EQ(read_host(drive_c_ / "OUT.DAT"), "");

  // The fault ran out: the next write lands after the sector passed over.
  r = write(h, "DATA");
  EXPECT_EQ(r.ax, 4);
  EXPECT_EQ(calls_.size(), 3u);
  // The ignored write moved the file position by four though nothing reached the host, so DATA
  // starts at 4 and the gap reads as zeros.
  EXPECT_EQ(read_host(drive_c_ / "OUT.DAT"), std::string(4, '\0') + "DATA");

  files().inject_fault(2, DiskFault::write_protect, 1);
  answers_ = {kRetry};
  seek(h, 0, 0);
  EXPECT_EQ(write(h, "MORE").ax, 4);
  EXPECT_EQ(calls_.size(), 4u);
  EXPECT_EQ(read_host(drive_c_ / "OUT.DAT"), "MOREDATA");
}

TEST_F(DosFilesTest, FailAnswerAndDirectoryErrors) {
  install_critical_handler();
  files().inject_fault(2, DiskFault::not_ready, 1);
  answers_ = {kFail};
  Registers r = create("NEW.DAT");
  EXPECT_TRUE(r.cf());
  EXPECT_EQ(r.ax, 83);  // fail on INT 24h
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].ah & 0x06, 0x04);  // the directory
  // 08h allows fail, 10h retry and 20h ignore, so 18h is the first two.
  EXPECT_EQ(calls_[0].ah & 0x38, 0x18);  // no ignore for the directory
  EXPECT_EQ(calls_[0].di, 0x02);
  EXPECT_FALSE(fs::exists(drive_c_ / "NEW.DAT"));

  // Ignore where it is not allowed fails the function too.
  files().inject_fault(2, DiskFault::write_protect, 1);
  answers_ = {kIgnore};
  EXPECT_EQ(create("NEW.DAT").ax, 83);
  EXPECT_FALSE(fs::exists(drive_c_ / "NEW.DAT"));

  // Reads are not affected unless asked for.
  write_host(drive_c_ / "READ.DAT", "payload");
  files().inject_fault(2, DiskFault::write_protect, 5);
  r = open("READ.DAT", 0);
  ASSERT_FALSE(r.cf());
  EXPECT_EQ(read(r.ax, 7).ax, 7);
  EXPECT_EQ(calls_.size(), 2u);
  // Faults are left over, as the read met none. With no answer scripted, an INT 24h during the
  // close would fail the test.
  files().clear_faults();
  close(r.ax);
}

TEST_F(DosFilesTest, ReadFaultsWhenAskedFor) {
  install_critical_handler();
  write_host(drive_c_ / "READ.DAT", "payload");
  Registers r = open("READ.DAT", 0);
  const std::uint16_t h = r.ax;
  // The last argument makes reads fail too. The fault is set after the open, so both failures fall
  // on the read, and the third attempt succeeds.
  files().inject_fault(2, DiskFault::sector_not_found, 2, true);
  answers_ = {kRetry, kRetry};
  r = read(h, 7);
  EXPECT_FALSE(r.cf());
  EXPECT_EQ(r.ax, 7);
  EXPECT_EQ(bytes_at(kData, 7), "payload");
  ASSERT_EQ(calls_.size(), 2u);
  EXPECT_EQ(calls_[0].ah & 0x01, 0);  // reading
  EXPECT_EQ(calls_[0].di, 0x08);
}

TEST_F(DosFilesTest, FcbWriteFaultOnDriveA) {
  // Replaces the machine of the constructor, so the handler has to be installed after it.
  boot({2, 10}, true);
  install_critical_handler();
  parse_into(kFcb, "A:LOG.DAT");
  ASSERT_EQ(fcb_call(0x16), 0);
  fcb().current_record = 0;
  std::string record(128, 'r');
  mem().write_block(FarPtr{kSeg, kDta}.linear(), record.data(), record.size());
  // Faults count drives from 0, while the FCB parsed above holds 1 for the same drive A:.
  files().inject_fault(0, DiskFault::write_protect, 1);
  answers_ = {kRetry};
  EXPECT_EQ(fcb_call(0x15), 0);
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].al, 0);            // drive A:
  EXPECT_EQ(calls_[0].ah & 0x38, 0x00);  // DOS 2 says nothing of the answers allowed
  EXPECT_EQ(fcb_call(0x10), 0);
  EXPECT_EQ(read_host(drive_a_ / "LOG.DAT"), record);
}

// Abort, and Fail before DOS 3, end the program that made the call.
class DosFilesAbortTest
    : public DosFilesTest,
      public ::testing::WithParamInterface<std::pair<DosVersion, std::uint8_t>> {};

TEST_P(DosFilesAbortTest, EndsTheProgram) {
  boot(GetParam().first);
  install_critical_handler();
  answers_ = {GetParam().second};
  bool went_on = false;
  m().dos().register_program("WRITER", [&](Machine& mm, const ProgramStart&) {
    // An FCB create: DOS 1 has no handles.
    files().inject_fault(2, DiskFault::write_protect, 1);
    mem().write8(FarPtr{kSeg, kFcb}, 0);
    mem().write_block(FarPtr{kSeg, kFcb + 1}.linear(), "ABORT   DAT", 11);
    Registers r = mm.registers();
    r.ds = kSeg;
    r.dx = kFcb;
    r.ax = 0x1600;
    mm.interrupt(0x21, r);
    // Reached only if INT 21h returns to the program, which neither answer may allow.
    went_on = true;
    // Different from the exit code 0 expected below, so a program that ran to its end could not
    // pass for one that was ended.
    return 7;
  });
  std::optional<int> exit_code;
  // The program runs inside run_until_idle(), and the lambdas use this function's locals by
  // reference, so the run has to finish before the test returns.
  m().start([&] {
    std::uint16_t error = 0;
    exit_code = m().dos().run_image(ProgramImage{"WRITER", 1, 16, {}}, "", &error);
  });
  m().run_until_idle();
  EXPECT_EQ(calls_.size(), 1u);
  EXPECT_FALSE(went_on);
  // Has a value only if run_image() came back to its caller after the program was ended.
  ASSERT_TRUE(exit_code.has_value());
  EXPECT_EQ(*exit_code, 0);
  EXPECT_FALSE(fs::exists(drive_c_ / "ABORT.DAT"));
}

// Under 3.30 a Fail answer goes back to the caller as error 83, so Abort is the answer tried
// there. For 2.10 and 1.10 it is Fail that ends the program.
INSTANTIATE_TEST_SUITE_P(Answers, DosFilesAbortTest,
                         ::testing::Values(std::pair{DosVersion{3, 30}, kAbort},
                                           std::pair{DosVersion{2, 10}, kFail},
                                           std::pair{DosVersion{1, 10}, kFail}),
                         [](const auto& p) {
                           // Test names have to be unique and made of letters and digits: these
                           // come out as Dos330Abort, Dos210Fail and Dos110Fail.
                           const DosVersion v = p.param.first;
                           return "Dos" + std::to_string(v.major) + std::to_string(v.minor) +
                                  (p.param.second == kAbort ? "Abort" : "Fail");
                         });

}  // namespace
}  // namespace pc
