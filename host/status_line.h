#pragma once
// The status line below the PC's screen (on terminals of 26 rows or more):
// for each COM port in use its back-end, the speed and format the PC set, the
// DTR, RTS, DCD and CTS lamps, the bytes in and out, and the call time while
// DCD is on. Text only; the desk loop draws it when it changes.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "pc/clock.h"
#include "pc/line/serial_line.h"

namespace host {

struct PcSession;

struct PortStatus {
  int number = 1;
  std::string label;  // "modem 555-0100 exec:sh", "pty /dev/pts/3"
  pc::LineFormat format;
  bool dtr = false, rts = false, dcd = false, cts = false;
  std::uint64_t bytes_in = 0, bytes_out = 0;
  std::optional<pc::Nanos> call_time;  // while DCD is on
};

// One line of at most `width` columns; labels are cut first when it is too long.
std::string status_text(std::span<const PortStatus> ports, std::size_t width = 80);

// "2400 8N1"; "----" before the PC set a speed.
std::string format_text(const pc::LineFormat& f);
// 1234, 98765, 123k, 45.6M: at most five or so columns.
std::string count_text(std::uint64_t n);

struct StatusView {
  std::string text;
  bool ticking = false;  // it shows a call time, which changes by itself
};

// The session's ports as the status line shows them; keeps when each DCD came on.
class SessionStatus {
 public:
  explicit SessionStatus(const PcSession& session) : session_(session) {}
  StatusView view(pc::Nanos now);

 private:
  const PcSession& session_;
  std::optional<pc::Nanos> dcd_since_[2];
};

class TerminalWriter;

// Draws the status line on the terminal's row 26 when the terminal has one:
// at most every kInterval, and only when its text changed.
class StatusDrawer {
 public:
  static constexpr pc::Nanos kInterval = 250 * pc::kMillisecond;
  static constexpr int kRow = 25;

  explicit StatusDrawer(std::function<StatusView(pc::Nanos)> source) : source_(std::move(source)) {}

  // Called after each round of the desk.
  void draw(TerminalWriter& writer, pc::Nanos now);
  // The terminal was cleared: draw again at the next round.
  void redraw() {
    drawn_.clear();
    last_.reset();
  }
  // When the desk should wake for the line: after a round that came too soon
  // to draw, or each second of a call; pc::kNever while nothing can change.
  pc::Nanos next_draw() const;

 private:
  std::function<StatusView(pc::Nanos)> source_;
  std::string drawn_;
  std::optional<pc::Nanos> last_;
  bool pending_ = false;
  bool ticking_ = false;
};

}  // namespace host
