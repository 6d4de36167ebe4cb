// The VT100 interpreter's throughput in host time on vttest's captured output
// (cursor movements, screen features, VT52 mode, VT102 editing):
//
//   vt100_mb_s          the interpreter alone, onto the plain cell grid, menus off
//   vt100_toolkit_mb_s  the product's path: KTMODEM on line in the full screen
//                       of a virtual PC, the stream arriving on COM1 at 9600
//                       baud through the UART, the receive interrupt and the
//                       ring, drawn with the screen toolkit's snow-free stores
//
// Fails when the stream is missing or KTMODEM did not take all of it.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "bench/bench_timing.h"
#include "bench/vttest_streams.h"
#include "host/user_terminal/key_names.h"
#include "ktmodem/ktmodem_data.h"
#include "pc/devices/keyboard_port.h"
#include "pc/devices/uart8250.h"
#include "pc/line/serial_test_lines.h"
#include "tests/ktmodem/terminal/grid_screen.h"
#include "tests/support/desk.h"

namespace {

// Megabytes a second of host time, or -1 when KTMODEM did not take the stream.
double through_ktmodem(const std::string& stream) {
  pc::ScriptedLine line;
  desk::Desk d;
  pc::Machine& m = d.machine();
  m.attach_serial(1, &line);
  d.type("ktmodem\r");
  d.type("cls\r");
  auto& data = d.resident_data<modem::KtModemData>();
  data.settings.block.entry_screen[0] = 1;
  data.settings.block.entry_terminal[0] = modem::kTerminalVt100;
  data.serial.port_speed_code = 0xE0;
  data.serial.xon_xoff_enabled = 0;
  d.key("ALT-M", 100 * pc::kMillisecond);
  d.key("F6", 4 * pc::kSecond);  // on line without dialing

  line.send(stream);
  const auto start = std::chrono::steady_clock::now();
  const pc::Nanos line_time = static_cast<pc::Nanos>(stream.size()) * (10 * pc::kSecond / 9600);
  for (pc::Nanos t = 0; t < 2 * line_time && line.pending() > 0; t += pc::kSecond)
    d.advance(pc::kSecond);
  d.advance(100 * pc::kMillisecond);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (line.pending() > 0 || m.com(1).overruns() > 0 || m.stopped()) {
    std::fprintf(stderr, "bench_vt100: KTMODEM left %zu bytes, lost %llu%s\n", line.pending(),
                 static_cast<unsigned long long>(m.com(1).overruns()),
                 m.stopped() ? ", the machine stopped" : "");
    return -1;
  }
  return static_cast<double>(stream.size()) / seconds / 1e6;
}

}  // namespace

int main() {
  const std::string stream = captured_vttest_stream();
  if (stream.empty()) {
    std::fprintf(stderr, "bench_vt100: no captured stream\n");
    return 1;
  }
  bench::report("vt100_mb_s", vt100_grid_mb_s(stream), "MB/s");
  const double toolkit = through_ktmodem(stream);
  bench::report("vt100_toolkit_mb_s", toolkit, "MB/s");
  return toolkit > 0 ? 0 : 1;
}
