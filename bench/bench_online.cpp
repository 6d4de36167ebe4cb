// On-line mode as a user meets it: the built dwpc on a pseudo-terminal of
// 80x25, KTMODEM resident, preset 1 dialed through the Hayes modem to a program
// of the phone book (`exec:`), as the demo desk does.
//
//   online_flood_line_ratio   a far end writing as fast as it can: received bytes
//                             per second over the line's rate (bytes between two
//                             markers on dwpc's screen over the time between them),
//                             the lower of 2400 and 9600 baud
//   online_flood_us_per_byte  dwpc's processor time per received byte at 9600
//   online_echo_excess_ms     a key written to dwpc's terminal until the far end's
//                             echo shows in dwpc's output, median of 24 keys, less
//                             the line's two character times; the largest over the
//                             window and the full screen at 1200 and 9600 baud
//   online_idle_cpu_percent   on line with nothing arriving
//   idle_wakeups_per_s        the largest of: at the prompt with both pop-ups
//                             installed, on line with nothing arriving, with
//                             KTMODEM's dial screen open while the modem rings,
//                             and with KTVOICE's talking screen open
//
// Processor time and wake-ups come from /proc/PID/schedstat (nanoseconds, and
// the times dwpc was put on a processor). Any run that does not come up, loses
// a marker or misses an echo fails the benchmark.
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_child.h"
#include "bench/bench_drive.h"
#include "bench/bench_timing.h"
#include "ktmodem/ktmodem_data.h"
#include "ktvoice/ktvoice_data.h"

namespace {

using bench::Clock;
using bench::DwpcChild;

constexpr const char* kAltM = "\x1bm";
constexpr const char* kF3 = "\x1bOR";
constexpr const char* kF9 = "\x1b[20~";
constexpr const char* kNumber = "555-0199";

// Speed codes of the settings block.
struct Speed {
  unsigned baud;
  std::uint8_t code;
};
constexpr Speed k1200{1200, 0x80}, k2400{2400, 0xA0}, k9600{9600, 0xE0};

double seconds_since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// What a terminal shows of dwpc's output.
class ScreenReader {
 public:
  ScreenReader() : vt_(vterm_new(25, 80)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
  }
  ~ScreenReader() { vterm_free(vt_); }
  ScreenReader(const ScreenReader&) = delete;
  ScreenReader& operator=(const ScreenReader&) = delete;

  void feed(const std::string& bytes, std::size_t from) {
    if (from < bytes.size()) vterm_input_write(vt_, bytes.data() + from, bytes.size() - from);
  }
  std::string row(int r) const {
    char line[4 * 80 + 1];
    VTermRect rect{r, r + 1, 0, 80};
    std::size_t n = vterm_screen_get_text(screen_, line, sizeof line - 1, rect);
    return std::string(line, n);
  }
  bool shows(const std::string& text) const {
    for (int r = 0; r < 25; ++r)
      if (row(r).find(text) != std::string::npos) return true;
    return false;
  }

 private:
  VTerm* vt_;
  VTermScreen* screen_;
};

// Drive C: with the suite, KTMODEM (and KTVOICE) started by AUTOEXEC, and
// preset 1 calling `command` at `speed` in the window or the full screen (or
// dialing `number`, which the phone book does not know: the modem rings on).
bool prepare_drive(const std::filesystem::path& drive, const std::string& command, Speed speed,
                   bool full_screen, bool with_voice = false, const char* number = kNumber) {
  std::filesystem::remove_all(drive);
  std::filesystem::create_directories(drive);
  const bool written =
      bench::write_suite_with_ktmodem(drive, "bench_online", [&](modem::KtModemData& data) {
        data.settings.block.dial.entry_number[1].assign(number);
        data.settings.block.entry_baud[1] = speed.code;
        data.settings.block.entry_parity[1] = 0x03;
        data.settings.block.entry_screen[1] = full_screen ? 1 : 0;
      });
  if (!written) return false;
  std::ofstream(drive / "AUTOEXEC.BAT") << "@ECHO OFF\r\nKTMODEM\r\n"
                                        << (with_voice ? "KTVOICE\r\n" : "");
  std::ofstream(drive / "phonebook.txt") << kNumber << " exec:" << command << "\n";
  return true;
}

// Reads dwpc's output until its screen shows `text`; when it did.
std::optional<Clock::time_point> wait_for_screen(DwpcChild& dwpc, ScreenReader& screen,
                                                 std::size_t& fed, const char* text,
                                                 double timeout) {
  const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(timeout));
  while (Clock::now() < deadline) {
    screen.feed(dwpc.seen(), fed);
    fed = dwpc.seen().size();
    if (screen.shows(text)) return Clock::now();
    dwpc.read_some(20);
  }
  return std::nullopt;
}

