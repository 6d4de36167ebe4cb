// Pop-ups over a Linux program: capture from its screen, every cell back when
// the pop-up closes, keys fed to it, and output that came meanwhile drawn
// whole afterwards.
#include <gtest/gtest.h>

#include "pc/bios/bios_data.h"
#include "pc/devices/keyboard_port.h"
#include "pcterm/cell_terminal.h"
#include "pcterm/pc_cell.h"
#include "tests/host/app/host_desk.h"
#include "tests/pcterm/reference_screen.h"
#include "tests/pcterm/terminal_streams.h"

namespace host {
namespace {

// Takes the whole 25 by 80 text screen row by row, so the cell at row r, column c lands at index r
// * 80 + c. The bounds are fixed: a 40-column mode would need others.
std::vector<desk::Cell> all_cells(const desk::Desk& d) {
  std::vector<desk::Cell> cells;
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) cells.push_back(d.cell(r, c));
  return cells;
}

// Compares attributes as well as characters, so a cell that came back in the wrong colour counts
// as a difference.
bool same_cells(const std::vector<desk::Cell>& a, const std::vector<desk::Cell>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].character != b[i].character || a[i].attribute != b[i].attribute) return false;
  return true;
}

// Nothing is trimmed: blanks after the text are part of the result, and a caller can check where
// the text ends.
std::string chars(const desk::Desk& d, int row, int column, int n) {
  std::string s;
  for (int c = column; c < column + n; ++c)
    s.push_back(static_cast<char>(d.cell(row, c).character));
  return s;
}

constexpr const char* kModemResident = "@ECHO OFF\r\nKTMODEM\r\n";

TEST(HostPopUp, TheModemCapturesTheNumberAtTheShellsCursorAndGivesTheScreenBack) {
  testing::HostDesk h({}, kModemResident);
  h.d.type("host env 'PS1=$ ' sh\r");
  ASSERT_TRUE(h.run_until([&] { return h.d.row(0).starts_with("$ "); })) << h.d.screen();
  h.d.type("echo call 555-1234");
  ASSERT_TRUE(h.run_until([&] { return h.screen_shows("$ echo call 555-1234"); })) << h.d.screen();
  // Taken only once the echoed line is on the screen; echo arriving later would look like damage
  // done by the pop-up.
  const auto before = all_cells(h.d);
  const auto cursor = h.d.cursor();
  h.d.press("ALT-M");
  // Nine cells for an eight-character number: the blank at the end shows that nothing after the
  // number was captured with it.
  EXPECT_EQ(chars(h.d, 4, 16, 9), "555-1234 ") << h.d.screen();
  h.d.press("ESC");
  EXPECT_TRUE(same_cells(all_cells(h.d), before)) << h.d.screen();
  EXPECT_EQ(h.d.cursor(), cursor);
  // The shell still has the line and takes the rest of it.
  h.d.type("\r");
  EXPECT_TRUE(h.run_until([&] { return h.d.row(1).starts_with("call 555-1234"); })) << h.d.screen();
}

TEST(HostPopUp, VimsScreenComesBackWholeAndVimGoesOnTakingKeys) {
  testing::HostDesk h({}, kModemResident);
  h.d.write_file("NOTES.TXT", "first line\nsecond line\n");
  ASSERT_TRUE(h.command("host vim -N -u NONE -i NONE NOTES.TXT", "second line"));
  ASSERT_TRUE(h.run_until([&] { return h.screen_shows("NOTES.TXT"); })) << h.d.screen();
  // Vim may still be drawing when the file name appears, and the snapshot must hold its finished
  // screen.
  h.settle();
  const auto before = all_cells(h.d);
  h.d.press("ALT-M");
  // Without a visible pop-up the comparison after ESC would pass without proving anything.
  EXPECT_FALSE(same_cells(all_cells(h.d), before));
  h.d.press("ESC");
  EXPECT_TRUE(same_cells(all_cells(h.d), before)) << h.d.screen();
  // In Vim, O opens a line above the cursor, so the new text takes row 0 and the old first line
  // moves down to row 1.
  h.d.type("Onew line");
  h.d.press("ESC");
  EXPECT_TRUE(h.run_until([&] { return h.d.row(0).starts_with("new line"); })) << h.d.screen();
  EXPECT_TRUE(h.d.row(1).starts_with("first line"));
}

