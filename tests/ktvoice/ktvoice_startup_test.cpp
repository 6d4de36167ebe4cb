// KTVOICE's start-up, and both resident programs together.
#include <gtest/gtest.h>

#include "ktmodem/ktmodem_data.h"
#include "ktvoice/ktvoice_data.h"
#include "resident/reslib_state.h"
#include "tests/support/desk.h"

namespace {

// Runs KTVOICE and KTMODEM on a simulated DOS machine without its shell, and checks what they
// print and what they leave resident. Each test hands a list of command lines to run_programs,
// which executes them in order and returns one captured output per run. The tests then follow the
// INT 16h vector into the resident copy's data segment to read its settings, so the programs must
// have run before any data is looked up.
const std::string kTop =
    "\xC9" + std::string(11, '\xCD') + " KELVORAN TRIMBEL " + std::string(11, '\xCD') + "\xBB\r\n";
const std::string kLine2 = "\xBA  Phone Dialer v1.00 is now available.  \xBA\r\n";
// The closing lines carry no line break, because the test compares what follows the last one
// printed. They are as wide as the box top: 1 + 5 + 29 + 6 + 1 = 42 characters here.
const std::string kAltV = "\xC8" + std::string(5, '\xCD') + " Press ALT-V for Voice Comm. " +
                          std::string(6, '\xCD') + "\xBC";
const std::string kUser = "\xC8" + std::string(4, '\xCD') + " Invocation key is user defined. " +
                          std::string(3, '\xCD') + "\xBC";
const std::string kError = " Error in command.  Installation aborted. ";

struct ProgramRun {
  std::string file;
  std::string tail;
};

// Runs programs in order from a DOS-side fiber; returns what each printed.
std::vector<std::string> run_programs(desk::Desk& d, const std::vector<ProgramRun>& runs) {
  pc::Machine& m = d.machine();
  std::vector<std::string> outputs;
  std::string* current = nullptr;
  m.dos().stdout_sink = [&](std::uint8_t c) {
    if (current) current->push_back(static_cast<char>(c));
  };
  m.start([&] {
    for (const auto& r : runs) {
      outputs.emplace_back();
      // Taken afresh for each run, since growing the vector may move the strings already in it.
      current = &outputs.back();
      std::uint16_t error = 0;
      auto code = m.dos().exec(r.file, r.tail, &error);
      // Exit code 0 is expected even of a run that aborts with the command error.
      EXPECT_TRUE(code && *code == 0) << r.file << r.tail;
    }
    current = nullptr;
    // The fiber never returns: INT 16h with AH = 0 waits for a key, and the loop asks again after
    // each one.
    for (;;) {
      pc::Registers k = m.registers();
      k.ax = 0;
      m.interrupt(0x16, k);
    }
  });
  d.run();
  return outputs;
}

// The word at offset 0 of the handler's segment is taken as the program's data segment, and Data
// is laid over that segment from offset 0. The handler must therefore belong to a resident program
// whose data starts with Data, not to the ROM.
template <typename Data>
Data& data_behind(pc::Machine& m, pc::FarPtr handler) {
  std::uint16_t ds = m.memory().read16(pc::FarPtr{handler.segment, 0});
  return m.memory().object_at<Data>(pc::FarPtr{ds, 0});
}

TEST(KtvoiceStartup, CommandTails) {
  struct Case {
    const char* tail;
    std::string closing;
    bool resident;
    int scan, position, text, scheme;
  };
  const Case cases[] = {
      {"", kAltV, true, 47, 0, 0x07, 5},      {" i=47", kAltV, true, 47, 0, 0x07, 5},
      {" i=33", kUser, true, 33, 0, 0x07, 5}, {" l=b", kAltV, true, 47, 3, 0x07, 5},
      {" L=T", kAltV, true, 47, 0, 0x07, 5},  {" c=c", kAltV, true, 47, 0, 0x09, 5},
      {" c=3", kAltV, true, 47, 0, 0x0B, 3},  {" c=6", kAltV, true, 47, 0, 0x0E, 0},
      {" c=0", kAltV, true, 47, 0, 0x07, 5},  {" t=1", kError, false, 0, 0, 0, 0},
      {" w=f", kError, false, 0, 0, 0, 0},    {" i=14", kError, false, 0, 0, 0, 0},
      {" c=x", kError, false, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    desk::Desk d({.boot_shell = false});
    auto out = run_programs(d, {{"KTVOICE.EXE", c.tail}});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].substr(0, kTop.size() + kLine2.size()), kTop + kLine2) << c.tail;
    EXPECT_EQ(out[0].substr(out[0].rfind("\r\n") + 2), c.closing) << c.tail;
    pc::Machine& m = d.machine();
    // A vector still in segment F000 is the BIOS's own, so nothing was installed and there is no
    // data to read.
    bool hooked = m.vector(0x16).segment < 0xF000;
    EXPECT_EQ(hooked, c.resident) << c.tail;
    if (!hooked) continue;
    auto& v = data_behind<voice::KtVoiceData>(m, m.vector(0x16));
    EXPECT_EQ(v.reslib.invocation_scan_code, c.scan) << c.tail;
    EXPECT_EQ(v.window_position, c.position) << c.tail;
    EXPECT_EQ(v.text_attribute, c.text) << c.tail;
    EXPECT_EQ(v.colour_scheme, c.scheme) << c.tail;
  }
}

