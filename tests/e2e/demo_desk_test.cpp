// The demo desk of `make demo`: its config.dwv is the file the setup program
// would write for the demo's answers, and modemcfg and voicecfg have carried it
// into KTMODEM.EXE and KTVOICE.EXE, so that the modem presets call the numbers
// of the demo phone book and the voice presets are voice calls.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "demo_support.h"
#include "host/serial/phone_book_parser.h"
#include "ktmodem/ktmodem_data.h"
#include "ktvoice/ktvoice_data.h"
#include "pc/program_image.h"
#include "setup/config_writer.h"

namespace e2e {
namespace {

// Builds the demo in a temporary folder with make_demo and checks the files it leaves there. The
// first test compares config.dwv with the setup writers' output for the same answers, then copies
// the settings out of both EXE files and looks their numbers up in the phone book. The second
// edits the files, builds again without and with --reset, and compares the results with copies
// taken after the first build. read_file supplies the bytes for these comparisons and for decoding
// the program images.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// What the demo answers the setup dialogue with.
setup::SetupAnswers demo_answers() {
  // These must agree with the answers the demo script gives, because the first test compares the
  // resulting text byte for byte. The arrays count from 0 while the settings in the programs count
  // from 1: modem_presets[0] is read back as entry_number[1].
  setup::SetupAnswers a;
  a.voice_presets[0] = {"(555) 234-5678", "N", "N"};
  a.voice_presets[1] = {"555-0123", "N", "N"};
  a.voice_presets[2] = {"555-0187", "N", "N"};
  a.modem_presets[0] = {"Shell", "555-0100", "N", "N", "1200", "N", "", "MINI", "DUMB"};
  a.modem_presets[1] = {"Loopback", "555-0199", "N", "N", "1200", "N", "", "MINI", "DUMB"};
  a.modem_presets[2] = {"Office", "555-0160", "N", "N", "2400", "E", "", "MINI", "DUMB"};
  return a;
}

TEST(DemoDesk, ItsPresetsCallThePhoneBooksNumbersThroughTheConfiguredKtmodem) {
  TempFolder build;
  const ProcessResult made = make_demo(build.path());
  ASSERT_EQ(made.status, 0) << made.out << made.err;
  EXPECT_NE(made.out.find("KTMODEM setup complete"), std::string::npos) << made.out;
  const std::filesystem::path demo = build.path() / "demo";

  const setup::SetupAnswers answers = demo_answers();
  // The order is part of the expected file: general block first, then voice, then modem, each
  // appended to the same string.
  std::string expected = setup::write_general_block(answers);
  setup::append_voice_block(expected, answers);
  setup::append_modem_block(expected, answers);
  EXPECT_EQ(read_file(demo / "config.dwv"), expected);

  const std::string file = read_file(demo / "KTMODEM.EXE");
  auto image = pc::decode_program_image(std::vector<std::uint8_t>(file.begin(), file.end()));
  ASSERT_TRUE(image.has_value());
  // The data part is copied over the struct as raw bytes, so the sizes have to match first; a
  // shorter image would make the memcpy read past its end.
  ASSERT_EQ(image->data.size(), sizeof(modem::KtModemData));
  modem::KtModemData data;
  std::memcpy(&data, image->data.data(), sizeof data);
  const settings::ModemSettingsBlock& b = data.settings.block;
  EXPECT_EQ(b.dial.comm_port, 1);
  EXPECT_EQ(b.dial.entry_number[1].view(), "555-0100");
  EXPECT_EQ(b.entry_name[1].view(), "Shell");
  // The text answers arrive encoded: "1200" as 0x80, and the parity answer "N" as 0x03.
  EXPECT_EQ(b.entry_baud[1], 0x80);
  EXPECT_EQ(b.entry_parity[1], 0x03);
  EXPECT_EQ(b.entry_screen[1], 0);
  EXPECT_EQ(b.entry_terminal[1], 0);
  EXPECT_EQ(b.dial.entry_number[2].view(), "555-0199");

  const host::PhoneBookFile book = host::PhoneBookFile::parse(read_file(demo / "phonebook.txt"));
  ASSERT_TRUE(book.ok());
  // Looks up the number read from KTMODEM.EXE, not the answer above, so a number lost on the way
  // from config.dwv to the program shows up here.
  const host::PhoneBookEntry* shell = book.find(b.dial.entry_number[1].view());
  ASSERT_NE(shell, nullptr);
  EXPECT_EQ(shell->target.kind, host::TargetKind::exec);
  const host::PhoneBookEntry* loop = book.find(b.dial.entry_number[2].view());
  ASSERT_NE(loop, nullptr);
  EXPECT_EQ(loop->target.kind, host::TargetKind::loopback);
  // Every modem preset has a line of its own with a far end that answers: the
  // catch-all line is a voice call, which never answers and would be dialed
  // again and again.
  for (int n = 1; n <= 3; ++n) {
    const host::PhoneBookEntry* entry = book.find(b.dial.entry_number[n].view());
    ASSERT_NE(entry, nullptr) << n;
    // A number without a line of its own can still be found through the catch-all, so a non-null
    // entry alone would prove too little.
    EXPECT_NE(entry->number, "*") << n << ": " << b.dial.entry_number[n].view();
    EXPECT_NE(entry->target.kind, host::TargetKind::call) << n;
  }

  const std::string voice_file = read_file(demo / "KTVOICE.EXE");
  auto voice_image =
      pc::decode_program_image(std::vector<std::uint8_t>(voice_file.begin(), voice_file.end()));
  ASSERT_TRUE(voice_image.has_value());
  ASSERT_EQ(voice_image->data.size(), sizeof(voice::KtVoiceData));
  voice::KtVoiceData voice_data;
  std::memcpy(&voice_data, voice_image->data.data(), sizeof voice_data);
  const settings::DialSettings& v = voice_data.settings.block.dial;
  EXPECT_EQ(v.comm_port, 1);
  EXPECT_EQ(v.entry_number[1].view(), "(555) 234-5678");
  EXPECT_EQ(v.entry_number[2].view(), "555-0123");
  EXPECT_EQ(v.entry_number[3].view(), "555-0187");
  for (int n = 1; n <= 3; ++n) {
    const host::PhoneBookEntry* voice_call = book.find(v.entry_number[n].view());
    ASSERT_NE(voice_call, nullptr) << n;
    // Voice presets may fall to the catch-all line, so the kind is checked here but not which line
    // matched.
    EXPECT_EQ(voice_call->target.kind, host::TargetKind::call) << n;
  }
}

// The demo files are the user's: a second `make demo` keeps their edits and
// carries the edited config.dwv into KTMODEM.EXE; --reset brings the
// originals back.
TEST(DemoDesk, KeepsEditedFilesAndResetWritesThemAgain) {
  TempFolder build;
  ASSERT_EQ(make_demo(build.path()).status, 0);
  const std::filesystem::path demo = build.path() / "demo";
  const std::vector<std::string> files = {"AUTOEXEC.BAT", "NUMBERS.TXT", "phonebook.txt",
                                          "config.dwv"};
  std::vector<std::string> originals;
  // Kept in the order of `files`, so originals[3] below is config.dwv, and a file added before it
  // would shift that index.
  for (const std::string& f : files) originals.push_back(read_file(demo / f));

  std::string config = originals[3];
  const std::string name_line = "MODEM1 NAME :          Shell";
  ASSERT_NE(config.find(name_line), std::string::npos);
  // Replaces the old line by its own length; the new name is one character longer, so the rest of
  // the text moves up by one.
  config.replace(config.find(name_line), name_line.size(), "MODEM1 NAME :          MyHost");
  // The unnamed stream closes at the end of the statement, so the text is on disk before make_demo
  // runs again. The same goes for the writes below.
  std::ofstream(demo / "config.dwv", std::ios::binary) << config;
  std::ofstream(demo / "AUTOEXEC.BAT", std::ios::binary) << "ECHO mine\r\n";
  std::ofstream(demo / "phonebook.txt", std::ios::binary) << "555-0100 loopback\n";
  std::filesystem::remove(demo / "NUMBERS.TXT");
  // To the host these are two different files, to DOS one. A rebuild that looked for the exact
  // name would add a second NUMBERS.TXT beside the user's.
  std::ofstream(demo / "numbers.txt", std::ios::binary) << "mine in lower case\r\n";

  const ProcessResult again = make_demo(build.path());
  ASSERT_EQ(again.status, 0) << again.out << again.err;
  EXPECT_EQ(read_file(demo / "config.dwv"), config);
  EXPECT_EQ(read_file(demo / "AUTOEXEC.BAT"), "ECHO mine\r\n");
  EXPECT_EQ(read_file(demo / "phonebook.txt"), "555-0100 loopback\n");
  EXPECT_FALSE(std::filesystem::exists(demo / "NUMBERS.TXT"))
      << "a name DOS takes for the same file";
  // Reads KTMODEM.EXE afresh at each call, so the same lambda shows the name after the rebuild and
  // again after the reset.
  const auto modem_name = [&] {
    const std::string file = read_file(demo / "KTMODEM.EXE");
    auto image = pc::decode_program_image(std::vector<std::uint8_t>(file.begin(), file.end()));
    modem::KtModemData data;
    std::memcpy(&data, image->data.data(), sizeof data);
    return std::string(data.settings.block.entry_name[1].view());
  };
  EXPECT_EQ(modem_name(), "MyHost");

  const ProcessResult reset = make_demo(build.path(), "--reset");
  ASSERT_EQ(reset.status, 0) << reset.out << reset.err;
  for (std::size_t i = 0; i < files.size(); ++i)
    EXPECT_EQ(read_file(demo / files[i]), originals[i]) << files[i];
  // Reset has to take away the lower-case file as well, or two names for one DOS file would
  // remain.
  EXPECT_FALSE(std::filesystem::exists(demo / "numbers.txt"));
  EXPECT_EQ(modem_name(), "Shell");
}

}  // namespace
}  // namespace e2e
