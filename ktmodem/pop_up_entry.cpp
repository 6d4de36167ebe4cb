// What runs at every press of the invocation key: a paused call taken up
// again, or the number at the application's cursor into entry 0, the window,
// and the main screen.
#include "ktmodem/ktmodem_main.h"
#include "ktmodem/ktmodem_window.h"
#include "ktmodem/main_screen.h"
#include "ktmodem/online/online.h"
#include "screen/number_capture.h"
#include "screen/window_ops.h"

namespace modem {

void pop_up_entry(pc::Machine& m, std::uint16_t ds) {
  KtModemData& d = modem_data(m, ds);
  const screen::Window w = modem_window(m, ds);
  for (;;) {
    d.serial.keep_line_on_close = 0;
    // Only the on-line mode that set it goes without the carrier check; a
    // later call made in this pop-up or the next is watched again.
    d.online.carrier_check_off = 0;
    d.dial_number = entry_number_offset(settings::kNewNumberEntry);
    if (d.online.call_paused == 0) break;
    // A remote that hung up meanwhile does not end the call taken up again.
    if (!carrier_detected(serial_context(m, ds))) d.online.carrier_check_off = d.online.call_paused;
    d.online.call_paused = 0;
    d.online.resumed_at_popup = 1;
    screen::open_window(w);
    online_mode(m, ds, pc::FarPtr{});
  }
  // A pop-up always opens as the small window; a full-screen view left by the
  // last one becomes the screen mode on-line mode starts with.
  if (d.full_screen) d.current_screen_mode = d.full_screen;
  d.online.resumed_at_popup = 0;
  d.full_screen = 0;
  screen::capture_number(w, entry_number_offset(settings::kNewNumberEntry));
  screen::open_window(w);
  run_main_screen(m, ds);
}

}  // namespace modem
