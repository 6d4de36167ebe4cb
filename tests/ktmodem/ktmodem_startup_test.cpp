// KTMODEM's start-up from the DOS prompt: banner, options, residency, and the
// settings update of a copy already resident.
#include <gtest/gtest.h>

#include <fstream>

#include "ktmodem/ktmodem_data.h"
#include "pc/program_image.h"
#include "resident/reslib.h"
#include "tests/support/desk.h"

namespace {

// The fill counts bring each line to 42 characters, here 1 + 11 + 18 + 11 + 1. The closing lines
// below carry no line end, and the tests rely on that to find them after the last CR LF.
const std::string kTop =
    "\xC9" + std::string(11, '\xCD') + " KELVORAN TRIMBEL " + std::string(11, '\xCD') + "\xBB\r\n";
const std::string kLine2 = "\xBA Modem DialWave v1.00 is now available. \xBA\r\n";
const std::string kAltM = "\xC8" + std::string(5, '\xCD') + " Press ALT-M for Modem Comm. " +
                          std::string(6, '\xCD') + "\xBC";
const std::string kUser = "\xC8" + std::string(4, '\xCD') + " Invocation key is user defined. " +
                          std::string(3, '\xCD') + "\xBC";
const std::string kInstalled = "\xC8" + std::string(7, '\xCD') + " Modem already installed. " +
                               std::string(7, '\xCD') + "\xBC";
const std::string kError = " Error in command.  Installation aborted. ";

// Runs KTMODEM from a DOS-side fiber (no shell) and captures what it prints.
struct Starter {
  desk::Desk desk{{.boot_shell = false}};
  std::string output;
  std::vector<std::string> runs;  // tails to run in order

  // Runs the tails in order on one machine, so a later tail meets whatever an earlier one left
  // resident. A "|" after each run marks where its output ends. Exit code 0 is expected even for a
  // refused option, so tests tell failure by the closing line and by residency.
  void run_all() {
    pc::Machine& m = desk.machine();
    m.dos().stdout_sink = [this](std::uint8_t c) { output.push_back(static_cast<char>(c)); };
    m.start([this, &m] {
      for (const auto& tail : runs) {
        std::uint16_t error = 0;
        auto code = m.dos().exec("KTMODEM.EXE", tail, &error);
        ASSERT_TRUE(code.has_value()) << error;
        EXPECT_EQ(*code, 0) << tail;
        output += "|";
      }
      // INT 16h with AH = 0 waits for a key, and no test here sends one. The fiber parks in this
      // loop, which lets run_until_idle return with the machine still up.
      for (;;) {
        pc::Registers r = m.registers();
        r.ax = 0;
        m.interrupt(0x16, r);
      }
    });
    m.run_until_idle();
    ASSERT_FALSE(m.stopped()) << m.diagnostic();
  }