TEST(HostPopUp, AKeyThePopUpFeedsReachesTheProgramAsTyped) {
  testing::HostDesk h({}, kModemResident);
  // The octal escapes spell READY, printed after stty has made the terminal raw. From then on head
  // gets bytes as they come, without waiting for a line end, and stops after two.
  h.d.type(
      "host stty raw -echo; printf '\\122\\105\\101\\104\\131'; head -c 2 | od -An -c > "
      "KEYS.TXT\r");
  ASSERT_TRUE(h.run_until([&] { return h.d.row(0).starts_with("READY"); })) << h.d.screen();
  h.d.press("ALT-M");
  h.d.press("ALT-M");  // the main screen passes its own key on
  ASSERT_TRUE(h.until_host_ends());
  // ALT-M reaches the program as two bytes, ESC and m; od shows ESC as octal 033.
  EXPECT_EQ(h.d.read_file("KEYS.TXT"), " 033   m\n");
}

TEST(HostPopUp, OutputWhileAPopUpIsOpenWaitsAndIsDrawnWholeAfterwards) {
  testing::HostDesk h({}, kModemResident);
  // 1 << 20 is 1,048,576 bytes, more than can sit between cat and a HOST that is not reading. The
  // seed is fixed, so each run gets the same stream.
  const std::string data = pcterm::testing::random_terminal_stream(11, 1 << 20);
  h.d.write_file("DATA.BIN", data);
  // STARTED appears just before the output and DONE once cat has written all of it. The first head
  // holds the output back until a key comes; the last one keeps the program alive while its screen
  // is compared. Raw mode leaves the bytes of DATA.BIN unchanged on their way out, and with echo
  // off the keys add nothing to the screen.
  h.d.write_file(
      "RUN.SH",
      "stty raw -echo; printf READY; head -c 1 >/dev/null; : > STARTED; cat DATA.BIN; : > DONE; "
      "head -c 1 >/dev/null\n");
  h.d.type("host sh RUN.SH\r");
  ASSERT_TRUE(h.run_until([&] { return h.d.row(0).starts_with("READY"); })) << h.d.screen();
  // The key that starts the output and the pop-up's key, read one after the other.
  h.d.machine().keyboard().press(0x2D78);
  h.d.press("ALT-M");
  const auto pop_up = all_cells(h.d);
  ASSERT_TRUE(h.wait_for_file("STARTED"));
  h.d.advance(3 * pc::kSecond);
  EXPECT_TRUE(same_cells(all_cells(h.d), pop_up)) << "the pop-up's screen changed under it";
  EXPECT_FALSE(h.d.file_exists("DONE")) << "a megabyte went by with HOST suspended";
  h.d.press("ESC");
  // DONE says only that cat has finished writing; the end of the stream may still have to be
  // drawn, hence the settling afterwards.
  ASSERT_TRUE(h.run_until([&] { return h.d.file_exists("DONE"); }, std::chrono::seconds(30)));
  h.settle();

  pcterm::testing::ReferenceScreen reference(25, 80);
  // READY was printed ahead of the stream and moved the cursor, so the reference has to start with
  // it too.
  reference.feed("READY");
  reference.feed(data);
  int differing = 0;
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) {
      pcterm::PcCell want = reference.pc(r, c, pcterm::PcDisplay::colour);
      desk::Cell got = h.d.cell(r, c);
      if (got.character != want.character || got.attribute != want.attribute) ++differing;
    }
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(h.d.cursor(), std::make_pair(reference.cursor().row, reference.cursor().col));
  // Ends the second head, whose status 0 becomes that of the script.
  h.d.type("x");
  ASSERT_TRUE(h.until_host_ends());
  EXPECT_EQ(h.d.dos().last_exit_code(), 0) << "the program ended normally";
}

}  // namespace
}  // namespace host
