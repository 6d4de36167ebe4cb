// The ANSI terminal's throughput in host time on vttest's captured output,
// the streams `vt100_mb_s` is measured on:
//
//   ansi_online_mb_s  KTMODEM on line in the full screen with ANSI: the
//                     bytes in runs of 256, as on-line mode takes them from
//                     a busy ring, through libvterm and the cell mapping into
//                     video memory, with the terminal cursor and the BIOS
//                     cursor following
//   vt100_mb_s        the VT100 interpreter alone onto the plain cell grid,
//                     as bench_vt100 measures it, for the target
//
// The target is at least half of vt100_mb_s: bench/targets.txt holds half of
// the VT100's target, and this benchmark itself exits non-zero below half of
// the vt100_mb_s it measures, on a missing stream, or when the emulator did
// not draw the stream.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>

#include "bench/bench_timing.h"
#include "bench/vttest_streams.h"
#include "host/user_terminal/key_names.h"
#include "ktmodem/ktmodem_data.h"
#include "ktmodem/online/online_session.h"
#include "pc/devices/keyboard_port.h"
#include "pc/line/serial_test_lines.h"
#include "tests/ktmodem/terminal/grid_screen.h"
#include "tests/support/desk.h"

namespace {

constexpr std::size_t kRun = 256;

// Megabytes a second, or -1 when the stream left nothing on the screen.
double through_ansi(const std::string& stream) {
  pc::ScriptedLine line;
  desk::Desk d;
  pc::Machine& m = d.machine();
  m.attach_serial(1, &line);
  d.type("ktmodem\r");
  d.type("cls\r");
  const std::uint16_t ds = d.resident_segment();
  auto& data = d.resident_data<modem::KtModemData>();
  data.settings.block.entry_screen[0] = 1;
  data.settings.block.menus_off[0] = 1;
  data.settings.block.entry_terminal[0] = modem::kTerminalAnsi;
  data.current_terminal = modem::kTerminalAnsi;
  data.serial.port_speed_code = 0xE0;
  data.serial.xon_xoff_enabled = 0;
  d.key("ALT-M", 100 * pc::kMillisecond);
  d.key("F6", 4 * pc::kSecond);  // on line without dialing
  if (data.full_screen == 0 || data.online.ansi_emulator == 0) return -1;

  modem::OnlineSession s(m, ds);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(stream.data());
  const double ns = bench::ns_per_call(5, [&] {
    for (std::size_t at = 0; at < stream.size(); at += kRun)
      modem::term_display_bytes(s.terminal,
                                std::span(bytes + at, std::min(kRun, stream.size() - at)));
  });
  // vttest's last screen leaves its menu: something must be on the screen.
  int shown = 0;
  for (int r = 0; r < 24; ++r)
    for (int c = 0; c < 80; ++c) shown += d.cell(r, c).character != ' ' ? 1 : 0;
  if (shown < 100 || m.stopped()) {
    std::fprintf(stderr, "bench_ansi: the screen shows %d characters%s\n", shown,
                 m.stopped() ? ", the machine stopped" : "");
    return -1;
  }
  return static_cast<double>(stream.size()) / ns * 1e3;
}

}  // namespace

int main() {
  const std::string stream = captured_vttest_stream();
  if (stream.empty()) {
    std::fprintf(stderr, "bench_ansi: no captured stream\n");
    return 1;
  }
  const double vt100 = vt100_grid_mb_s(stream);
  const double ansi = through_ansi(stream);
  bench::report("ansi_online_mb_s", ansi, "MB/s");
  bench::report("vt100_mb_s", vt100, "MB/s");
  if (ansi < 0) return 1;
  if (ansi < vt100 / 2) {
    std::fprintf(stderr, "bench_ansi: ansi_online_mb_s %.3f is below half of vt100_mb_s (%.3f)\n",
                 ansi, vt100);
    return 1;
  }
  return 0;
}
