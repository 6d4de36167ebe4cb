// ZMODEM into the desk at 9600 baud as a user meets it: dwpc on a
// pseudo-terminal, KTMODEM dials preset 1 through the Hayes modem to `sz -b`
// on a pipe: entry; the desk sees sz's start, asks, and `y` receives the file
// with rz into the drive folder. The time runs from the `y` to the result.
//
// zmodem_receive_lrzsz_ratio: our rate over that of `sz -b` sending the same
// file to `rz -b` across a line of the same speed (a relay that takes one
// character time per byte in each direction, as the modem's line does).
// At least 0.98, or this benchmark fails.
//
// transfer_cpu_percent: dwpc's processor time (user and system, its own
// process, not rz's) over the same seconds. At most 10.
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "bench/bench_child.h"
#include "bench/bench_drive.h"
#include "bench/bench_line_relay.h"
#include "bench/bench_timing.h"
#include "ktmodem/ktmodem_data.h"

namespace {

using bench::Clock;
namespace fs = std::filesystem;

constexpr std::size_t kDefaultFileBytes = 1024 * 1024;
constexpr auto kCharTime = std::chrono::nanoseconds(1000000000LL * 10 / 9600);
constexpr double kTargetRatio = 0.98;
// dwpc's share of a processor while the line moves 960 bytes a second.
constexpr double kCpuPercentTarget = 10;
// The longest either transfer may take: the megabyte's 1092 s on the line and
// a margin.
constexpr auto kLimit = std::chrono::seconds(1500);

std::string file_bytes(std::size_t size) {
  std::string s;
  for (std::size_t i = 0; i < size; ++i)
    s.push_back(static_cast<char>((i * 61 + i / 251 + 3) & 0xFF));
  return s;
}

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Preset 1 of KTMODEM.EXE calls sz at 9600 baud, 8N1, in the small window.
bool prepare_drive(const fs::path& drive, const std::string& data) {
  const bool written =
      bench::write_suite_with_ktmodem(drive, "bench_transfers", [](modem::KtModemData& d) {
        d.settings.block.dial.entry_number[1].assign("77");
        d.settings.block.entry_baud[1] = 0xE0;
        d.settings.block.entry_parity[1] = 0x03;
        d.settings.block.entry_screen[1] = 0;
      });
  if (!written) return false;
  fs::create_directories(drive / "far");
  std::ofstream(drive / "AUTOEXEC.BAT") << "@ECHO OFF\r\nKTMODEM\r\n";
  std::ofstream(drive / "phonebook.txt") << "77 pipe:cd far && exec sz -b data.bin\n";
  std::ofstream(drive / "far" / "data.bin", std::ios::binary) << data;
  return true;
}

struct DeskReceive {
  double seconds = -1;      // from the `y` to the result; -1 when not whole
  double cpu_percent = -1;  // dwpc's processor time over those seconds
};

DeskReceive desk_receive(const fs::path& drive, const std::string& data) {
  bench::DwpcChild dwpc;
  if (!dwpc.start(drive)) return {};
  double seconds = -1, cpu_percent = -1;
  auto wait_for = [&](const std::string& text, double limit_seconds) {
    return dwpc.wait_for(text, limit_seconds) != std::string::npos;
  };
  if (wait_for("C>", 10)) {
    dwpc.send("\x1bm");  // ALT-M
    if (wait_for("PHONE", 5)) {
      dwpc.send("\x1bOR");  // F3: dial preset 1
      if (wait_for("Receive it into the drive folder? (y/n)", 60)) {
        const auto start = Clock::now();
        const double cpu_start = bench::process_cpu_seconds(dwpc.pid());
        dwpc.send("y");
        if (wait_for("complete: 1 file", static_cast<double>(kLimit.count()))) {
          seconds = std::chrono::duration<double>(Clock::now() - start).count();
          cpu_percent = 100 * (bench::process_cpu_seconds(dwpc.pid()) - cpu_start) / seconds;
        }
        dwpc.send("\r");
        dwpc.send("\x1b[20~");  // F9: hang up
        dwpc.drain(1.0);
      }
    }
  }
  if (seconds < 0) {
    const std::string& seen = dwpc.seen();
    std::fprintf(stderr,
                 "bench_transfers: the receive did not complete; the desk showed last:\n%s\n",
                 seen.substr(seen.size() > 3000 ? seen.size() - 3000 : 0).c_str());
  }
  dwpc.stop();
  if (seconds > 0 && read_file(drive / "data.bin") != data) {
    std::fprintf(stderr, "bench_transfers: the desk did not receive the file whole\n");
    return {};
  }
  return {seconds, cpu_percent};
}

double lrzsz_seconds(const fs::path& folder, const std::string& data) {
  fs::create_directories(folder / "ref");
  const double seconds =
      bench::relay_seconds({"sz", "-b", "data.bin"}, folder / "far", {"rz", "-b", "-y"},
                           folder / "ref", kCharTime, kLimit);
  if (seconds < 0 || read_file(folder / "ref" / "data.bin") != data) {
    std::fprintf(stderr, "bench_transfers: sz to rz failed\n");
    return -1;
  }
  return seconds;
}

}  // namespace

// The file's size in bytes may be given as the argument.
int main(int argc, char** argv) {
  if (!std::setlocale(LC_ALL, "C.UTF-8")) std::setlocale(LC_ALL, "");
  const fs::path drive =
      fs::temp_directory_path() / ("bench-transfers-" + std::to_string(getpid()));
  fs::create_directories(drive);
  const std::size_t size = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : kDefaultFileBytes;
  const std::string data = file_bytes(size);
  DeskReceive ours;
  double reference = -1;
  if (prepare_drive(drive, data)) ours = desk_receive(drive, data);
  if (ours.seconds > 0) reference = lrzsz_seconds(drive, data);
  fs::remove_all(drive);
  const double ratio = ours.seconds > 0 && reference > 0 ? reference / ours.seconds : -1;
  bench::report("zmodem_receive_lrzsz_ratio", ratio, "ratio");
  bench::report("transfer_cpu_percent", ours.cpu_percent, "%");
  bool ok = ratio >= kTargetRatio;
  if (ratio > 0 && ratio < kTargetRatio)
    std::fprintf(stderr,
                 "bench_transfers: zmodem_receive_lrzsz_ratio %.3f is below its target %.2f\n",
                 ratio, kTargetRatio);
  if (ours.cpu_percent < 0 || ours.cpu_percent > kCpuPercentTarget) {
    std::fprintf(stderr, "bench_transfers: transfer_cpu_percent %.1f is above its target %.0f\n",
                 ours.cpu_percent, kCpuPercentTarget);
    ok = false;
  }
  return ok ? 0 : 1;
}