// dwpc started on the drive, KTMODEM popped up and preset 1 dialed until the
// on-line menu shows.
bool go_on_line(DwpcChild& dwpc, const std::filesystem::path& drive) {
  if (!dwpc.start(drive) || dwpc.wait_for("C>", 10) == std::string::npos) return false;
  dwpc.send(kAltM);
  if (dwpc.wait_for("PHONE", 5) == std::string::npos) return false;
  dwpc.send(kF3);
  ScreenReader screen;
  std::size_t fed = 0;
  return wait_for_screen(dwpc, screen, fed, "F8PAUS", 60).has_value();
}

// Says what went wrong and what the desk's screen showed.
void fail(const std::string& what, const DwpcChild& dwpc) {
  ScreenReader screen;
  screen.feed(dwpc.seen(), 0);
  std::fprintf(stderr, "bench_online: %s; the desk showed:\n", what.c_str());
  for (int r = 0; r < 25; ++r) std::fprintf(stderr, "  |%s\n", screen.row(r).c_str());
}

std::string at_speed(const char* what, Speed speed, bool full_screen = false) {
  return std::string(what) + " at " + std::to_string(speed.baud) +
         (full_screen ? " in the full screen" : "");
}

struct Flood {
  double line_ratio = -1;
  double us_per_byte = -1;
};

// The far end writes a marker, `lines` lines of 40 letters and a marker; the
// pseudo-terminal makes each line end CR LF.
Flood flood(const std::filesystem::path& drive, Speed speed, double seconds) {
  constexpr int kLineBytes = 42;
  const double byte_rate = speed.baud / 10.0;
  const int lines = static_cast<int>(seconds * byte_rate / kLineBytes);
  const std::string command = "sleep 1; echo START-OF-FLOOD; yes " + std::string(40, 'y') +
                              " | head -n " + std::to_string(lines) +
                              "; echo END-OF-FLOOD; exec cat";
  Flood f;
  if (!prepare_drive(drive, command, speed, false)) return f;
  DwpcChild dwpc;
  if (!go_on_line(dwpc, drive)) {
    fail(at_speed("the flood's call did not come up", speed), dwpc);
    return f;
  }
  ScreenReader screen;
  std::size_t fed = 0;
  auto watch_for = [&](const char* marker, double timeout) {
    return wait_for_screen(dwpc, screen, fed, marker, timeout);
  };
  const auto start = watch_for("START-OF-FLOOD", 20);
  const bench::SchedStat cpu_start = bench::sched_stat(dwpc.pid());
  const auto end = start ? watch_for("END-OF-FLOOD", 3 * seconds + 10) : std::nullopt;
  const bench::SchedStat cpu_end = bench::sched_stat(dwpc.pid());
  if (!start || !end || !cpu_start.valid() || !cpu_end.valid()) {
    fail(at_speed(start ? "the flood's end did not show" : "the flood's start did not show", speed),
         dwpc);
    return f;
  }
  // From behind the first marker to behind the second.
  const double received = 2 + lines * kLineBytes + std::strlen("END-OF-FLOOD");
  const double elapsed = std::chrono::duration<double>(*end - *start).count();
  f.line_ratio = received / elapsed / byte_rate;
  f.us_per_byte = (cpu_end.cpu_seconds - cpu_start.cpu_seconds) * 1e6 / received;
  std::fprintf(stderr,
               "bench_online: flood at %u: %.0f bytes in %.3f s, %.4f of the line, %.2f us a byte, "
               "%.0f wake-ups a second\n",
               speed.baud, received, elapsed, f.line_ratio, f.us_per_byte,
               static_cast<double>(cpu_end.runs - cpu_start.runs) / elapsed);
  dwpc.send(kF9);
  dwpc.drain(0.3);
  return f;
}

// Median delay from a key to its echo, less the two character times the key
// and its echo take on the line; also the idle figures on line when asked.
struct Echo {
  bool ok = false;
  double excess_ms = 0;
  double idle_cpu_percent = -1;
  double idle_wakeups_per_s = -1;
};

