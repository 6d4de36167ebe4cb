/*
 * Builds a one-line summary of the plugged-in COM ports and draws it on a fixed terminal row.
 * SessionStatus::view() reads each port's tap into a PortStatus, and status_text() joins these
 * into text that fits the width. StatusDrawer limits how often that happens, and next_draw() tells
 * when draw() should be called again, either for a postponed draw or for a running call time.
 */
#include "host/status_line.h"

#include <cstdio>

#include "host/pc_session.h"
#include "host/user_terminal/terminal_writer.h"

namespace host {

// A zero baud means no usable speed yet, so dashes stand in for the whole format.
std::string format_text(const pc::LineFormat& f) {
  if (f.baud == 0) return "----";
  return std::to_string(f.baud) + " " + std::to_string(f.data_bits) + f.parity +
         std::to_string(f.stop_bits);
}

// Keeps the counter short by cutting or rounding: 99999 stays whole, 123456 gives "123k" and
// 1234567 gives "1.2M".
std::string count_text(std::uint64_t n) {
  char text[32];
  if (n < 100000) return std::to_string(n);
  if (n < 1000000)
    std::snprintf(text, sizeof text, "%lluk", static_cast<unsigned long long>(n / 1000));
  else
    std::snprintf(text, sizeof text, "%.1fM", static_cast<double>(n) / 1e6);
  return text;
}

namespace {

// 125 seconds give "02:05" and 3725 give "1:02:05"; fractions of a second are dropped.
std::string call_time_text(pc::Nanos t) {
  long s = static_cast<long>(t / pc::kSecond);
  char text[32];
  if (s >= 3600)
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
  else
    std::snprintf(text, sizeof text, "%02ld:%02ld", s / 60, s % 60);
  return text;
}

std::string lamp(const char* name, bool on) { return std::string(name) + (on ? "+" : "-"); }

// A port's part with its label cut to `label_width` characters.
std::string port_text(const PortStatus& p, std::size_t label_width) {
  // A label shorter than the width stays whole, so the longest labels shrink first.
  std::string label = p.label.substr(0, label_width);
  std::string text = "COM" + std::to_string(p.number) + " " + label + "  " + format_text(p.format) +
                     "  " + lamp("DTR", p.dtr) + " " + lamp("RTS", p.rts) + " " +
                     lamp("DCD", p.dcd) + " " + lamp("CTS", p.cts) + "  in " +
                     count_text(p.bytes_in) + " out " + count_text(p.bytes_out);
  if (p.call_time) text += "  " + call_time_text(*p.call_time);
  return text;
}

}  // namespace

std::string status_text(std::span<const PortStatus> ports, std::size_t width) {
  if (ports.empty())
    return std::string("COM1 and COM2: nothing plugged in.  CTRL-] ? shows dwpc's keys")
        .substr(0, width);
  const std::string separator = " | ";
  std::size_t longest = 0;
  for (const PortStatus& p : ports) longest = std::max(longest, p.label.size());
  // The widest label that lets every part fit, down to none.
  for (std::size_t label_width = longest;; --label_width) {
    std::string text;
    for (const PortStatus& p : ports)
      text += (text.empty() ? "" : separator) + port_text(p, label_width);
    // The test for 0 ends the loop before the unsigned width could wrap. If the text is too long
    // even without labels, its end is cut off.
    if (text.size() <= width || label_width == 0) return text.substr(0, width);
  }
}

StatusView SessionStatus::view(pc::Nanos now) {
  std::vector<PortStatus> ports;
  for (int number : {1, 2}) {
    const LineTap* tap = session_.tap(number);
    // Kept between calls, as the tap gives only the present DCD state. The call time therefore
    // counts from the first view that saw DCD on, and starts over after a view that saw it off.
    std::optional<pc::Nanos>& since = dcd_since_[number - 1];
    if (tap == nullptr) continue;
    PortStatus p;
    p.number = number;
    p.label = session_.backend(number).label();
    p.format = tap->format();
    p.dtr = tap->dtr();
    p.rts = tap->rts();
    pc::ModemStatusLines lines = tap->status(now);
    p.dcd = lines.dcd;
    p.cts = lines.cts;
    p.bytes_in = tap->bytes_in();
    p.bytes_out = tap->bytes_out();
    if (!p.dcd)
      since.reset();
    else if (!since)
      since = now;
    if (since) p.call_time = now - *since;
    ports.push_back(p);
  }
  StatusView v;
  v.text = status_text(ports);
  // One port with a running call time is enough to need a redraw each second.
  for (const PortStatus& p : ports) v.ticking = v.ticking || p.call_time.has_value();
  return v;
}

void StatusDrawer::draw(TerminalWriter& writer, pc::Nanos now) {
  if (writer.rows() <= kRow) return;
  // Too soon after the last draw: the request is only remembered, and next_draw() then names the
  // moment the interval is over.
  if (last_ && now - *last_ < kInterval) {
    pending_ = true;
    return;
  }
  last_ = now;
  pending_ = false;
  StatusView v = source_(now);
  ticking_ = v.ticking;
  // The row is left alone when the text has not changed, though the interval has started anew.
  if (v.text == drawn_) return;
  writer.show_row(kRow, v.text);
  drawn_ = v.text;
}

pc::Nanos StatusDrawer::next_draw() const {
  // Nothing is scheduled until a first draw has gone through.
  if (!last_) return pc::kNever;
  // Tested before ticking_, so a postponed change does not wait for the next full second.
  if (pending_) return *last_ + kInterval;
  if (ticking_) return *last_ + pc::kSecond;
  return pc::kNever;
}

}  // namespace host
