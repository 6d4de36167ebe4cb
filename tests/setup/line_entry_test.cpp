// The line editor of typed answers: editing keys, its echo, and its length.
#include <gtest/gtest.h>

#include "dwvsetup_desk.h"
#include "pc/devices/speaker.h"

namespace setup_test {
namespace {

struct EditCase {
  const char* keys;  // key names; the entry ends with ENTER
  std::string entry;
};

// Each entry is typed as voice preset 1's number, where the form shows it.
TEST(LineEntry, EditingKeys) {
  const EditCase cases[] = {
      {"5 X BACKSPACE 5 5", "555"},
      {"5 5 HOME 1 END 9", "1559"},
      {"1 2 3 LEFT LEFT DEL", "13"},
      {"1 2 LEFT LEFT BACKSPACE RIGHT 0", "102"},
      {"9 9 ESC 7", "7"},
      {"BACKSPACE DEL 4 F1 UP 2", "42"},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.keys);
    SetupDesk s;
    s.start();
    s.type(kPlainGeneral);
    s.type("\r");
    s.desk().keys(c.keys);
    EXPECT_EQ(s.row(8, 32), c.entry) << "the echo";
    s.desk().keys("ENTER");
    s.type(
        "\r"
        "\r\r"
        "\r\r"
        "n\r");
    EXPECT_EQ(s.config(),
              file_of(joined(general_lines({}),
                             voice_lines({{c.entry, "N", "N"}, {"", "N", "N"}, {"", "N", "N"}}))));
  }
}

TEST(LineEntry, TakesTwoHundredFiftyFiveCharactersAndBeepsAtTheNext) {
  SetupDesk s;
  std::uint64_t tones = 0;
  s.desk().machine().speaker().on_tone = [&](bool on, std::uint32_t) { tones += on; };
  s.start();
  s.type(kPlainGeneral);
  s.type(
      "n"
      "\r\r\r"
      "\r\r\r\r");  // preset 1's login, from row 10, column 1
  s.type(std::string(255, 'a'));
  EXPECT_EQ(tones, 0u);
  EXPECT_EQ(s.text(13, 1, 16), std::string(15, 'a') + " ");
  s.type("b");
  EXPECT_EQ(tones, 1u);
  EXPECT_EQ(s.text(13, 1, 16), std::string(15, 'a') + " ");
  EXPECT_EQ(s.cursor(), std::make_pair(13, 16));
}

}  // namespace
}  // namespace setup_test
