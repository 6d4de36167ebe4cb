// modemcfg and voicecfg from a Linux shell: the dwpc binary (called as
// `dwpc run NAME` or through its link NAME) on a folder that holds config.dwv
// and the resident program's executable.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "configure/block_config.h"
#include "configure/signature_search.h"
#include "host/suite.h"
#include "settings/block_bytes.h"
#include "settings/settings_area.h"
#include "setup/config_writer.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The build passes the binary's path in; its folder goes on PATH, so the plain names modemcfg and
// voicecfg are found there too.
const fs::path kDwpc = DWPC_PATH;

// The exit status is -1 when the pipe cannot be opened or the command did not exit by itself;
// output holds standard output and standard error together.
struct Shell {
  int status;
  std::string output;
};

// Runs command with sh in folder, with dwpc's folder first on PATH.
Shell run_in(const fs::path& folder, const std::string& command) {
  // The command runs only if cd succeeds, and the PATH assignment in front of it holds for that
  // one command.
  const std::string line = "cd '" + folder.string() + "' && PATH='" + kDwpc.parent_path().string() +
                           "':\"$PATH\" " + command + " 2>&1";
  Shell result{-1, {}};
  std::FILE* pipe = popen(line.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[256];
  // Reads until the command closes its end, since closing the pipe earlier could cut off its
  // output. Appending by count keeps NUL bytes.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    result.output.append(buffer, n);
  // pclose gives a wait status, not an exit code, so it is taken apart before the tests compare
  // it.
  int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// A fresh temporary folder for one run, removed with all it holds when the object goes, so that
// runs cannot see each other's files.
class UserFolder {
 public:
  UserFolder() {
    std::random_device rd;
    // create_directory returns false when the folder already exists; another random number is
    // drawn then, so a folder in use is not shared.
    do path_ = fs::temp_directory_path() / ("dwcli-" + std::to_string(rd()));
    while (!fs::create_directory(path_));
  }
  ~UserFolder() {
    // With an error code remove_all reports a failure instead of throwing, which would end the
    // test program from within a destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

  // The stream is a temporary, closed at the end of the statement, so the bytes are in the file
  // before a command runs.
  void put(const std::string& name, const Bytes& bytes) {
    std::ofstream(path_ / name, std::ios::binary) << std::string(bytes.begin(), bytes.end());
  }
  // A file that cannot be opened gives an empty vector, which the size and byte comparisons then
  // show.
  Bytes get(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    return Bytes(text.begin(), text.end());
  }

 private:
  fs::path path_;
};

Bytes suite_file(const std::string& name) {
  for (const host::SuiteProgram& p : host::suite_programs()) {
    if (p.file_name == name) return pc::encode_program_image(p.image);
  }
  // ASSERT macros cannot be used in a function that returns a value, so the failure is recorded
  // and an empty file goes back to the caller.
  ADD_FAILURE() << "the suite has no " << name;
  return {};
}

// Sets general, voice and modem answers, so both programs find keys of their own in the one file.
std::string config_text() {
  setup::SetupAnswers a;
  a.touch_tone = "N";
  a.pbx_prefix = "9";
  a.voice_presets[1] = {"555-0102", "Y", "Y"};
  a.modem_presets[2] = {"HOME", "555-0303", "N", "N", "1200", "O", "go", "MINI", "VT52"};
  std::string file = setup::write_general_block(a);
  setup::append_voice_block(file, a);
  setup::append_modem_block(file, a);
  return file;
}

struct Program {
  const char* name;
  const char* executable;  // the user's file
  const char* suite_name;
  std::string_view signature;
  const char* complete;
  const char* config_missing;
  // Computes the block expected from a configuration text, so the tests compare bytes without a
  // stored copy.
  Bytes (*block)(const std::string&);
};

// The messages end in a bare LF here, as the command writes to a Linux shell; the tests on files
// in memory expect CR LF.
const Program kPrograms[] = {
    {"modemcfg", "ktmodem.exe", "KTMODEM.EXE", settings::kModemSignature,
     "KTMODEM setup complete\n", "config.dwv not found\n",
     [](const std::string& c) {
       auto raw = settings::to_bytes(configure::modemcfg_block(c));
       return Bytes(raw.begin(), raw.end());
     }},
    {"voicecfg", "ktvoice.exe", "KTVOICE.EXE", settings::kVoiceSignature,
     "KTVOICE setup complete\n", "SETUP ABORTED: config.dwv not found\n",
     [](const std::string& c) {
       auto raw = settings::to_bytes(configure::voicecfg_block(c));
       return Bytes(raw.begin(), raw.end());
     }},
};

TEST(ConfiguratorCli, PatchesTheExecutableInTheCurrentFolderAndExitsZero) {
  const std::string config = config_text();
  for (const Program& p : kPrograms) {
    for (const std::string& command : {std::string("dwpc run ") + p.name, std::string(p.name)}) {
      SCOPED_TRACE(command);
      UserFolder folder;
      folder.put("config.dwv", Bytes(config.begin(), config.end()));
      const Bytes before = suite_file(p.suite_name);
      folder.put(p.executable, before);
      // The block is located in the untouched bytes, so the expected place does not depend on what
      // the run wrote.
      std::optional<std::uint32_t> block = configure::find_settings_block(before, p.signature);
      ASSERT_TRUE(block.has_value());

      Shell run = run_in(folder.path(), command);
      EXPECT_EQ(run.status, 0) << run.output;
      EXPECT_EQ(run.output, p.complete);
      Bytes after = folder.get(p.executable);
      ASSERT_EQ(after.size(), before.size());
      const std::size_t size = p.block(config).size();
      EXPECT_EQ(Bytes(after.begin() + *block, after.begin() + *block + size), p.block(config));
      // Together with the next check this shows that the bytes before and behind the block are as
      // they were.
      EXPECT_TRUE(std::equal(after.begin(), after.begin() + *block, before.begin()));
      EXPECT_TRUE(
          std::equal(after.begin() + *block + size, after.end(), before.begin() + *block + size));
      // The count would be 3 if a temporary or backup file were left behind.
      EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 2)
          << "no file but the two the user put there";
    }
  }
}

TEST(ConfiguratorCli, MissingConfigurationPrintsItsMessageAndFails) {
  for (const Program& p : kPrograms) {
    SCOPED_TRACE(p.name);
    UserFolder folder;
    const Bytes before = suite_file(p.suite_name);
    folder.put(p.executable, before);
    Shell run = run_in(folder.path(), p.name);
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(run.output, p.config_missing);
    EXPECT_EQ(folder.get(p.executable), before);
  }
}

// A login DWVSETUP takes can run past voicecfg's 79 characters a line: the
// rest of that line is no line of its own, so it sets no voice preset.
TEST(ConfiguratorCli, VoicecfgTakesNoPresetFromTheTailOfALongLoginLine) {
  setup::SetupAnswers a;
  // With the value in column 24, 23 + 3 + 53 = 79 characters stand before PHONE3, so it begins
  // exactly where the first 79 end. No voice block is written to this file, so a number in preset
  // 3 could come only from this tail.
  a.modem_presets[0].login = "S(\"" + std::string(53, 'x') + "PHONE3 :               777-7777\")";
  std::string config = setup::write_general_block(a);
  setup::append_modem_block(config, a);
  UserFolder folder;
  folder.put("config.dwv", Bytes(config.begin(), config.end()));
  const Bytes before = suite_file("KTVOICE.EXE");
  folder.put("ktvoice.exe", before);
  std::optional<std::uint32_t> block =
      configure::find_settings_block(before, settings::kVoiceSignature);
  ASSERT_TRUE(block.has_value());
  Shell run = run_in(folder.path(), "voicecfg");
  EXPECT_EQ(run.status, 0) << run.output;
  const Bytes after = folder.get("ktvoice.exe");
  ASSERT_EQ(after.size(), before.size());
  // The numbers start at byte 174 and the presets lie 40 bytes apart, which gives 294 for preset
  // 3; a zero in its first byte is an empty string.
  constexpr std::size_t kPreset3Number = 174 + 3 * 40;
  EXPECT_EQ(after[*block + kPreset3Number], 0) << "preset 3's number is empty";
}

}  // namespace
