/*
 * Joins the data segment to the window toolkit and the serial driver. Each function works from the
 * machine and a segment number and builds its view afresh, so nothing here is kept between calls.
 */
#include "ktmodem/ktmodem_window.h"

#include "resident/reslib.h"
#include "screen/call_time.h"
#include "screen/window_ops.h"

namespace modem {

KtModemData& modem_data(pc::Machine& m, std::uint16_t ds) {
  return m.memory().object_at<KtModemData>(pc::FarPtr{ds, 0});
}

screen::Window modem_window(pc::Machine& m, std::uint16_t ds) {
  return {m, ds, screen::modem_geometry, kWindowFields};
}

SerialPortContext serial_context(pc::Machine& m, std::uint16_t ds) {
  // The pop-up entry's address is in the resident code segment.
  const std::uint16_t cs = pc::FarPtr::from_dword(resident::state(m, ds).resume_point).segment;
  // The driver is given offsets from the start of the data segment. comm_port lies inside nested
  // structures, so its offset is the sum of the offsets at each level.
  return {.m = m,
          .data_segment = ds,
          .state_offset = offsetof(KtModemData, serial),
          .comm_port_offset = static_cast<std::uint16_t>(
              offsetof(KtModemData, settings) + offsetof(settings::ModemSettingsArea, block) +
              offsetof(settings::DialSettings, comm_port)),
          .code_segment = cs,
          .test_mode_echo = {}};
}

void close_modem_window(pc::Machine& m, std::uint16_t ds) {
  port_close(serial_context(m, ds));
  screen::close_window(modem_window(m, ds));
}

void show_call_time(pc::Machine& m, std::uint16_t ds, std::int32_t clock_seconds) {
  KtModemData& d = modem_data(m, ds);
  screen::show_call_time(modem_window(m, ds), d.call_start, d.shown_call_time, clock_seconds);
}

}  // namespace modem