Echo echo(const std::filesystem::path& drive, Speed speed, bool full_screen, double idle_seconds) {
  Echo e;
  if (!prepare_drive(drive, "exec cat", speed, full_screen)) return e;
  DwpcChild dwpc;
  if (!go_on_line(dwpc, drive)) {
    fail(at_speed("the echo's call did not come up", speed, full_screen), dwpc);
    return e;
  }
  dwpc.drain(1.5);
  if (idle_seconds > 0) {
    const bench::SchedStat before = bench::sched_stat(dwpc.pid());
    const auto t = Clock::now();
    dwpc.drain(idle_seconds);
    const bench::SchedStat after = bench::sched_stat(dwpc.pid());
    const double wall = seconds_since(t);
    if (before.valid() && after.valid()) {
      e.idle_cpu_percent = 100.0 * (after.cpu_seconds - before.cpu_seconds) / wall;
      e.idle_wakeups_per_s = static_cast<double>(after.runs - before.runs) / wall;
      std::fprintf(
          stderr,
          "bench_online: on line with nothing arriving: %.2f wake-ups a second, %.3f %% CPU\n",
          e.idle_wakeups_per_s, e.idle_cpu_percent);
    }
  }
  // Letters that no escape sequence of the terminal's ends with.
  const std::string letters = "uvwxyz";
  std::vector<double> delays;
  for (int i = 0; i < 24; ++i) {
    const char key = letters[static_cast<std::size_t>(i) % letters.size()];
    const std::size_t from = dwpc.seen().size();
    const auto sent = Clock::now();
    dwpc.send(std::string(1, key));
    if (dwpc.wait_for(std::string(1, key), 2, from) == std::string::npos) {
      fail(at_speed("a key's echo did not show", speed, full_screen), dwpc);
      return e;
    }
    delays.push_back(seconds_since(sent) * 1e3);
    dwpc.drain(0.03 + 0.01 * (i % 4));
  }
  std::nth_element(delays.begin(), delays.begin() + delays.size() / 2, delays.end());
  const double char_ms = 10.0 * 1000.0 / speed.baud;
  e.excess_ms = delays[delays.size() / 2] - 2 * char_ms;
  e.ok = true;
  std::fprintf(stderr, "bench_online: echo at %u%s: median %.1f ms, less two characters %.1f ms\n",
               speed.baud, full_screen ? " in the full screen" : " in the window",
               delays[delays.size() / 2], e.excess_ms);
  dwpc.send(kF9);
  dwpc.drain(0.3);
  return e;
}

// A figure that could not be measured: what went wrong, and -1.
double failed(const std::string& what, const DwpcChild& dwpc) {
  fail(what, dwpc);
  return -1;
}

// Wake-ups a second of a dwpc left alone for `seconds`, once it has had
// `settle_s` to finish what it was doing.
double wakeups_per_s(DwpcChild& dwpc, double seconds, double settle_s = 1.5) {
  dwpc.drain(settle_s);
  const bench::SchedStat before = bench::sched_stat(dwpc.pid());
  const auto t = Clock::now();
  dwpc.drain(seconds);
  const bench::SchedStat after = bench::sched_stat(dwpc.pid());
  if (!before.valid() || !after.valid()) return -1;
  return static_cast<double>(after.runs - before.runs) / seconds_since(t);
}

// KTMODEM's dial screen while the modem rings a number no one answers, once
// the dialer's own waits are over.
double dial_screen_wakeups_per_s(const std::filesystem::path& drive, double seconds) {
  if (!prepare_drive(drive, "exec cat", k1200, false, false, "555-0000")) return -1;
  DwpcChild dwpc;
  if (!dwpc.start(drive) || dwpc.wait_for("C>", 10) == std::string::npos)
    return failed("no prompt", dwpc);
  dwpc.send(kAltM);
  if (dwpc.wait_for("PHONE", 5) == std::string::npos) return failed("no KTMODEM window", dwpc);
  dwpc.send(kF3);
  ScreenReader screen;
  std::size_t fed = 0;
  if (!wait_for_screen(dwpc, screen, fed, "DIALED", 30))
    return failed("the dial screen did not dial", dwpc);
  const double w = wakeups_per_s(dwpc, seconds);
  screen.feed(dwpc.seen(), fed);
  if (!screen.shows("DIALED")) return failed("the dial screen did not stay while ringing", dwpc);
  dwpc.send("\x1b");
  dwpc.drain(0.3);
  return w;
}

// KTVOICE's talking screen after preset 1 was dialed and T pressed.
double talking_screen_wakeups_per_s(const std::filesystem::path& drive, double seconds) {
  if (!prepare_drive(drive, "exec cat", k1200, false, true)) return -1;
  if (!bench::edit_ktvoice(drive, "bench_online", [](voice::KtVoiceData& data) {
        data.settings.block.dial.entry_number[1].assign("555-1234");
      }))
    return -1;
  DwpcChild dwpc;
  if (!dwpc.start(drive) || dwpc.wait_for("C>", 10) == std::string::npos)
    return failed("no prompt", dwpc);
  dwpc.send("\x1bv");  // ALT-V
  ScreenReader screen;
  std::size_t fed = 0;
  if (!wait_for_screen(dwpc, screen, fed, "F3", 5)) return failed("no KTVOICE window", dwpc);
  dwpc.send(kF3);
  if (!wait_for_screen(dwpc, screen, fed, "DIALED", 30))
    return failed("KTVOICE did not dial", dwpc);
  dwpc.send("t");
  if (!wait_for_screen(dwpc, screen, fed, "TALKING", 5)) return failed("no talking screen", dwpc);
  const double w = wakeups_per_s(dwpc, seconds);
  dwpc.send("\x1b");
  dwpc.drain(0.3);
  return w;
}

