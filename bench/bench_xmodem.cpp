// XMODEM at 9600 baud as a user meets it: dwpc on a pseudo-terminal, KTMODEM
// dials preset 1 through the Hayes modem to `rx -X -b` on a pipe: entry and
// sends a 100,000-byte file with F2 and "=x". The time runs from the F2 that
// starts the transfer to "Transfer complete." on the desk.
//
// xmodem_9600_efficiency: file bytes per second over the line's 960 bytes a
// second (8N1). The framing limit, with the ACK, is 128/134 = 0.955.
// xmodem_lrzsz_ratio: our rate over that of `sx -X -b` sending the same file to
// `rx -X -b` across a line of the same speed: a relay that takes one
// character time per byte in each direction, as the modem's line does.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/bench_child.h"
#include "bench/bench_drive.h"
#include "bench/bench_line_relay.h"
#include "bench/bench_timing.h"
#include "ktmodem/ktmodem_data.h"

namespace {

using bench::Clock;

constexpr std::size_t kDefaultFileBytes = 100000;
constexpr double kLineBytesPerSecond = 9600.0 / 10.0;
constexpr auto kCharTime = std::chrono::nanoseconds(1000000000LL * 10 / 9600);

std::string file_bytes(std::size_t size) {
  std::string s;
  for (std::size_t i = 0; i < size; ++i) s.push_back(static_cast<char>((i * 61 + i / 251 + 3) & 0xFF));
  return s;
}


// Preset 1 of KTMODEM.EXE calls rx at 9600 baud, 8N1, in the small window.
bool prepare_drive(const std::filesystem::path& drive, const std::string& data) {
  const bool written = bench::write_suite_with_ktmodem(drive, "bench_xmodem", [](modem::KtModemData& d) {
    d.settings.block.dial.entry_number[1].assign("77");
    d.settings.block.entry_baud[1] = 0xE0;
    d.settings.block.entry_parity[1] = 0x03;
    d.settings.block.entry_screen[1] = 0;
  });
  if (!written) return false;
  std::ofstream(drive / "AUTOEXEC.BAT") << "@ECHO OFF\r\nKTMODEM\r\n";
  std::ofstream(drive / "phonebook.txt") << "77 pipe:rx -X -b got.bin\n";
  std::ofstream(drive / "SEND.BIN", std::ios::binary) << data;
  return true;
}

bool received_whole(const std::filesystem::path& file, const std::string& data) {
  std::ifstream in(file, std::ios::binary);
  std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return got.size() == (data.size() + 127) / 128 * 128 && got.compare(0, data.size(), data) == 0;
}

// Seconds from the F2 that starts the send to "Transfer complete.", -1 when
// the transfer did not complete or rx did not get the file whole.
double ktmodem_send_seconds(const std::filesystem::path& drive, const std::string& data) {
  bench::DwpcChild dwpc;
  if (!dwpc.start(drive)) return -1;
  double seconds = -1;
  auto wait_for = [&](const std::string& text, int limit_seconds) {
    return dwpc.wait_for(text, limit_seconds) != std::string::npos;
  };
  if (wait_for("C>", 10)) {
    dwpc.send("\x1bm");  // ALT-M
    if (wait_for("PHONE", 5)) {
      dwpc.send("\x1bOR");  // F3: dial preset 1
      if (wait_for("ON-LINE", 60)) {
        // The desk redraws only the cells that change, so the prompts are not
        // looked for in its output: each key gets time to take effect.
        dwpc.send("\x1bOQ");  // F2
        dwpc.drain(0.5);
        dwpc.send("send.bin=x\r");
        dwpc.drain(0.5);
        const auto start = Clock::now();
        dwpc.send("\x1bOQ");
        // rx writes each block as it takes it: the last one is on disk when
        // it acknowledges it, a few milliseconds before the EOT exchange.
        const std::uintmax_t whole = (data.size() + 127) / 128 * 128;
        while (Clock::now() - start < std::chrono::seconds(600)) {
          std::error_code ec;
          if (std::filesystem::file_size(drive / "got.bin", ec) >= whole && !ec) {
            seconds = std::chrono::duration<double>(Clock::now() - start).count();
            break;
          }
          dwpc.drain(0.005);
        }
        if (seconds > 0 && !wait_for("omplete.", 10)) seconds = -1;
        dwpc.send("\r");
        dwpc.send("\x1b[20~");  // F9: hang up
        dwpc.drain(1.0);
      }
    }
  }
  if (seconds < 0) {
    const std::string& seen = dwpc.seen();
    std::fprintf(stderr, "bench_xmodem: the transfer did not complete; the desk showed last:\n%s\n",
                 seen.substr(seen.size() > 3000 ? seen.size() - 3000 : 0).c_str());
  }
  dwpc.stop();
  if (seconds > 0 && !received_whole(drive / "got.bin", data)) {
    std::fprintf(stderr, "bench_xmodem: rx did not receive the file whole\n");
    return -1;
  }
  return seconds;
}

// Seconds for sx to send the file to rx across a 9600-baud relay, -1 when
// the transfer failed.
double lrzsz_send_seconds(const std::filesystem::path& folder, const std::string& data) {
  std::ofstream(folder / "out.bin", std::ios::binary) << data;
  const double seconds = bench::relay_seconds({"sx", "-X", "-b", "out.bin"}, folder, {"rx", "-X", "-b", "ref.bin"},
                                              folder, kCharTime, std::chrono::seconds(600));
  if (seconds < 0 || !received_whole(folder / "ref.bin", data)) {
    std::fprintf(stderr, "bench_xmodem: sx to rx failed\n");
    return -1;
  }
  return seconds;
}

}  // namespace

// The file's size in bytes may be given as the argument.
int main(int argc, char** argv) {
  if (!std::setlocale(LC_ALL, "C.UTF-8")) std::setlocale(LC_ALL, "");
  const std::filesystem::path drive =
      std::filesystem::temp_directory_path() / ("bench-xmodem-" + std::to_string(getpid()));
  std::filesystem::create_directories(drive);
  const std::size_t size = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : kDefaultFileBytes;
  const std::string data = file_bytes(size);
  double ours = -1, reference = -1;
  if (prepare_drive(drive, data)) ours = ktmodem_send_seconds(drive, data);
  if (ours > 0) reference = lrzsz_send_seconds(drive, data);
  std::filesystem::remove_all(drive);
  const double efficiency = ours > 0 ? static_cast<double>(size) / ours / kLineBytesPerSecond : -1;
  const double ratio = ours > 0 && reference > 0 ? reference / ours : -1;
  bench::report("xmodem_9600_efficiency", efficiency, "ratio");
  bench::report("xmodem_lrzsz_ratio", ratio, "ratio");
  return efficiency > 0 && ratio > 0 ? 0 : 1;
}
