/*
 * Checks how a configuration file is turned into SetupAnswers, for exact layouts, damaged lines
 * and random bytes. Small files are built from a key and a value at a fixed column, read into
 * fresh answers and checked field by field. Whole files come from the config writer and must read
 * back as the same answers, apart from negative numbers, which lose their sign or become 0.
 */
#include "setup/config_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "setup/config_writer.h"

namespace {

using setup::SetupAnswers;

// Pads the key to 23 characters so that the value starts in column 24, where the reader takes it
// from. A key longer than 23 would be cut by the resize.
std::string line(std::string key, std::string value) {
  key.resize(23, ' ');
  return key + value + "\r\n";
}

// Starts from default answers, so a field that no line sets shows its default in the checks.
SetupAnswers read(const std::string& file) {
  SetupAnswers answers;
  setup::read_config_file(answers, file);
  return answers;
}

struct ReaderCase {
  const char* name;
  std::string file;
  std::function<void(const SetupAnswers&)> check;
};

TEST(ConfigReader, StoresEachKeyAsItsFieldSays) {
  const ReaderCase cases[] = {
      {"later line wins", line("PBX :", "7") + line("PBX :", "8"),
       [](const SetupAnswers& a) { EXPECT_EQ(a.pbx_prefix, "8"); }},
      {"lower-case key skipped", line("pbx :", "7") + line("Cycle :", " 9"),
       [](const SetupAnswers& a) {
         EXPECT_EQ(a.pbx_prefix, "");
         // "Cycle :" is not matched either, so the interval stays at its default of 30 instead of
         // becoming 9.
         EXPECT_EQ(a.redial_interval, 30);
       }},
      {"value shifted left is cut", "PBX :" + std::string(17, ' ') + "98\r\n",
       [](const SetupAnswers& a) { EXPECT_EQ(a.pbx_prefix, "8"); }},
      {"value shifted right keeps its blanks", line("PBX :", "  98"),
       [](const SetupAnswers& a) { EXPECT_EQ(a.pbx_prefix, "  98"); }},
      {"trailing blanks kept", line("ACCESS :", "10 "),
       [](const SetupAnswers& a) { EXPECT_EQ(a.access_code, "10 "); }},
      {"key at the start of a short line", "PBX :9\r\nCYCLE :\r\n",
       [](const SetupAnswers& a) {
         // The key is recognised, but the line ends before column 24. The 9 directly after the
         // colon is therefore not a value, and the field becomes empty.
         EXPECT_EQ(a.pbx_prefix, "");
         // A key with no value still stores something: an empty number reads as 0 and replaces the
         // default 30.
         EXPECT_EQ(a.redial_interval, 0);
       }},
      {"touch tone YES", line("TOUCH TONE :", "YES"),
       [](const SetupAnswers& a) { EXPECT_EQ(a.touch_tone, "Y"); }},
      {"touch tone empty", line("TOUCH TONE :", ""),
       [](const SetupAnswers& a) { EXPECT_EQ(a.touch_tone, ""); }},
      {"screen F...", line("SCREEN :", "Fxyz"),
       [](const SetupAnswers& a) { EXPECT_EQ(a.screen_mode, -1); }},
      {"screen lower-case f", line("SCREEN :", "FULL") + line("SCREEN :", "full"),
       [](const SetupAnswers& a) { EXPECT_EQ(a.screen_mode, 0); }},
      {"terminal names", line("TERMINAL :", "VT100 x"),
       [](const SetupAnswers& a) { EXPECT_EQ(a.terminal_type, 2); }},
      {"unknown terminal keeps the value", line("TERMINAL :", "VT52") + line("TERMINAL :", "VT220"),
       [](const SetupAnswers& a) { EXPECT_EQ(a.terminal_type, 1); }},
      {"numbers",
       line("COMM PORT :", "2") + "LD DELAY :" + std::string(12, ' ') + "-7 \r\n" +
           line("CYCLE :", " 4 5"),
       [](const SetupAnswers& a) {
         EXPECT_EQ(a.comm_port, 2);
         // The key has 10 characters and 12 blanks follow, so the minus sign falls just before the
         // value column and only "7 " is read.
         EXPECT_EQ(a.ld_delay, 7);  // the sign stands in column 23
         // Blanks inside a number are skipped, so " 4 5" reads as 45 and not as 4.
         EXPECT_EQ(a.redial_interval, 45);
       }},
      {"overflow form reads as 0", line("PBX DELAY :", "%-1"),
       [](const SetupAnswers& a) { EXPECT_EQ(a.pbx_delay, 0); }},
      {"presets",
       line("PHONE2 :", "555") + line("MODEM3 LOGIN :", "S(\"x\")") +
           line("MODEM1 TERMINAL :", "VT52"),
       [](const SetupAnswers& a) {
         // Keys count presets from 1 and the arrays from 0, so PHONE2 is index 1 and MODEM3 is
         // index 2.
         EXPECT_EQ(a.voice_presets[1].number, "555");
         EXPECT_EQ(a.modem_presets[2].login, "S(\"x\")");
         EXPECT_EQ(a.modem_presets[0].terminal, "VT52");
         // The key "MODEM1 TERMINAL :" must not be taken for "TERMINAL :". The preset keeps its
         // terminal as text and the general setting stays 0.
         EXPECT_EQ(a.terminal_type, 0);
       }},
      {"no PHONE lines leaves empty presets", line("PBX :", "9"),
       [](const SetupAnswers& a) {
         for (const auto& p : a.voice_presets) {
           EXPECT_EQ(p.number, "");
           EXPECT_EQ(p.use_ld, "");
         }
       }},
      {"bytes after 1Ah ignored", line("PBX :", "9") + "\x1A" + line("PBX :", "7"),
       [](const SetupAnswers& a) { EXPECT_EQ(a.pbx_prefix, "9"); }},
      {"1Ah in the middle of a line",
       "PBX :                  9\x1A"
       "9\r\n",
       [](const SetupAnswers& a) { EXPECT_EQ(a.pbx_prefix, "9"); }},
      {"CR without LF ends a line", "PBX :                  9\rUSER :                 5",
       [](const SetupAnswers& a) {
         EXPECT_EQ(a.pbx_prefix, "9");
         // The last line has no line end at all and is still read.
         EXPECT_EQ(a.user_code, "5");
       }},
      {"lines longer than 255 continue as a new line",
       "PBX :" + std::string(18, ' ') + std::string(232, 'x') + "USER :                 42\r\n",
       [](const SetupAnswers& a) {
         // Key, padding and value make 5 + 18 + 232 = 255 characters, a full line. USER then
         // begins the next line although no CR stands between them.
         EXPECT_EQ(a.pbx_prefix, std::string(232, 'x'));
         EXPECT_EQ(a.user_code, "42");
       }},
  };
  for (const ReaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.check(read(c.file));
  }
}

TEST(ConfigReader, MissingOrEmptyFileLeavesTheDefaults) {
  // No file, an empty file and a file that ends at once with 1Ah must all behave alike.
  for (std::optional<std::string_view> file :
       {std::optional<std::string_view>(), std::optional<std::string_view>(""),
        std::optional<std::string_view>("\x1A")}) {
    SetupAnswers answers;
    // A value that is not the default shows that the reader leaves the caller's answers alone
    // instead of resetting them first.
    answers.pbx_prefix = "kept";
    setup::read_config_file(answers, file);
    EXPECT_EQ(answers.pbx_prefix, "kept");
    EXPECT_EQ(answers.comm_port, 1);
    EXPECT_EQ(answers.modem_type, "HAYES");
    EXPECT_EQ(answers.ld_delay, 15);
    EXPECT_EQ(answers.redial_interval, 30);
  }
}

// The port, modem type, delays and interval differ from their defaults, so a field that is lost in
// writing or reading cannot pass by chance.
SetupAnswers full_answers() {
  SetupAnswers a;
  a.comm_port = 2;
  a.modem_type = "HAYES 2400";
  a.touch_tone = "N";
  a.pbx_prefix = "9";
  a.access_code = "950-1234";
  a.user_code = "123456789";
  a.pbx_delay = 3;
  a.ld_delay = 12;
  a.foreground = 14;
  a.background = 1;
  // The empty third number checks that a blank preset comes back blank while its flags keep their
  // N.
  a.voice_presets = {{{"555-1234", "N", "Y"}, {"1-800-555-0000", "Y", "N"}, {"", "N", "N"}}};
  a.redial_interval = 45;
  a.screen_mode = -1;
  a.terminal_type = 1;
  // The login scripts hold quotes, commas and backslashes, which have to pass through the file
  // unchanged.
  a.modem_presets = {{
      {"Library", "555-9876", "N", "Y", "1200", "E", R"(P(2)S("\R")W("ame:",10)S("me\R"))", "MINI",
       "VT52"},
      {"Board", "555-1111", "Y", "N", "AUTO", "N", R"(S("a,b\\c"),P(1))", "FULL", "VT100"},
      {"", "", "N", "N", "300", "O", "", "MINI", "DUMB"},
  }};
  return a;
}

// Compares field by field so that a failure names the field. A field added to SetupAnswers has to
// be added here too, or the tests that use this will not notice it.
void expect_same(const SetupAnswers& a, const SetupAnswers& b) {
  EXPECT_EQ(a.comm_port, b.comm_port);
  EXPECT_EQ(a.modem_type, b.modem_type);
  EXPECT_EQ(a.touch_tone, b.touch_tone);
  EXPECT_EQ(a.pbx_prefix, b.pbx_prefix);
  EXPECT_EQ(a.access_code, b.access_code);
  EXPECT_EQ(a.user_code, b.user_code);
  EXPECT_EQ(a.pbx_delay, b.pbx_delay);
  EXPECT_EQ(a.ld_delay, b.ld_delay);
  EXPECT_EQ(a.foreground, b.foreground);
  EXPECT_EQ(a.background, b.background);
  EXPECT_EQ(a.redial_interval, b.redial_interval);
  EXPECT_EQ(a.screen_mode, b.screen_mode);
  EXPECT_EQ(a.terminal_type, b.terminal_type);
  for (int n = 0; n < setup::kPresetCount; ++n) {
    SCOPED_TRACE(n + 1);
    EXPECT_EQ(a.voice_presets[n].number, b.voice_presets[n].number);
    EXPECT_EQ(a.voice_presets[n].use_ld, b.voice_presets[n].use_ld);
    EXPECT_EQ(a.voice_presets[n].use_pbx, b.voice_presets[n].use_pbx);
    const auto& m = a.modem_presets[n];
    const auto& o = b.modem_presets[n];
    EXPECT_EQ(m.service_name, o.service_name);
    EXPECT_EQ(m.number, o.number);
    EXPECT_EQ(m.use_ld, o.use_ld);
    EXPECT_EQ(m.use_pbx, o.use_pbx);
    EXPECT_EQ(m.baud, o.baud);
    EXPECT_EQ(m.parity, o.parity);
    EXPECT_EQ(m.login, o.login);
    EXPECT_EQ(m.screen, o.screen);
    EXPECT_EQ(m.terminal, o.terminal);
  }
}

TEST(ConfigReader, FullFileReadsBackAsWritten) {
  const SetupAnswers written = full_answers();
  // The general block begins the file, and the other two are appended to the same string.
  std::string file = setup::write_general_block(written);
  setup::append_voice_block(file, written);
  setup::append_modem_block(file, written);
  expect_same(read(file), written);
}

TEST(ConfigReader, NegativeNumbersComeBackAsTheirMagnitude) {
  SetupAnswers written;
  written.redial_interval = -5;
  // 2.5 has an exact binary form, so the comparison after reading can ask for equality.
  written.ld_delay = -2.5f;
  written.pbx_delay = -1;
  std::string file = setup::write_general_block(written);
  setup::append_modem_block(file, written);
  SetupAnswers back = read(file);
  EXPECT_EQ(back.redial_interval, 5);
  EXPECT_EQ(back.ld_delay, 2.5f);
  // This one does not come back as its magnitude: -1 gives 0, not 1.
  EXPECT_EQ(back.pbx_delay, 0);
}

TEST(ConfigReader, HostileBytesNeverBreakTheReader) {
  // The fixed seed gives the same files on every run, so a failing round can be repeated.
  std::mt19937 random(20240601);
  for (int round = 0; round < 200; ++round) {
    std::string file(random() % 2000, '\0');
    // About a quarter of the bytes are drawn from CR, LF, 1Ah and NUL, far more than even chance
    // would give, so line ends and early file ends occur often.
    for (char& c : file)
      c = static_cast<char>(random() % 4 == 0 ? "\r\n\x1A\0"[random() % 4] : random() % 256);
    SetupAnswers first;
    setup::read_config_file(first, file);
    // The second read of the same bytes must agree with the first; a result that depended on
    // leftover state or uninitialised memory could differ.
    SetupAnswers again;
    setup::read_config_file(again, file);
    expect_same(first, again);
  }
  // At 255 characters a line, the 100000 letters make 392 full lines and a rest of 40 that the CR
  // LF ends. None of them is a key, and the PBX line after them must still be found.
  SetupAnswers huge = read(std::string(100000, 'P') + "\r\n" + line("PBX :", "1"));
  EXPECT_EQ(huge.pbx_prefix, "1");
}

}  // namespace