// Wake-ups of an idle desk at the prompt with both pop-ups resident.
double prompt_wakeups_per_s(const std::filesystem::path& drive, double seconds) {
  if (!prepare_drive(drive, "exec cat", k1200, false, true)) return -1;
  DwpcChild dwpc;
  if (!dwpc.start(drive) || dwpc.wait_for("C>", 10) == std::string::npos)
    return failed("no prompt", dwpc);
  return wakeups_per_s(dwpc, seconds, 0.5);
}

}  // namespace

int main(int argc, char** argv) {
  if (!std::setlocale(LC_ALL, "C.UTF-8")) std::setlocale(LC_ALL, "");
  // The flood's length at 9600 baud in seconds; the rest scale with it.
  const double seconds = argc > 1 ? std::atof(argv[1]) : 8.0;
  const std::filesystem::path drive =
      std::filesystem::temp_directory_path() / ("bench-online-" + std::to_string(getpid()));
  // One part alone, for profiling: "flood" (9600), "idle" (on line) or
  // "screens" (the dial and talking screens' wake-ups).
  const std::string only = argc > 2 ? argv[2] : "";
  if (only == "flood") return flood(drive, k9600, seconds).us_per_byte > 0 ? 0 : 1;
  if (only == "idle") return echo(drive, k1200, false, seconds).ok ? 0 : 1;
  if (only == "screens") {
    const double dial = dial_screen_wakeups_per_s(drive, seconds),
                 talk = talking_screen_wakeups_per_s(drive, seconds);
    std::fprintf(stderr,
                 "bench_online: wake-ups a second, dial screen ringing %.2f, talking screen %.2f\n",
                 dial, talk);
    return dial >= 0 && talk >= 0 ? 0 : 1;
  }

  const Flood slow = flood(drive, k2400, 1.5 * seconds);
  const Flood fast = flood(drive, k9600, seconds);
  const double line_ratio = std::min(slow.line_ratio, fast.line_ratio);

  double echo_excess = -1e9;
  Echo idle;
  bool echo_ok = true;
  for (bool full_screen : {false, true}) {
    for (Speed speed : {k1200, k9600}) {
      const bool measure_idle = !full_screen && speed.baud == 1200;
      const Echo e = echo(drive, speed, full_screen, measure_idle ? seconds / 2 : 0);
      echo_ok = echo_ok && e.ok;
      echo_excess = std::max(echo_excess, e.excess_ms);
      if (measure_idle) idle = e;
    }
  }
  const double prompt_wakeups = prompt_wakeups_per_s(drive, seconds / 2);
  const double dial_wakeups = dial_screen_wakeups_per_s(drive, seconds / 2);
  const double talk_wakeups = talking_screen_wakeups_per_s(drive, seconds / 2);
  std::fprintf(
      stderr,
      "bench_online: wake-ups a second at the prompt %.2f, on line with nothing arriving %.2f, "
      "the dial screen ringing %.2f, the talking screen %.2f\n",
      prompt_wakeups, idle.idle_wakeups_per_s, dial_wakeups, talk_wakeups);
  std::filesystem::remove_all(drive);

  const double wakeups =
      std::min({prompt_wakeups, idle.idle_wakeups_per_s, dial_wakeups, talk_wakeups}) < 0
          ? -1
          : std::max({prompt_wakeups, idle.idle_wakeups_per_s, dial_wakeups, talk_wakeups});
  bench::report("online_flood_line_ratio", line_ratio, "");
  bench::report("online_flood_us_per_byte", fast.us_per_byte, "us");
  bench::report("online_echo_excess_ms", echo_excess, "ms");
  bench::report("online_idle_cpu_percent", idle.idle_cpu_percent, "%");
  bench::report("idle_wakeups_per_s", wakeups, "/s");
  const bool ok = slow.line_ratio > 0 && fast.line_ratio > 0 && fast.us_per_byte > 0 && echo_ok &&
                  idle.idle_cpu_percent >= 0 && wakeups >= 0;
  return ok ? 0 : 1;
}
