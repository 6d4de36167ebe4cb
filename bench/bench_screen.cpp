// The screen toolkit in host time: a window's open and close, the main
// screen's drawing, and a walk through KTMODEM's eleven help pages.
#include "bench/bench_timing.h"
#include "ktmodem/help_table.h"
#include "pc/devices/keyboard_port.h"
#include "screen/menu.h"
#include "screen/window_ops.h"
#include "tests/screen/toolkit_fixture.h"

namespace {

// Runs `measure` inside one pop-up and returns what it measured.
double in_pop_up(const std::function<double(const screen::Window&)>& measure) {
  toolkit::Toolkit t;
  t.start();
  double result = 0;
  t.pop_up([&](const screen::Window& w) { result = measure(w); });
  return result;
}

double window_open_close_us() {
  return in_pop_up([](const screen::Window& w) {
           return bench::ns_per_call(2000, [&] {
             screen::open_window(w);
             screen::close_window(w);
           });
         }) /
         1000.0;
}

double help_walk_us() {
  return in_pop_up([](const screen::Window& w) {
           return bench::ns_per_call(
               10,
               [&] {
                 for (int i = 0; i < 11; ++i) w.m.keyboard().press(0x3920);
                 screen::show_help(w, modem::modem_help(), 0);
               },
               3);
         }) /
         1000.0;
}

double text_line_us() {
  return in_pop_up([](const screen::Window& w) {
           screen::open_window(w);
           double ns = bench::ns_per_call(200, [&] {
             screen::window_text(
                 w, "MODEM Commands, seventy-one characters wide, as a help page line is.", 0, 1);
           });
           screen::close_window(w);
           return ns;
         }) /
         1000.0;
}

}  // namespace

int main() {
  bench::report("window_open_close_us", window_open_close_us(), "us");
  bench::report("window_text_line_us", text_line_us(), "us");
  bench::report("help_walk_us", help_walk_us(), "us");
}
