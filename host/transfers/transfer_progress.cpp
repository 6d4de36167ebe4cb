/*
 * Turns the report of a transfer program into figures, and the figures into one line of text.
 * LrzszReport::feed cuts the incoming bytes into lines, and line() sorts each into a new file, a
 * count or a message in the caller's TransferProgress. progress_text only reads that struct, so
 * its figures may come from another source as well.
 */
#include "host/transfers/transfer_progress.h"

#include <cstdio>
#include <regex>
#include <utility>

#include "host/status_line.h"

namespace host::transfers {

namespace {

// The lines that name the file a program begins.
constexpr std::string_view kFileLines[] = {"Sending: ", "Receiving: "};

std::string trimmed(std::string s) {
  const std::size_t first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  s.erase(0, first);
  s.erase(s.find_last_not_of(" \t") + 1);
  return s;
}

// Hours appear only from 3600 seconds on: 3725 s gives "1:02:05", 302 s gives "05:02".
std::string clock_text(pc::Nanos t) {
  const long seconds = static_cast<long>(t / pc::kSecond);
  char text[32];
  if (seconds >= 3600) {
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
  } else {
    std::snprintf(text, sizeof text, "%02ld:%02ld", seconds / 60, seconds % 60);
  }
  return text;
}

}  // namespace

void LrzszReport::feed(std::string_view bytes, TransferProgress& progress) {
  for (char c : bytes) {
    if (c == '\r' || c == '\n') {
      // The exchange empties partial_ for the next line. CR LF ends a line twice, and line() drops
      // the empty second one.
      line(std::exchange(partial_, {}), progress);
    } else if (partial_.size() < 512) {
      // A report without line ends cannot grow the buffer past 512 bytes; the rest of such a line
      // is dropped.
      partial_.push_back(c);
    }
  }
}

void LrzszReport::line(const std::string& raw, TransferProgress& progress) {
  const std::string text = trimmed(raw);
  if (text.empty()) return;
  for (std::string_view start : kFileLines) {
    if (text.compare(0, start.size(), start) != 0) continue;
    // A file counts as done when the next one is named, so the last file is not in files_done.
    if (!progress.file.empty()) ++progress.files_done;
    progress.file = trimmed(text.substr(start.size()));
    progress.done = 0;
    progress.total.reset();
    return;
  }
  static const std::regex count(R"(^Bytes (Sent|received): *([0-9]+)(/ *([0-9]+))?)");
  std::smatch m;
  if (std::regex_search(text, m, count)) {
    // "Bytes Sent: 1024/ 300000" gives done 1024 and total 300000; without the slash part the
    // total stays as it was.
    progress.done = std::stoull(m[2]);
    if (m[4].matched) progress.total = std::stoull(m[4]);
    return;
  }
  if (text.compare(0, 17, "Blocks received: ") == 0 ||
      text.find("sectors/kbytes") != std::string::npos)
    return;
  if (text == "Skipped" || text.find(": skipped") != std::string::npos)
    progress.skipped = progress.file;
  progress.last_message = text;
}

std::string progress_text(std::string_view protocol, std::string_view direction,
                          const TransferProgress& p, pc::Nanos started, pc::Nanos now) {
  std::string text = std::string(protocol) + " " + std::string(direction);
  if (p.file.empty()) return text + "  waiting for the other side";
  text += "  " + p.file + "  " + count_text(p.done);
  if (p.total) text += "/" + count_text(*p.total);
  const pc::Nanos elapsed = now - started;
  // Waiting for a full second keeps the division away from zero and the first rates from jumping.
  // With 9600 of 300000 bytes after 10 s the rate is 960 B/s, and 290400 / 960 leaves 302 s,
  // "05:02".
  if (elapsed >= pc::kSecond && p.done > 0) {
    const double rate = static_cast<double>(p.done) * pc::kSecond / static_cast<double>(elapsed);
    text += "  " + count_text(static_cast<std::uint64_t>(rate)) + " B/s";
    if (p.total && *p.total >= p.done && rate > 0) {
      const double left = static_cast<double>(*p.total - p.done) / rate;
      text += "  " + clock_text(static_cast<pc::Nanos>(left * pc::kSecond)) + " left";
    }
  }
  return text;
}

}  // namespace host::transfers
