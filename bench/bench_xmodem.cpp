// XMODEM at 9600 baud as a user meets it: dwpc on a pseudo-terminal of 80x25
// (no status line), KTMODEM dials preset 1 through the Hayes modem to lrzsz
// on a pipe: entry and moves a 100,000-byte file with "=x". The time runs
// from the function key that starts the transfer to the moment the receiving
// side has the whole file on disk (rx writes each block as it takes it, and
// KTMODEM does too).
//
// xmodem_9600_efficiency: sending with F2 to `rx -X -b`, file bytes per
// second over the line's 960 bytes a second (8N1).
// xmodem_receive_efficiency: the same receiving with F3 from `sx -X -b`.
// Neither can pass the framing limit: a block of 132 bytes and its ACK
// take 133 character times, so 128/133 = 0.962 of the line.
// xmodem_lrzsz_ratio, xmodem_receive_lrzsz_ratio: our rate over that of
// `sx -X -b` sending the same file to `rx -X -b` across a line of the same
// speed (a relay that takes one character time per byte in each direction).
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

constexpr std::size_t kDefaultFileBytes = 100000;
constexpr unsigned kBaud = 9600;
constexpr double kLineBytesPerSecond = kBaud / 10.0;

std::string file_bytes(std::size_t size) {
  std::string s;
  for (std::size_t i = 0; i < size; ++i)
    s.push_back(static_cast<char>((i * 61 + i / 251 + 3) & 0xFF));
  return s;
}

// Whether `file` holds `data` padded to whole 128-byte blocks.
bool received_whole(const std::filesystem::path& file, const std::string& data) {
  std::ifstream in(file, std::ios::binary);
  std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return got.size() == (data.size() + 127) / 128 * 128 && got.compare(0, data.size(), data) == 0;
}

// Seconds for sx to send the file to rx across a relay of the same speed, -1
// when the transfer failed.
double lrzsz_seconds(const std::filesystem::path& folder, const std::string& data) {
  std::ofstream(folder / "out.bin", std::ios::binary) << data;
  const auto char_time = std::chrono::nanoseconds(1000000000LL * 10 / kBaud);
  const double seconds =
      bench::relay_seconds({"sx", "-X", "-b", "out.bin"}, folder, {"rx", "-X", "-b", "ref.bin"},
                           folder, char_time, std::chrono::seconds(600));
  if (seconds < 0 || !received_whole(folder / "ref.bin", data)) {
    std::fprintf(stderr, "bench_xmodem: sx to rx failed\n");
    return -1;
  }
  return seconds;
}

// Which way the file goes, and what that takes on the desk.
struct Direction {
  const char* what;
  const char* phone_book_target;  // run in the drive's folder
  const char* key;                // F2 or F3
  const char* file_name;          // typed before "=x"
  std::filesystem::path (*received)(const std::filesystem::path& drive);
};

const Direction kSend{"send", "pipe:rx -X -b got.bin", "\x1bOQ", "send.bin",
                      [](const std::filesystem::path& d) { return d / "got.bin"; }};
const Direction kReceive{"receive", "pipe:sx -X -b out.bin", "\x1bOR", "got.bin",
                         [](const std::filesystem::path& d) { return d / "GOT.BIN"; }};

// Preset 1 of KTMODEM.EXE calls the peer at 9600 baud, 8N1, in the small
// window; both the file to send and the one sx sends are on the drive.
bool prepare_drive(const std::filesystem::path& drive, const std::string& data,
                   const Direction& d) {
  std::filesystem::remove_all(drive);
  std::filesystem::create_directories(drive);
  const bool written =
      bench::write_suite_with_ktmodem(drive, "bench_xmodem", [](modem::KtModemData& k) {
        k.settings.block.dial.entry_number[1].assign("77");
        k.settings.block.entry_baud[1] = 0xE0;
        k.settings.block.entry_parity[1] = 0x03;
        k.settings.block.entry_screen[1] = 0;
      });
  if (!written) return false;
  std::ofstream(drive / "AUTOEXEC.BAT") << "@ECHO OFF\r\nKTMODEM\r\n";
  std::ofstream(drive / "phonebook.txt") << "77 " << d.phone_book_target << "\n";
  std::ofstream(drive / "SEND.BIN", std::ios::binary) << data;
  std::ofstream(drive / "out.bin", std::ios::binary) << data;
  return true;
}

