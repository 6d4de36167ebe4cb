#pragma once
// --log FILE: every byte that crosses COM1 or COM2, as readable text appended
// to FILE. One line per line of bytes in one direction on one port, stamped
// with the time of its first byte:
//
//   14:03:07.250 COM1 > ATDT555-0100<0D>
//   14:03:07.262 COM1 < ATDT555-0100<0D>
//   14:03:09.871 COM1 < <0D><0A>CONNECT 2400<0D><0A>
//   14:03:12.004 COM1 DTR off
//
// ">" is what the PC sent, "<" what it received. Printable ASCII stands as it
// is, every other byte (and '<' itself) as <XX> in hex. Each direction of a
// port gathers its own line, so that an echo does not cut the line it echoes
// into single bytes. A line of text ends at its CR or LF (a CR takes the LF
// right after it along; line ends before any text stay with the text that
// follows), at 64 bytes, or after a pause of a second, and is then written and
// flushed; lines go into the file in the order they ended. flush() writes out
// lines left open (a prompt that waits), and the end of the log what is left.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "host/serial/line_tap.h"
#include "pc/clock.h"

namespace host {

class SessionLog {
 public:
  // nullptr and *error when FILE cannot be opened for appending. Machine time
  // 0 is `wall_at_zero` on the wall clock.
  static std::unique_ptr<SessionLog> open(const std::filesystem::path& file,
                                          std::chrono::system_clock::time_point wall_at_zero,
                                          std::string* error);
  ~SessionLog();
  SessionLog(const SessionLog&) = delete;
  SessionLog& operator=(const SessionLog&) = delete;

  void byte(int port, LineDirection direction, std::uint8_t b, pc::Nanos now);
  void dtr(int port, bool on, pc::Nanos now);
  void line_break(int port, bool on, pc::Nanos now);
  // Writes out the lines open for kPause or longer, and those ended by a CR
  // whose LF has not come for kLineFeedWait.
  void flush(pc::Nanos now);

  static constexpr std::size_t kLineBytes = 64;
  static constexpr pc::Nanos kPause = pc::kSecond;
  static constexpr pc::Nanos kLineFeedWait = 100 * pc::kMillisecond;

 private:
  struct Line {
    std::string text;  // empty when no line is open
    pc::Nanos started = 0, last = 0;
    std::size_t bytes = 0;
    bool has_text = false;    // more than line ends
    bool waiting_lf = false;  // ended by its CR; an LF at once belongs to it
  };

  SessionLog(std::FILE* file, std::chrono::system_clock::time_point wall_at_zero);
  std::string stamp(pc::Nanos now) const;
  void write(const std::string& text);
  void end(Line& line);

  std::FILE* file_;
  std::chrono::system_clock::time_point wall_at_zero_;
  Line lines_[2][2];  // by port - 1, then direction
};

}  // namespace host
