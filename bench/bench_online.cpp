// On-line mode's loop as dwpc runs it: KTMODEM has called a loopback line
// through the Hayes modem and nothing is sent or received. The figure is the
// processor time of the dwpc process over a few seconds of that, on a
// pseudo-terminal of 80x25.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/bench_child.h"
#include "bench/bench_timing.h"
#include "host/suite.h"
#include "ktmodem/ktmodem_data.h"
#include "pc/program_image.h"

namespace {

using bench::Clock;
using bench::dwpc_path;
using bench::process_cpu_seconds;
using bench::read_until;

void drain(int fd, Clock::duration time) {
  std::string ignored;
  read_until(fd, ignored, std::string(1, '\0') + "never", Clock::now() + time);
}

void send(int fd, const char* keys) {
  [[maybe_unused]] ssize_t n = write(fd, keys, std::strlen(keys));
}

// Preset 1 of KTMODEM.EXE calls the loopback line, in the small window.
bool prepare_drive(const std::filesystem::path& drive) {
  std::string error;
  if (!host::write_suite_images(drive, &error)) {
    std::fprintf(stderr, "bench_online: %s\n", error.c_str());
    return false;
  }
  const std::filesystem::path exe = drive / "KTMODEM.EXE";
  std::ifstream in(exe, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  auto image = pc::decode_program_image(bytes);
  if (!image || image->data.size() != sizeof(modem::KtModemData)) return false;
  modem::KtModemData data;
  std::memcpy(&data, image->data.data(), sizeof data);
  data.settings.block.dial.entry_number[1].assign("555-0199");
  data.settings.block.entry_baud[1] = 0x80;
  data.settings.block.entry_screen[1] = 0;
  std::memcpy(image->data.data(), &data, sizeof data);
  const std::vector<std::uint8_t> patched = pc::encode_program_image(*image);
  std::ofstream(exe, std::ios::binary)
      .write(reinterpret_cast<const char*>(patched.data()),
             static_cast<std::streamsize>(patched.size()));
  std::ofstream(drive / "AUTOEXEC.BAT") << "@ECHO OFF\r\nKTMODEM\r\n";
  std::ofstream(drive / "phonebook.txt") << "555-0199 loopback\n";
  return true;
}

double online_idle_cpu_percent(const std::filesystem::path& drive, double idle_seconds) {
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return -1;
  if (pid == 0) {
    setenv("LANG", "C.UTF-8", 1);
    unsetenv("LC_ALL");
    setenv("TERM", "xterm-256color", 1);
    std::string binary = dwpc_path().string(), drive_text = drive.string();
    execl(binary.c_str(), "dwpc", "--drive", drive_text.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  double percent = -1;
  std::string seen;
  if (read_until(master, seen, "C>", Clock::now() + std::chrono::seconds(10))) {
    send(master, "\x1bm");  // ALT-M
    if (read_until(master, seen, "PHONE", Clock::now() + std::chrono::seconds(5))) {
      send(master, "\x1bOR");  // F3: dial preset 1
      // The modem set-up, the hang-up before dialing and the dialing itself.
      if (read_until(master, seen, "ON-LINE", Clock::now() + std::chrono::seconds(30))) {
        drain(master, std::chrono::milliseconds(500));
        const double cpu_before = process_cpu_seconds(pid);
        const auto start = Clock::now();
        drain(master, std::chrono::duration_cast<Clock::duration>(
                          std::chrono::duration<double>(idle_seconds)));
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        percent = 100.0 * (process_cpu_seconds(pid) - cpu_before) / wall;
        send(master, "\x1b[20~");  // F9: hang up
        drain(master, std::chrono::milliseconds(300));
        send(master, "exit\r");
        drain(master, std::chrono::seconds(1));
      }
    }
  }
  if (percent < 0)
    std::fprintf(stderr, "bench_online: the call did not come up; the desk showed:\n%s\n",
                 seen.c_str());
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  close(master);
  return percent;
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::setlocale(LC_ALL, "C.UTF-8")) std::setlocale(LC_ALL, "");
  const double idle_seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
  const std::filesystem::path drive =
      std::filesystem::temp_directory_path() / ("bench-online-" + std::to_string(getpid()));
  std::filesystem::create_directories(drive);
  double percent = -1;
  if (prepare_drive(drive)) percent = online_idle_cpu_percent(drive, idle_seconds);
  std::filesystem::remove_all(drive);
  bench::report("online_idle_cpu_percent", percent, "%");
  return percent < 0 ? 1 : 0;
}
