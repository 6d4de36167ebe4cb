// dwpc as a user meets it: the time from start to the prompt, the processor
// time an idle desk takes (from /proc/PID/schedstat), and the time to redraw a fully changed
// screen. The first two run the built dwpc on a pseudo-terminal of 80x25; the last drives the
// differ and the writer in this process, onto a pseudo-terminal.
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_child.h"
#include "bench/bench_timing.h"
#include "host/suite.h"
#include "host/user_terminal/screen_differ.h"
#include "host/user_terminal/terminal_writer.h"

namespace {

using bench::Clock;

// -1 marks a figure that was not measured; main turns it into a failing exit status.
struct DeskFigures {
  double startup_ms = -1;
  double idle_cpu_percent = -1;
};

// The clock starts before the fork, so startup_ms includes creating the process and loading dwpc.
// On the early return both figures stay -1, and the destructor of the child ends it.
DeskFigures measure_desk(const std::filesystem::path& drive, double idle_seconds) {
  DeskFigures f;
  bench::DwpcChild dwpc;
  const auto start = Clock::now();
  if (!dwpc.start(drive) || dwpc.wait_for("C>", 10) == std::string::npos) return f;
  f.startup_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  // Lets the output that follows the prompt settle, so the work of starting up falls before the
  // first processor sample.
  dwpc.drain(0.2);
  const bench::SchedStat before = bench::sched_stat(dwpc.pid());
  const auto idle_start = Clock::now();
  // Draining instead of sleeping keeps the pseudo-terminal empty, so dwpc cannot block on a full
  // one and look idle. The wall time is measured because the wait may overrun: 0.05 s of processor
  // time over 10 s gives 0.5 %.
  dwpc.drain(idle_seconds);
  const double wall = std::chrono::duration<double>(Clock::now() - idle_start).count();
  const bench::SchedStat after = bench::sched_stat(dwpc.pid());
  if (before.valid() && after.valid())
    f.idle_cpu_percent = 100.0 * (after.cpu_seconds - before.cpu_seconds) / wall;
  // Asks dwpc to leave by itself first; the destructor then sends SIGTERM and reaps the process.
  dwpc.send("exit\r");
  dwpc.drain(2.0);
  return f;
}

// Two frames that differ in every cell, glyph and colour.
std::vector<std::uint8_t> frame(int which) {
  std::vector<std::uint8_t> memory(16 * 1024, 0);
  for (int i = 0; i < 80 * 25; ++i) {
    // Characters run from 0x20 to 0xFE. The second frame is shifted by 7, less than the cycle of
    // 223, so no cell keeps its character: cell 0 goes from 0x20 to 0x27.
    memory[2 * i] = static_cast<std::uint8_t>(0x20 + (i + which * 7) % 0xDF);
    memory[2 * i + 1] = static_cast<std::uint8_t>(which == 0 ? 0x1E : 0x4F);
  }
  return memory;
}

double full_redraw_ms() {
  int master = -1, slave = -1;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return -1;
  std::atomic<bool> done{false};
  // Plays the terminal's part: without a reader the pseudo-terminal fills up and the writer
  // blocks. The 50 ms poll limit lets the thread notice `done` when no output comes.
  std::thread reader([&] {
    char buffer[65536];
    while (!done) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 50) > 0 && read(master, buffer, sizeof buffer) <= 0) break;
    }
  });
  std::string error;
  auto writer = host::TerminalWriter::open(slave, slave, "xterm-256color", &error);
  double best = -1;
  if (writer) {
    std::vector<std::uint8_t> frames[2] = {frame(0), frame(1)};
    host::ScreenDiffer differ;
    int which = 0;
    auto redraw = [&] {
      host::VideoSnapshot v;
      v.memory = frames[which];
      writer->apply(differ.update(v));
      which ^= 1;
    };
    // This untimed call draws frame 0 on the fresh differ. From then on `which` alternates, so
    // each timed call replaces the other frame and changes every cell.
    redraw();
    best = bench::ns_per_call(50, redraw) / 1e6;
    writer->restore();
  } else {
    std::fprintf(stderr, "bench_dwpc: %s\n", error.c_str());
  }
  // Set once the writer has finished, so its output is read to the last. The join comes before the
  // closes because the thread still uses `master`.
  done = true;
  reader.join();
  close(slave);
  close(master);
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::setlocale(LC_ALL, "C.UTF-8")) std::setlocale(LC_ALL, "");
  double idle_seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  std::filesystem::path drive =
      std::filesystem::temp_directory_path() / ("bench-dwpc-" + std::to_string(getpid()));
  std::filesystem::create_directories(drive);
  std::string error;
  if (!host::write_suite_images(drive, &error))
    std::fprintf(stderr, "bench_dwpc: %s\n", error.c_str());
  // With echo on, DOS shows batch lines behind a prompt, and measure_desk would take that "C>" for
  // the finished start.
  std::ofstream(drive / "AUTOEXEC.BAT") << "@ECHO OFF\r\nECHO Benchmark desk\r\n";

  DeskFigures desk = measure_desk(drive, idle_seconds);
  // The child has been stopped and reaped when measure_desk returns, so nothing still uses the
  // drive.
  std::filesystem::remove_all(drive);
  bench::report("startup_ms", desk.startup_ms, "ms");
  bench::report("idle_cpu_percent", desk.idle_cpu_percent, "%");
  bench::report("full_redraw_ms", full_redraw_ms(), "ms");
  return desk.startup_ms < 0 || desk.idle_cpu_percent < 0 ? 1 : 0;
}
