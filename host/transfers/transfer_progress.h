#pragma once
// What a transfer has done so far, from the program's own report (lrzsz's
// lines on standard error with -vv) or from the packets seen on the line
// (Kermit, whose gkermit reports nothing on pipes), and its text for the
// status line and the overlay.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pc/clock.h"

namespace host::transfers {

struct TransferProgress {
  std::string file;  // the file being moved now; empty before the first
  std::uint64_t done = 0;
  std::optional<std::uint64_t> total;
  std::uint32_t files_done = 0;  // files finished before this one
  // The program's last line that was not a progress count ("Transfer
  // incomplete", "got ZCAN"): the reason for a failure.
  std::string last_message;
  std::string skipped;  // the last file the receiver refused or skipped
};

// Reads lrzsz's standard error: "Sending: NAME", "Receiving: NAME",
// "Bytes Sent: 1024/ 300000   BPS:...", "Bytes received: ...", and
// other lines, separated by CR or LF.
class LrzszReport {
 public:
  void feed(std::string_view bytes, TransferProgress& progress);

 private:
  void line(const std::string& text, TransferProgress& progress);
  std::string partial_;
};

// "ZMODEM receive  NOTES.TXT  12.3k/300k  960 B/s  05:01 left" for a
// transfer begun at `started`.
std::string progress_text(std::string_view protocol, std::string_view direction,
                          const TransferProgress& p, pc::Nanos started, pc::Nanos now);

}  // namespace host::transfers
