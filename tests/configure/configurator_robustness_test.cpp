/*
 * Feeds the configurators generated input and checks rules that must hold whatever the input is,
 * instead of exact results. HostileConfig makes config texts for runs over good images, and a
 * second test makes random images for a good config. A run may refuse and change nothing, or
 * succeed and change the settings block alone, with its text fields closed by a NUL. The seeds are
 * fixed, so a failing round, named by the trace, can be run again.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "image_fixture.h"
#include "settings/modem_settings_block.h"
#include "settings/voice_settings_block.h"

namespace configure::testing {
namespace {

// Builds hostile config.dwv texts: real keys with odd values, binary bytes,
// very long lines, lone CRs, NULs, 1Ah bytes, no final line end.
class HostileConfig {
 public:
  explicit HostileConfig(unsigned seed) : random_(seed) {}

  std::string next() {
    std::string file;
    // Zero is possible, so an empty file is among the texts.
    int lines = pick(40);
    for (int i = 0; i < lines; ++i) {
      // Half of the draws fall to the default case, a key with a short value. This keeps enough
      // usable lines in the text for a run to get past the check for known keys.
      switch (pick(8)) {
        case 0:
          file += binary(pick(300));
          break;
        case 1:
          // One character repeated 300 or 100000 times: a letter, a blank, a colon or a tab, so
          // that scans for a key or a value meet very long runs.
          file += std::string(pick(2) ? 100000 : 300, "xA :\t"[pick(5)]);
          break;
        case 2:
          file += key() + binary(pick(200));
          break;
        case 3:
          // Up to 399 equal digits, to overrun number conversion as well as text fields.
          file += key() + std::string(pick(400), static_cast<char>('0' + pick(10)));
          break;
        default:
          file += key() + word();
          break;
      }
      static constexpr const char* kEnds[] = {"\r\n", "\r\n", "\r\n", "\r", "\n", "", "\x1A", "\0"};
      const char* end = kEnds[pick(8)];
      // Both "" and "\0" begin with a zero as C strings, so they look alike here. The extra draw
      // then decides between a real NUL byte and no line end at all, which joins this line to the
      // next.
      file += end[0] == '\0' && pick(2) ? std::string(1, '\0') : std::string(end);
    }
    return file;
  }

 private:
  // Gives 0 to n - 1, and n must be above zero. The remainder is taken unsigned, so no result is
  // negative.
  int pick(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }

  std::string binary(int size) {
    std::string s(size, '\0');
    for (char& c : s) c = static_cast<char>(random_() & 0xFF);
    return s;
  }

  std::string key() {
    static constexpr const char* kKeys[] = {
        "TOUCH TONE :",     "PBX :",           "COMM PORT :",    "ACCESS :",
        "USER :",           "PBX DELAY :",     "LD DELAY :",     "CYCLE :",
        "SCREEN :",         "TERMINAL :",      "BAUD :",         "PARITY :",
        "LOGIN :",          "PHONE1 :",        "PHONE2 LD :",    "PHONE3 PBX :",
        "MODEM1 NAME :",    "MODEM2 :",        "MODEM3 LD :",    "MODEM1 PBX :",
        "MODEM2 BAUD :",    "MODEM3 PARITY :", "MODEM1 LOGIN :", "MODEM2 SCREEN :",
        "MODEM3 TERMINAL :"};
    std::string k = kKeys[pick(25)];
    // Three times in four the key is padded to 23 columns, more than the longest key's 17, so none
    // is cut. Otherwise the width is 0 to 29: at 5, "TOUCH TONE :" shrinks to "TOUCH", and at 29
    // the value starts six columns late.
    k.resize(pick(4) ? 23 : pick(30), ' ');
    return k;
  }

  std::string word() {
    // Among the numbers, 65536 is one more than 16 bits hold and the 20-digit one exceeds 64 bits.
    // The bound in pick below must match the number of words.
    static constexpr const char* kWords[] = {
        "",     "Y",    "N",    "y",     "FULL",
        "MINI", "DUMB", "VT52", "VT100", "AUTO",
        "1200", "-1",   "%12",  "65536", "99999999999999999999",
        "E",    "O",    "Even", "\t 7"};
    return kWords[pick(19)];
  }

  std::mt19937 random_;
};

// Looks at the last byte alone: a value that fills the field must have been cut to N - 1
// characters, or readers would run on into the next field.
template <std::size_t N>
void expect_terminated(const pc::TextField<N>& field, const char* name) {
  EXPECT_EQ(field.bytes[N - 1], 0) << name << " runs to the end of its field";
}

// Both blocks carry the same dial part, so one check serves the two programs.
void expect_fields_terminated(const settings::DialSettings& d) {
  expect_terminated(d.access_code, "access_code");
  expect_terminated(d.user_code, "user_code");
  expect_terminated(d.pbx_prefix, "pbx_prefix");
  expect_terminated(d.dial_command, "dial_command");
  for (const auto& n : d.entry_number) expect_terminated(n, "number");
}

TEST(ConfiguratorRobustness, HostileConfigFilesOnlyEverChangeTheBlock) {
  HostileConfig configs(1987);
  const Image modem = modem_image();
  const Image voice = voice_image();
  for (int round = 0; round < 60; ++round) {
    SCOPED_TRACE(round);
    const std::string config = configs.next();

    RunResult m = run_with(Program::modemcfg, config, modem.bytes);
    // Refusing for want of a key is the one failure allowed here. The round then ends before
    // voicecfg runs, so voicecfg sees just the texts that modemcfg accepted.
    if (m.status != 0) {
      // Not one key in it: nothing changes.
      EXPECT_EQ(m.output, "config.dwv holds no settings: ktmodem.exe not changed\r\n");
      EXPECT_EQ(m.executable, modem.bytes);
      EXPECT_TRUE(m.writes.empty());
      continue;
    }
    EXPECT_EQ(m.output, "KTMODEM setup complete\r\n");
    ASSERT_EQ(m.executable.size(), modem.bytes.size());
    expect_only_block_changed(modem.bytes, m.executable, modem.block_offset, 920);
    // A write must cover the whole block from its start. Writing field by field would leave a
    // mixed block if a later write failed.
    for (const WriteRecord& w : m.writes) {
      EXPECT_EQ(w.offset, modem.block_offset);
      EXPECT_EQ(w.length, 920u);
    }
    auto mb = block_at<settings::ModemSettingsBlock>(m.executable, modem.block_offset);
    expect_fields_terminated(mb.dial);
    for (const auto& n : mb.entry_name) expect_terminated(n, "name");
    for (const auto& l : mb.entry_login) expect_terminated(l, "login");

    RunResult v = run_with(Program::voicecfg, config, voice.bytes);
    if (v.status != 0) {
      EXPECT_EQ(v.output, "config.dwv holds no settings: ktvoice.exe not changed\r\n");
      EXPECT_EQ(v.executable, voice.bytes);
      continue;
    }
    ASSERT_EQ(v.executable.size(), voice.bytes.size());
    expect_only_block_changed(voice.bytes, v.executable, voice.block_offset, 334);
    expect_fields_terminated(
        block_at<settings::VoiceSettingsBlock>(v.executable, voice.block_offset).dial);

    // The result depends on config.dwv alone: a second run over the patched
    // file writes the same bytes.
    EXPECT_EQ(run_with(Program::modemcfg, config, m.executable).executable, m.executable);
    EXPECT_EQ(run_with(Program::voicecfg, config, v.executable).executable, v.executable);
  }
}

// One byte in four is taken from the signature's own letters, so that matches begin and break far
// more often than in plain noise. Sizes run from 0 to 2999, which includes an empty image and ones
// shorter than the signature.
TEST(ConfiguratorRobustness, HostileExecutablesAreSearchedSafely) {
  std::mt19937 random(4711);
  const std::string sig = "Pop-Up Modem sig";
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    Bytes exe(random() % 3000);
    for (auto& b : exe)
      b = static_cast<std::uint8_t>(random() % 4 ? random() & 0xFF : sig[random() % 16]);
    RunResult result = run_with(Program::modemcfg, config_line("PBX :", "9"), exe);
    // A signature may turn up by chance, so success is allowed and not looked into further.
    if (result.status != 0) {
      EXPECT_EQ(result.executable, exe);
      EXPECT_EQ(result.output, "error in ktmodem.exe file\r\n");
    }
  }
}

}  // namespace
}  // namespace configure::testing
