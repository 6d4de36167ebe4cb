// modemcfg as a whole process on the 49-line config.dwv DWVSETUP writes, and
// the signature search over a large buffer.
//
// modemcfg runs as `dwpc run modemcfg` in a child process when the build has
// host/dwpc; otherwise in this process on a desk (boot, prompt, modemcfg), and
// the figure's comment says so.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "configure/signature_search.h"
#include "host/suite.h"
#include "settings/settings_area.h"
#include "setup/config_writer.h"
#include "tests/support/desk.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Being odd, this count gives median() a true middle sample: with 15 times it takes index 7, with
// seven below and seven above.
constexpr int kRuns = 15;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes its own copy, so sorting leaves the caller's samples in run order. The vector must not be
// empty, or the index reads past its end.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Builds the text with setup's own block writers, general block first and the two preset blocks
// appended to it, so a change in those writers reaches this benchmark too. One voice and one modem
// preset are filled in; the rest keep their defaults.
std::string config_text() {
  setup::SetupAnswers a;
  a.pbx_prefix = "9";
  a.access_code = "10288";
  a.voice_presets[0] = {"555-0101", "Y", "N"};
  a.modem_presets[0] = {"BBS", "555-0199", "N", "Y", "2400", "E", "login", "FULL", "VT100"};
  std::string file = setup::write_general_block(a);
  setup::append_voice_block(file, a);
  setup::append_modem_block(file, a);
  return file;
}

// The stream is a temporary, closed at the end of the statement, so the bytes are in the file
// before a child process is started to read it.
void write(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

fs::path temp_folder() {
  std::random_device rd;
  for (;;) {
    // create_directory returns false when the name is already there, so the loop draws another
    // number until the folder is a new one.
    fs::path p = fs::temp_directory_path() / ("dwbench-" + std::to_string(rd()));
    if (fs::create_directory(p)) return p;
  }
}

// host/dwpc of the build this benchmark belongs to (bench/ is its sibling).
fs::path dwpc_path() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  // An empty path tells main there is no dwpc to run, and it measures on a desk instead.
  if (ec) return {};
  return self.parent_path().parent_path() / "host" / "dwpc";
}

// One `dwpc run modemcfg` in folder; its exit status, or -1.
int run_dwpc(const fs::path& dwpc, const fs::path& folder) {
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    // The folder changes in the child only; the parent's current directory stays as it was. _exit
    // leaves without flushing the stdio buffers copied from the parent, which would print its
    // pending output twice.
    if (chdir(folder.c_str()) != 0) _exit(127);
    std::FILE* quiet = std::freopen("/dev/null", "w", stdout);
    (void)quiet;
    execl(dwpc.c_str(), "dwpc", "run", "modemcfg", static_cast<char*>(nullptr));
    // Reached only when execl fails; the parent then sees status 127 and reports the run as
    // failed.
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // A child ended by a signal has no exit status and counts as -1, which the caller treats as a
  // failure like any other nonzero value.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool bench_modemcfg_process(const fs::path& dwpc, const std::string& config) {
  fs::path folder = temp_folder();
  std::string error;
  if (!host::write_suite_images(folder, &error)) {
    std::printf("modemcfg_ms: failed (%s)\n", error.c_str());
    return false;
  }
  fs::rename(folder / "KTMODEM.EXE", folder / "ktmodem.exe");
  write(folder / "config.dwv", config);
  std::vector<double> times;
  // The folder is filled once, outside the timing, and every run works in it, so later runs meet
  // whatever the earlier ones left there. Each sample covers fork, exec, the program itself and
  // the wait for its end.
  for (int i = 0; i < kRuns; ++i) {
    Clock::time_point start = Clock::now();
    int status = run_dwpc(dwpc, folder);
    times.push_back(ms_since(start));
    if (status != 0) {
      std::printf("modemcfg_ms: failed (dwpc run modemcfg exited with %d)\n", status);
      fs::remove_all(folder);
      return false;
    }
  }
  fs::remove_all(folder);
  std::printf(
      "modemcfg_ms: %.2f ms  # median of %d `dwpc run modemcfg` child processes; target < 20\n",
      median(times), kRuns);
  return true;
}

bool bench_modemcfg_desk(const std::string& config) {
  std::vector<double> times;
  for (int i = 0; i < kRuns; ++i) {
    Clock::time_point start = Clock::now();
    // A new desk for each run puts the boot inside the sample. The time is taken before the desk
    // is destroyed, so its teardown is not counted.
    desk::Desk desk;
    desk.write_file("config.dwv", config);
    desk.type("modemcfg\r");
    times.push_back(ms_since(start));
    if (desk.dos().last_exit_code() != 0) {
      std::printf("modemcfg_ms: failed (modemcfg exited with %d)\n", desk.dos().last_exit_code());
      return false;
    }
  }
  std::printf(
      "modemcfg_ms: %.2f ms  # no host/dwpc in this build: median of %d in-process desk runs "
      "(boot, prompt, modemcfg); target < 20\n",
      median(times), kRuns);
  return true;
}

bool bench_signature_search() {
  constexpr std::size_t kSize = 5 * 1024 * 1024;
  std::vector<std::uint8_t> bytes(kSize);
  // The fixed seed gives the same filler in every run, so figures can be compared. Two of the 16
  // filler characters are 'P', so about one byte in eight looks like the start of the signature.
  std::mt19937 random(7);
  // Printable filler with many 'P's, the signature's first character.
  for (auto& b : bytes) b = static_cast<std::uint8_t>("PoP-Up Modem xyz"[random() % 16]);
  std::copy(settings::kModemSignature.begin(), settings::kModemSignature.end(), bytes.end() - 100);
  std::vector<double> times;
  for (int i = 0; i < 7; ++i) {
    Clock::time_point start = Clock::now();
    auto found = configure::find_settings_block(bytes, settings::kModemSignature);
    times.push_back(ms_since(start));
    // The signature starts at 5242880 - 100 = 5242780, and the expected result is
    // kBlockAfterSignatureEnd past the byte at 5242795. Checking it in each round keeps a wrong
    // search from being reported as a fast one.
    if (found != kSize - 100 + 16 + configure::kBlockAfterSignatureEnd - 1) {
      std::printf("signature_search_mb_s: failed (signature not found where it stands)\n");
      return false;
    }
  }
  // 5.0 is kSize in units of 1024 * 1024 bytes, and the median goes from milliseconds to seconds:
  // 2 ms would print 2500 MB/s.
  std::printf("signature_search_mb_s: %.1f MB/s  # 5 MB, signature at the end, median of 7\n",
              5.0 / (median(times) / 1000.0));
  return true;
}

}  // namespace

int main() {
  const std::string config = config_text();
  const fs::path dwpc = dwpc_path();
  const bool modemcfg = !dwpc.empty() && fs::exists(dwpc) ? bench_modemcfg_process(dwpc, config)
                                                          : bench_modemcfg_desk(config);
  // Run before the results are combined, so this figure is printed even when modemcfg failed.
  const bool search = bench_signature_search();
  return modemcfg && search ? 0 : 1;
}