TEST(KtvoiceStartup, ACopyAlreadyResidentIsUpdatedSilently) {
  desk::Desk d({.boot_shell = false});
  auto out = run_programs(d, {{"KTVOICE.EXE", " i=20"}, {"KTVOICE.EXE", " c=9 bad"}});
  ASSERT_EQ(out.size(), 2u);
  // Banner lines 1 to 4 and nothing more.
  EXPECT_EQ(std::count(out[1].begin(), out[1].end(), '\n'), 4);
  // The output ends at a line break, so neither a closing line nor the error text follows,
  // although the tail holds "bad".
  EXPECT_EQ(out[1].substr(out[1].size() - 2), "\r\n");
  EXPECT_FALSE(d.dos().last_stayed_resident());
}

TEST(BothResident, EachFindsOnlyItselfInEitherOrder) {
  for (bool modem_first : {true, false}) {
    desk::Desk d({.boot_shell = false});
    std::vector<ProgramRun> runs =
        modem_first ? std::vector<ProgramRun>{{"KTMODEM.EXE", ""}, {"KTVOICE.EXE", ""}}
                    : std::vector<ProgramRun>{{"KTVOICE.EXE", ""}, {"KTMODEM.EXE", ""}};
    // Then each again: it finds its own copy and no other.
    runs.push_back({"KTMODEM.EXE", " i=70"});
    runs.push_back({"KTVOICE.EXE", " i=71"});
    auto out = run_programs(d, runs);
    ASSERT_EQ(out.size(), 4u);
    pc::Machine& m = d.machine();
    EXPECT_EQ(out[0].find("Error"), std::string::npos);
    EXPECT_NE(out[1].find(modem_first ? "Press ALT-V" : "Press ALT-M"), std::string::npos)
        << "not taken for a copy";
    EXPECT_NE(out[2].find("Modem already installed."), std::string::npos);
    EXPECT_EQ(out[3].find("Invocation"), std::string::npos) << "KTVOICE's update is silent";
    // The chain: the later one first, passing on to the earlier one.
    pc::FarPtr first = m.vector(0x16);
    // Reading either program as ResLibState relies on both keeping that state at the start of
    // their data.
    auto& later = data_behind<resident::ResLibState>(m, first);
    auto& earlier = data_behind<resident::ResLibState>(
        m, pc::FarPtr::from_dword(later.previous_keyboard_handler));
    // Still 47 and 50, the codes of V and M: the second runs with i=70 and i=71 did not change the
    // keys.
    EXPECT_EQ(later.invocation_scan_code, modem_first ? 47 : 50);
    EXPECT_EQ(earlier.invocation_scan_code, modem_first ? 50 : 47);
    // The earlier program passes on to the BIOS, so the chain holds exactly two handlers and the
    // repeated runs added none.
    EXPECT_EQ(pc::FarPtr::from_dword(earlier.previous_keyboard_handler).segment, 0xF000);
  }
}

}  // namespace