// Seconds from the key that starts the transfer to the whole file on the
// receiving side, -1 when the transfer did not complete or the file is not
// whole.
double ktmodem_seconds(const std::filesystem::path& drive, const std::string& data,
                       const Direction& d) {
  bench::DwpcChild dwpc;
  if (!dwpc.start(drive)) return -1;
  double seconds = -1;
  auto wait_for = [&](const std::string& text, int limit_seconds) {
    return dwpc.wait_for(text, limit_seconds) != std::string::npos;
  };
  const std::filesystem::path received = d.received(drive);
  if (wait_for("C>", 10)) {
    dwpc.send("\x1bm");  // ALT-M
    if (wait_for("PHONE", 5)) {
      dwpc.send("\x1bOR");  // F3: dial preset 1
      if (wait_for("ON-LINE", 60)) {
        // The far end's program is let settle first, as a user starts the
        // transfer once the host is ready: rx takes the XON that KTMODEM sends
        // on line for a bad block header and throws away what comes in the
        // next second, so a block sent at once would cost rx's whole retry.
        dwpc.drain(2.0);
        // The desk redraws only the cells that change, so the prompts are not
        // looked for in its output: each key gets time to take effect.
        dwpc.send(d.key);
        dwpc.drain(0.5);
        dwpc.send(std::string(d.file_name) + "=x\r");
        dwpc.drain(0.5);
        const auto start = Clock::now();
        dwpc.send(d.key);
        const std::uintmax_t whole = (data.size() + 127) / 128 * 128;
        while (Clock::now() - start < std::chrono::seconds(600)) {
          std::error_code ec;
          if (std::filesystem::file_size(received, ec) >= whole && !ec) {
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
    std::fprintf(stderr, "bench_xmodem: the %s did not complete; the desk showed last:\n%s\n",
                 d.what, seen.substr(seen.size() > 3000 ? seen.size() - 3000 : 0).c_str());
  }
  dwpc.stop();
  if (seconds > 0 && !received_whole(received, data)) {
    std::fprintf(stderr, "bench_xmodem: the %s did not bring the file whole\n", d.what);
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
  const std::size_t size = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : kDefaultFileBytes;
  const std::string data = file_bytes(size);
  double send = -1, receive = -1, reference = -1;
  if (prepare_drive(drive, data, kSend)) send = ktmodem_seconds(drive, data, kSend);
  if (prepare_drive(drive, data, kReceive)) receive = ktmodem_seconds(drive, data, kReceive);
  if (send > 0 || receive > 0) reference = lrzsz_seconds(drive, data);
  std::filesystem::remove_all(drive);
  const auto efficiency = [&](double seconds) {
    return seconds > 0 ? static_cast<double>(size) / seconds / kLineBytesPerSecond : -1;
  };
  const auto ratio = [&](double seconds) {
    return seconds > 0 && reference > 0 ? reference / seconds : -1;
  };
  std::fprintf(stderr, "bench_xmodem: %zu bytes: send %.2f s, receive %.2f s, sx to rx %.2f s\n",
               size, send, receive, reference);
  bench::report("xmodem_9600_efficiency", efficiency(send), "ratio");
  bench::report("xmodem_lrzsz_ratio", ratio(send), "ratio");
  bench::report("xmodem_receive_efficiency", efficiency(receive), "ratio");
  bench::report("xmodem_receive_lrzsz_ratio", ratio(receive), "ratio");
  return send > 0 && receive > 0 && reference > 0 ? 0 : 1;
}
