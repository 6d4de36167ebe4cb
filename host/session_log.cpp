/*
 * Gathers serial traffic into timestamped text lines and appends them to a file. byte() collects
 * into one of four open lines, chosen by port and direction, and hands a finished one to end(),
 * which writes it and clears the slot. Lines that no further byte finishes depend on flush() being
 * called with the current time. Each write is flushed to the file at once.
 */
#include "host/session_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace host {

std::unique_ptr<SessionLog> SessionLog::open(const std::filesystem::path& file,
                                             std::chrono::system_clock::time_point wall_at_zero,
                                             std::string* error) {
  // Everything typed on line is in it, passwords too: a new log is the user's alone.
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  std::FILE* f = fd < 0 ? nullptr : fdopen(fd, "a");
  if (f == nullptr) {
    if (fd >= 0) ::close(fd);
    *error = "--log " + file.string() + ": " + std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<SessionLog>(new SessionLog(f, wall_at_zero));
}

SessionLog::SessionLog(std::FILE* file, std::chrono::system_clock::time_point wall_at_zero)
    : file_(file), wall_at_zero_(wall_at_zero) {
  // The header carries the full date because the stamps on the lines give only the time of day.
  std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  localtime_r(&t, &local);
  char text[64];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  std::fprintf(file_, "# dwpc session log, opened %s\n", text);
  std::fflush(file_);
}

SessionLog::~SessionLog() {
  // kNever makes every open line due, so nothing gathered is lost before the closing mark.
  flush(pc::kNever);
  write("# dwpc session log closed\n");
  std::fclose(file_);
}

std::string SessionLog::stamp(pc::Nanos now) const {
  auto at = wall_at_zero_ + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                std::chrono::nanoseconds(now));
  std::time_t seconds = std::chrono::system_clock::to_time_t(at);
  auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[32];
  // The remainder is negative for a time before the epoch: -250 becomes 750.
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                static_cast<int>(ms < 0 ? ms + 1000 : ms));
  return text;
}

void SessionLog::write(const std::string& text) {
  std::fputs(text.c_str(), file_);
  std::fflush(file_);
}

void SessionLog::end(Line& line) {
  // An empty slot writes nothing, so callers need not check.
  if (line.text.empty()) return;
  write(line.text + "\n");
  line = Line{};
}

void SessionLog::byte(int port, LineDirection direction, std::uint8_t b, pc::Nanos now) {
  Line& line = lines_[port == 2 ? 1 : 0][direction == LineDirection::in ? 1 : 0];
  // Lines that ended before this byte go out first, so the file keeps the order.
  for (auto& p : lines_)
    for (Line& other : p)
      if (&other != &line && other.waiting_lf) end(other);
  // The previous byte was a CR that ended this line. An LF joins it however late it comes,
  // provided nothing has ended the line meanwhile; any other byte closes it and starts a new one.
  if (line.waiting_lf) {
    if (b == '\n') {
      line.text += "<0A>";
      end(line);
      return;
    }
    end(line);
  }
  // Checked before the byte is added, so a byte after a long pause gets a line and stamp of its
  // own.
  if (!line.text.empty() && now - line.last >= kPause) end(line);
  if (line.text.empty()) {
    line.text = stamp(now) + " COM" + std::to_string(port) +
                (direction == LineDirection::out ? " > " : " < ");
    line.started = now;
  }
  line.last = now;
  // '<' is written as <3C>, so that a literal one cannot be taken for the start of a hex code.
  if (b >= 0x20 && b < 0x7F && b != '<') {
    line.text += static_cast<char>(b);
  } else {
    char hex[8];
    std::snprintf(hex, sizeof hex, "<%02X>", b);
    line.text += hex;
  }
  ++line.bytes;
  const bool line_end = b == '\r' || b == '\n';
  // has_text still describes the bytes before this one. In CR LF "OK" CR LF the first two find it
  // false and stay; the second CR sets waiting_lf and the last LF ends the line.
  if (line_end && line.has_text) {
    if (b == '\r')
      line.waiting_lf = true;
    else
      end(line);
  } else if (line.bytes >= kLineBytes) {
    end(line);
  }
  line.has_text = line.has_text || !line_end;
}

void SessionLog::dtr(int port, bool on, pc::Nanos now) {
  // Written directly, without ending open lines, so it can stand above text that began earlier.
  write(stamp(now) + " COM" + std::to_string(port) + " DTR " + (on ? "on" : "off") + "\n");
}

void SessionLog::line_break(int port, bool on, pc::Nanos now) {
  write(stamp(now) + " COM" + std::to_string(port) + " break " + (on ? "on" : "off") + "\n");
}

void SessionLog::flush(pc::Nanos now) {
  // Oldest first, so that the file keeps the order the lines began in.
  for (;;) {
    Line* oldest = nullptr;
    for (auto& port : lines_)
      for (Line& line : port) {
        // A line ended by its CR waits 100 ms for the LF, any other a full second from its last
        // byte.
        bool due =
            now == pc::kNever || now - line.last >= (line.waiting_lf ? kLineFeedWait : kPause);
        if (!line.text.empty() && due && (oldest == nullptr || line.started < oldest->started))
          oldest = &line;
      }
    if (oldest == nullptr) return;
    end(*oldest);
  }
}

}  // namespace host