  // The resident copy's data, found through the INT 16h hook's code segment.
  modem::KtModemData& resident() {
    pc::Machine& m = desk.machine();
    std::uint16_t cs = m.vector(0x16).segment;
    std::uint16_t ds = m.memory().read16(pc::FarPtr{cs, 0});
    return m.memory().object_at<modem::KtModemData>(pc::FarPtr{ds, 0});
  }
  // Until a program hooks it, INT 16h points into the ROM at segment F000h, while a resident
  // program lies below that.
  bool hooked() { return desk.machine().vector(0x16).segment < 0xF000; }
};

TEST(KtmodemStartup, BannerLinesAreFramedFortyTwoWide) {
  Starter s;
  s.runs = {""};
  s.run_all();
  ASSERT_EQ(s.output.substr(0, kTop.size() + kLine2.size()), kTop + kLine2);
  // Four framed lines, each 42 characters and a line end, then the closing line.
  std::size_t pos = 0;
  // Four lines of 42 characters plus CR LF put the closing line at offset 176.
  for (int i = 0; i < 4; ++i) {
    std::size_t end = s.output.find("\r\n", pos);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(end - pos, 42u) << i;
    pos = end + 2;
  }
  EXPECT_EQ(s.output.substr(pos), kAltM + "|");
}

// For a refused tail the last two fields are not compared, so their zeros mean nothing.
struct TailCase {
  const char* tail;
  std::string closing;
  bool resident;
  int scan_code;
  int window_position;
};

TEST(KtmodemStartup, CommandTails) {
  // Scan code 50 is the M key, so i=50 gives the ALT-M line and other accepted codes the
  // user-defined one. The cases pin both ends of the range: 15 and 132 are taken, 14 and 133
  // refused. Options need no blank between them, as " i=40l=b" sets key 40 and position 3, and
  // letter case does not matter.
  const TailCase cases[] = {
      {"", kAltM, true, 50, 0},        {" i=50", kAltM, true, 50, 0},
      {" I=59", kUser, true, 59, 0},   {" i=40l=b", kUser, true, 40, 3},
      {" t=dumb", kAltM, true, 50, 0}, {" t=1", kAltM, true, 50, 0},
      {" t=52", kAltM, true, 50, 0},   {"\ti=15 L=T", kUser, true, 15, 0},
      {" i=132", kUser, true, 132, 0}, {" i=14", kError, false, 0, 0},
      {" i=133", kError, false, 0, 0}, {" i=", kError, false, 0, 0},
      {" c=9", kError, false, 0, 0},   {" c=", kError, false, 0, 0},
      {" c=3x", kError, false, 0, 0},  {" t=VT100", kError, false, 0, 0},
      {" i50", kError, false, 0, 0},   {" w=x", kError, false, 0, 0},
  };
  for (const auto& c : cases) {
    // Each tail needs a new machine, because a copy left resident by the previous case would turn
    // this start into a mere settings update.
    Starter s;
    s.runs = {c.tail};
    s.run_all();
    std::size_t closing_at = s.output.rfind("\r\n") + 2;
    EXPECT_EQ(s.output.substr(closing_at), c.closing + "|") << "tail '" << c.tail << "'";
    EXPECT_EQ(s.hooked(), c.resident) << c.tail;
    EXPECT_EQ(s.desk.dos().last_stayed_resident(), c.resident) << c.tail;
    if (c.resident) {
      EXPECT_EQ(s.resident().reslib.invocation_scan_code, c.scan_code) << c.tail;
      EXPECT_EQ(s.resident().window_position, c.window_position) << c.tail;
    }
  }
}

TEST(KtmodemStartup, OptionsSetTerminalScreenAndColours) {
  struct Case {
    const char* tail;
    int terminal, menus_off, screen, text, highlight, scheme, image_text;
  };
  // For colours 1 to 6 the text attribute is 8 + c, the highlight c * 16 and the scheme 6 - c: c=3
  // gives 0Bh, 30h and 3. The letters b, g and r stand for 1, 2 and 4. In the last row c=6 sets
  // 0Eh, 60h and scheme 0, then c=7 puts back only 07h and 70h.
  const Case cases[] = {
      {"", 0, 0, 1, 0x07, 0x70, 2, 0x07},
      {" t=dumb", 0, 0, 1, 0x07, 0x70, 2, 0x07},
      {" t=100 w=m", 2, 1, 0, 0x07, 0x70, 2, 0x07},
      {" t=52w=f", 1, 1, 1, 0x07, 0x70, 2, 0x07},
      {" c=b", 0, 0, 1, 0x09, 0x10, 5, 0x09},
      {" c=g", 0, 0, 1, 0x0A, 0x20, 4, 0x0A},
      {" C=3", 0, 0, 1, 0x0B, 0x30, 3, 0x0B},
      {" c=R", 0, 0, 1, 0x0C, 0x40, 2, 0x0C},
      {" c=5", 0, 0, 1, 0x0D, 0x50, 1, 0x0D},
      {" c=6", 0, 0, 1, 0x0E, 0x60, 0, 0x0E},
      // 0 and 7 only set the monochrome attributes; the images keep the pair.
      {" c=6 c=7", 0, 0, 1, 0x07, 0x70, 0, 0x0E},
  };
  for (const auto& c : cases) {
    Starter s;
    s.runs = {c.tail};
    s.run_all();
    // Stops here if nothing is hooked, since resident() would otherwise follow a ROM segment to
    // unrelated memory.
    ASSERT_TRUE(s.hooked()) << c.tail;
    modem::KtModemData& d = s.resident();
    EXPECT_EQ(d.settings.block.entry_terminal[0], c.terminal) << c.tail;
    EXPECT_EQ(d.current_terminal, c.terminal) << c.tail;
    EXPECT_EQ(d.settings.block.menus_off[0], c.menus_off) << c.tail;
    EXPECT_EQ(d.settings.block.entry_screen[0], c.screen) << c.tail;
    EXPECT_EQ(d.current_screen_mode, c.screen) << c.tail;
    EXPECT_EQ(d.text_attribute, c.text) << c.tail;
    EXPECT_EQ(d.highlight_attribute, c.highlight) << c.tail;
    EXPECT_EQ(d.colour_scheme, c.scheme) << c.tail;
    // Stored images take the chosen pair's attributes; the full image is 07h.
    EXPECT_EQ(d.window_image[800], c.image_text) << c.tail;
    EXPECT_EQ(d.tab_image[24], c.image_text) << c.tail;
    EXPECT_EQ(d.full_image[2000], 0x07) << c.tail;
    EXPECT_EQ(d.full_image[3999], 0x07) << c.tail;
  }
}

// Drives the machine itself instead of calling run_all, because it has to record the keyboard
// vector between the two starts.
TEST(KtmodemStartup, ASecondStartUpdatesTheResidentCopyOnly) {
  Starter s;
  // The second start runs a patched executable (as modemcfg leaves it) with a
  // different key and even a bad option.
  const std::string file = s.desk.read_file("KTMODEM.EXE");
  auto image = pc::decode_program_image(std::vector<std::uint8_t>(file.begin(), file.end()));
  ASSERT_TRUE(image);
  // The pattern repeats only every 256 bytes, as 7 is odd, so a copy shifted by a few bytes or cut
  // short shows up in the comparison below.
  for (std::size_t i = 0; i < 920; ++i)
    image->data[modem::kBlockOffset + i] = static_cast<std::uint8_t>(i * 7 + 3);
  auto bytes = pc::encode_program_image(*image);
  s.desk.write_file("KTMODEM2.EXE", std::string(bytes.begin(), bytes.end()));
  pc::Machine& m = s.desk.machine();
  m.dos().stdout_sink = [&s](std::uint8_t c) { s.output.push_back(static_cast<char>(c)); };
  pc::FarPtr hook_after_first;
  m.start([&] {
    std::uint16_t error = 0;
    m.dos().exec("KTMODEM.EXE", " i=40", &error);
    hook_after_first = m.vector(0x16);
    // Only the first run gets the "|", so the output must end exactly with the second run's
    // closing line.
    s.output += "|";
    m.dos().exec("KTMODEM2.EXE", " i=60 c=9", &error);
    // The bad c=9 does not lead to the error line here: with a copy already resident, the closing
    // line is the "already installed" one.
    EXPECT_EQ(m.dos().last_exit_code(), 0);
    EXPECT_FALSE(m.dos().last_stayed_resident());
    for (;;) {
      pc::Registers r = m.registers();
      r.ax = 0;
      m.interrupt(0x16, r);
    }
  });
  m.run_until_idle();
  EXPECT_EQ(m.vector(0x16), hook_after_first) << "no second copy hooks the keyboard";
  EXPECT_EQ(s.output.substr(s.output.rfind("\r\n") + 2), kInstalled);
  modem::KtModemData& d = s.resident();
  for (std::size_t i = 0; i < 920; ++i)
    ASSERT_EQ(reinterpret_cast<std::uint8_t*>(&d.settings.block)[i],
              static_cast<std::uint8_t>(i * 7 + 3))
        << i;
  // The scan code lies outside the copied settings block, so neither the patched bytes nor i=60
  // replaces the 40 of the first start.
  EXPECT_EQ(d.reslib.invocation_scan_code, 40) << "the key stays";
}

}  // namespace
